/*
 * Builds the discovery wizard's first page: the list of address ranges with add, remove and clear
 * tools, and the scan settings. Rows enter the list only through addRange, both when typed and
 * when load() replays the stored ranges, so the same checks hold for each row. Each row owns its
 * LSIPRange and inputData() hands out pointers to those ranges, so a row must stay in the list
 * while a scan uses its range. Adding, removing, clearing and the user's tick and selection
 * changes emit rangesChanged.
 */
#include "forms/ScanWizardPages.h"

#include "common/LCOptions.h"
#include "discovery/LSIPRange.h"
#include "discovery/LSInputData.h"
#include "forms/DialogParts.h"
#include "forms/DialogRows.h"
#include "forms/FieldRules.h"
#include "forms/NumberSpin.h"
#include "views/OrvIcons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QString>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace {

// The list's room: addRange refuses a range past it, and inputData reserves this many pointers.
constexpr int kMaxRanges = 100;
// Stored ranges read past the list's room, each refused as too many.
constexpr int kMaxLeftOutRead = 10;

// A tool button with a 16-pixel icon; its object name is the one the language files know it by.
QToolButton* toolButton(QWidget* parent, const char* name, const char* picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(OrvIcons::icon(picture, 16));
    return button;
}

} // namespace

// A range row: owns its range, which goes with the row.
class ScanWizardRangesPage::RangeItem final : public QTreeWidgetItem
{
public:
    // A new row starts ticked; load() replaces the tick with the stored one right after addRange.
    explicit RangeItem(LSIPRange r) : range(std::move(r))
    {
        setText(0, QString::fromStdString(range.start));
        setText(1, QString::fromStdString(range.end));
        setFlags(flags() | Qt::ItemIsUserCheckable);
        setCheckState(0, Qt::Checked);
    }
    // inputData() points the scan at this member, so the range lives exactly as long as the row.
    LSIPRange range;
};

// The defaults set below (ICMP, both methods, one retry, 500 ms, names resolved) are what the page
// shows until load() replaces them.
ScanWizardRangesPage::ScanWizardRangesPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("page1_Start");
    auto* layout = new QVBoxLayout(this);

    auto* tools = new QHBoxLayout;
    tiRangeAdd = toolButton(this, "tiRangeAdd", "QPL_CONTROL_ADD");
    tiRangeRemove = toolButton(this, "tiRangeRemove", "QPL_CONTROL_REMOVE");
    tiRangeClear = toolButton(this, "tiRangeClear", "QPL_CONTROL_CLEAR");
    // Nothing to remove or clear yet; addRange, removeCurrent, clear and updateTools keep these
    // two buttons in step with the list.
    tiRangeRemove->setEnabled(false);
    tiRangeClear->setEnabled(false);
    tools->addWidget(tiRangeAdd);
    tools->addWidget(tiRangeRemove);
    tools->addWidget(tiRangeClear);
    tools->addStretch(1);
    lstRanges = new QTreeWidget(this);
    lstRanges->setObjectName("lstRanges");
    layout->addWidget(fieldCaption(this, "lblRanges", "IP address ranges to scan:", lstRanges, true));
    layout->addLayout(tools);

    lstRanges->setColumnCount(2);
    lstRanges->setHeaderHidden(true);
    lstRanges->setRootIsDecorated(false);
    lstRanges->setColumnWidth(0, 125);
    lstRanges->setColumnWidth(1, 125);
    layout->addWidget(lstRanges, 1);

    rdbICMPPing = new QRadioButton("ICMP ping", this);
    rdbICMPPing->setObjectName("rdbICMPPing");
    rdbICMPPing->setChecked(true);
    rdbARPPing = new QRadioButton("ARP ping", this);
    rdbARPPing->setObjectName("rdbARPPing");
    chkPing = new QCheckBox("Use both scanning methods", this);
    chkPing->setObjectName("chkPing");
    chkPing->setChecked(true);
    // Number fields keep what is typed or stored; Next refuses what they
    // cannot take, on the field.
    edtRetryCount = new NumberSpin(this);
    edtRetryCount->setObjectName("edtRetryCount");
    edtRetryCount->setRange(1, 20);
    edtRetryCount->setValue(1);
    auto* timeout = new NumberSpin(this);
    timeout->setObjectName("edtTimeout");
    timeout->setRange(500, 5000);
    timeout->setSingleStep(500);
    timeout->setWholeSteps(true);
    timeout->setValue(500);
    edtTimeout = timeout;
    chkResolveNames = new QCheckBox("Resolve host names", this);
    chkResolveNames->setObjectName("chkResolveNames");
    chkResolveNames->setChecked(true);
    chkScanNewOnly = new QCheckBox("Scan only addresses of no device", this);
    chkScanNewOnly->setObjectName("chkScanNewOnly");

    auto* grid = new QGridLayout;
    grid->addWidget(captionLabel(this, "lblMethod", "Scanning method:", true), 0, 0, 1, 2);
    grid->addWidget(rdbICMPPing, 1, 0);
    grid->addWidget(rdbARPPing, 1, 1);
    grid->addWidget(chkPing, 2, 0, 1, 2);
    grid->addWidget(fieldCaption(this, "lblRetryCount", "Retry count:", edtRetryCount), 3, 0);
    grid->addWidget(edtRetryCount, 3, 1);
    grid->addWidget(fieldCaption(this, "lblTimeout", "Time-out (ms):", edtTimeout), 4, 0);
    grid->addWidget(edtTimeout, 4, 1);
    grid->addWidget(chkResolveNames, 5, 0, 1, 2);
    grid->addWidget(chkScanNewOnly, 6, 0, 1, 2);
    layout->addLayout(grid);

    connect(tiRangeClear, &QToolButton::clicked, this, &ScanWizardRangesPage::clear);
    connect(tiRangeRemove, &QToolButton::clicked, this, &ScanWizardRangesPage::removeCurrent);
    // A tick change fires itemChanged and a selection change fires itemSelectionChanged; both
    // refresh Remove and re-emit rangesChanged.
    connect(lstRanges, &QTreeWidget::itemChanged, this, [this] { updateTools(); });
    connect(lstRanges, &QTreeWidget::itemSelectionChanged, this, [this] { updateTools(); });
}

void ScanWizardRangesPage::load(const LCOptions& options)
{
    // Mutes the list's itemChanged while rows are added and ticked, so updateTools does not run
    // for each row; the rangesChanged that addRange emits comes from the page itself and is not
    // muted.
    const QSignalBlocker quiet(lstRanges);
    leftOut_.clear();
    unreadLeftOut_ = 0;
    unreadCount_ = options.unreadValue("ranges").value_or(std::string());
    // A hand-edited count may be huge: past the list's room every range is
    // refused alike, so those are not read one by one.
    const int count = options.getInt("ranges");
    // Example: a stored count of 500 reads 110 ranges (the 100 that can fit, plus up to 10 more to
    // list as refused) and leaves 390 to unreadLeftOut_. A count of zero or less reads nothing and
    // leaves nothing.
    const int read = std::min(count, kMaxRanges + kMaxLeftOutRead);
    for (int n = 1; n <= read; ++n) {
        const std::string num = std::to_string(n);
        const std::string start = options.getString("start_" + num);
        const std::string end = options.getString("end_" + num);
        // A refused range is kept with its key instead of a row, and the numbering goes on, so
        // each later range still reads its own keys.
        if (const char* refusal = addRange(start, end)) {
            leftOut_.push_back({start, end, refusal});
            continue;
        }
        // addRange appends, so the last top-level item is the row just added.
        QTreeWidgetItem* row = lstRanges->topLevelItem(lstRanges->topLevelItemCount() - 1);
        // A tick the file holds as neither yes nor no shows half ticked
        // until the user ticks or clears it; Next refuses it meanwhile.
        if (const std::optional<std::string> unread = options.unreadValue("check_" + num)) {
            row->setData(0, kUnreadValueRole, QString::fromStdString(*unread));
            row->setCheckState(0, Qt::PartiallyChecked);
            continue;
        }
        // Otherwise the stored tick replaces the one RangeItem set.
        row->setCheckState(0, options.getBool("check_" + num) ? Qt::Checked : Qt::Unchecked);
    }
    unreadLeftOut_ = std::max(count - read, 0);
    // ARP is chosen only when ARP is stored on and ICMP off; any other pair, both or neither
    // included, shows ICMP.
    const bool arp = options.getBool("arp_ping") && !options.getBool("icmp_ping");
    rdbICMPPing->setChecked(!arp);
    rdbARPPing->setChecked(arp);
    // Each number as it was stored, for Next to refuse one the field
    // cannot take rather than the field showing another.
    fillRows(settingRows(), options);
    // Clear is enabled whenever the list holds a row after the load.
    tiRangeClear->setEnabled(lstRanges->topLevelItemCount() > 0);
}

void ScanWizardRangesPage::save(LCOptions& options) const
{
    // Ranges are stored numbered from 1 in row order, so a reload reads them back in the same
    // order; ranges load() left out are not written.
    const int count = lstRanges->topLevelItemCount();
    options.setInt("ranges", count);
    for (int n = 1; n <= count; ++n) {
        const auto* row = static_cast<const RangeItem*>(lstRanges->topLevelItem(n - 1));
        const std::string num = std::to_string(n);
        options.setString("start_" + num, row->range.start);
        options.setString("end_" + num, row->range.end);
        // A half tick is stored as false here, and the next step then keeps the file's own text
        // for it.
        options.setBool("check_" + num, row->checkState(0) == Qt::Checked);
        // Still half ticked: the file keeps its own text.
        if (row->checkState(0) == Qt::PartiallyChecked && row->data(0, kUnreadValueRole).isValid())
            options.keepUnreadValue("check_" + num, row->data(0, kUnreadValueRole).toString().toStdString());
    }
    options.setBool("icmp_ping", rdbICMPPing->isChecked());
    options.setBool("arp_ping", rdbARPPing->isChecked());
    applyRows(settingRows(), options);
}

// One list serves both fillRows in load and applyRows in save, so a setting added here is read and
// written alike.
DialogRows ScanWizardRangesPage::settingRows() const
{
    return {
        {edtRetryCount, "ping_retry_count", &RowEncodings::integer},
        {edtTimeout, "ping_timeout", &RowEncodings::integer},
        {chkResolveNames, "resolve_names", &RowEncodings::boolean},
        {chkScanNewOnly, "scan_new", &RowEncodings::boolean},
    };
}

bool ScanWizardRangesPage::anyChecked() const
{
    // A half tick is not decided yet: Next says so.
    for (int i = 0; i < lstRanges->topLevelItemCount(); ++i)
        if (lstRanges->topLevelItem(i)->checkState(0) != Qt::Unchecked)
            return true;
    return false;
}

void ScanWizardRangesPage::updateTools()
{
    // Remove needs a current row that is also selected.
    tiRangeRemove->setEnabled(lstRanges->currentItem() != nullptr && !lstRanges->selectedItems().isEmpty());
    emit rangesChanged();
}

// Collects the parsed bounds of every listed range and lets LSAddress::rangeTotal weigh the new
// range against them. addRange reads -1 as an overlap and compares any other result with
// LSAddress::kMaxAddresses; a row whose addresses do not parse is left out of the count.
long ScanWizardRangesPage::rangeTotal(std::uint32_t start, std::uint32_t end) const
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (int i = 0; i < lstRanges->topLevelItemCount(); ++i) {
        const auto* row = static_cast<const RangeItem*>(lstRanges->topLevelItem(i));
        std::uint32_t c = 0;
        std::uint32_t f = 0;
        if (LSAddress::parse(row->range.start, c) && LSAddress::parse(row->range.end, f))
            ranges.emplace_back(c, f);
    }
    return LSAddress::rangeTotal(ranges, start, end);
}

const char* ScanWizardRangesPage::addRange(const std::string& start, const std::string& end)
{
    std::uint32_t s = 0;
    std::uint32_t e = 0;
    // Each refusal says which rule the range broke.
    if (!LSAddress::parse(start, s) || !LSAddress::parse(end, e))
        return "ScanWizardBadAddress";
    if (e < s)
        return "ScanWizardBadEndAddress";
    // Checked before the total, so a full list refuses without walking its rows.
    if (lstRanges->topLevelItemCount() >= kMaxRanges)
        return "ScanWizardTooManyRanges";
    const long total = rangeTotal(s, e);
    if (total == -1)
        return "ScanWizardRangeOverlaps";
    if (total > LSAddress::kMaxAddresses)
        return "ScanWizardTooManyAddresses";
    lstRanges->addTopLevelItem(new RangeItem({start, end}));
    tiRangeRemove->setEnabled(lstRanges->currentItem() != nullptr);
    tiRangeClear->setEnabled(true);
    emit rangesChanged();
    return nullptr;
}

void ScanWizardRangesPage::removeCurrent()
{
    QTreeWidgetItem* row = lstRanges->currentItem();
    if (row == nullptr)
        return;
    // Deleting the item takes it out of the tree and frees the range it owns.
    delete row;
    if (lstRanges->topLevelItemCount() == 0) {
        tiRangeRemove->setEnabled(false);
        tiRangeClear->setEnabled(false);
    }
    emit rangesChanged();
}

void ScanWizardRangesPage::clear()
{
    // Deletes every row, and with it each row's range.
    lstRanges->clear();
    tiRangeRemove->setEnabled(false);
    tiRangeClear->setEnabled(false);
    emit rangesChanged();
}

// The ranges are pointers into the rows, so the rows must outlive the returned input. Only fully
// ticked rows go in; a half-ticked row is left out.
std::unique_ptr<LSInputData> ScanWizardRangesPage::inputData() const
{
    auto input = std::make_unique<LSInputData>();
    input->ranges.reserve(kMaxRanges);
    for (int i = 0; i < lstRanges->topLevelItemCount(); ++i) {
        const auto* row = static_cast<const RangeItem*>(lstRanges->topLevelItem(i));
        if (row->checkState(0) == Qt::Checked)
            input->ranges.push_back(&row->range);
    }
    input->retryCount = edtRetryCount->value();
    input->timeout = edtTimeout->value();
    // The packet size and TTL are fixed here; the page has no control for them.
    input->packetSize = 32;
    input->ttl = 128;
    input->resolveNames = chkResolveNames->isChecked();
    input->newOnly = chkScanNewOnly->isChecked();
    return input;
}
