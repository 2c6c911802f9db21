#include "forms/TFrmScanWizard.h"

#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "discovery/LSIPRange.h"
#include "discovery/LSInputData.h"
#include "discovery/LSThreadPool.h"
#include "forms/DeviceTypes.h"
#include "forms/DialogParts.h"
#include "forms/ScanWizardEvents.h"
#include "forms/TFrmAddRange.h"
#include "forms/UserPrompts.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/OrvIcons.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unordered_map>
#include <vector>

namespace {

constexpr int kMaxRanges = 100;

QToolButton* toolButton(QWidget* parent, const char* name, const char* picture)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(OrvIcons::icon(picture, 16));
    return button;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    return edit;
}

QTreeWidgetItem* itemAt(QTreeWidget* list, int row)
{
    return list->topLevelItem(row);
}

} // namespace

// A range row: owns its range, which goes with the row.
class TFrmScanWizard::RangeItem final : public QTreeWidgetItem
{
public:
    explicit RangeItem(LSIPRange r) : range(std::move(r))
    {
        setText(0, QString::fromStdString(range.start));
        setText(1, QString::fromStdString(range.end));
        setFlags(flags() | Qt::ItemIsUserCheckable);
        setCheckState(0, Qt::Checked);
    }
    LSIPRange range;
};

// A scan row: the address and, once it answered, its latest result.
class TFrmScanWizard::ScanItem final : public QTreeWidgetItem
{
public:
    explicit ScanItem(const QString& address)
    {
        setText(ScanAddress, address);
    }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : ScanAddress;
        if (column == ScanAddress)
            return LSAddress::lessByAddress(text(column).toStdString(), other.text(column).toStdString());
        return QTreeWidgetItem::operator<(other);
    }
    std::unique_ptr<LSIPResult> result;
};

// A device row: a new device (owned until Finish inserts it) or a device
// of the project, whose edits wait here for Finish.
class TFrmScanWizard::DeviceItem final : public QTreeWidgetItem
{
public:
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : DeviceAddress;
        if (column == DeviceAddress)
            return LSAddress::lessByAddress(text(column).toStdString(), other.text(column).toStdString());
        return QTreeWidgetItem::operator<(other);
    }
    bool isNew() const { return owned != nullptr; }

    std::unique_ptr<LNDevice> owned;  // a new device
    LNDevice* device = nullptr;       // the new one or the project's
    // The parameter box's values; for a project device applied at Finish.
    int type = 0;
    std::string name;
    std::string description;
    bool edited = false;
};

TFrmScanWizard::TFrmScanWizard(QWidget* parent, LCLanguage* language, LCOptions* options)
    : QDialog(parent),
      languageForm_(this),
      language_(language ? language : LCLanguage::instance()),
      options_(options ? options : LCOptions::instance())
{
    setObjectName("FrmScanWizard");
    setWindowTitle("Network discovery");
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    lblHeader = captionLabel(this, "lblHeader", "", true);
    auto* picture = new QLabel(this);
    picture->setObjectName("imgHeader");
    picture->setPixmap(OrvIcons::picture("QPL_DISCOVER_WIZARD48", 48));
    header->addWidget(lblHeader, 1);
    header->addWidget(picture);
    layout->addLayout(header);

    pages = new QStackedWidget(this);
    pages->setObjectName("wizardScan");
    page1_Start = createPage1();
    page2_Scan = createPage2();
    page3_Results = createPage3();
    pages->addWidget(page1_Start);
    pages->addWidget(page2_Scan);
    pages->addWidget(page3_Results);
    layout->addWidget(pages, 1);
    createButtons();
    layout->addLayout([this] {
        auto* row = new QHBoxLayout;
        row->addWidget(btnHelp);
        row->addStretch(1);
        for (QPushButton* b : {btnBack, btnNext, btnFinish, btnCancel})
            row->addWidget(b);
        return row;
    }());

    loadScanSettings();
    scanning_ = false;
    showPage(page1_Start);
    applyButtonCaptions();
}

TFrmScanWizard::~TFrmScanWizard()
{
    // The workers post to this object: they must be gone before it is.
    scanPool_.reset();
    deleteNewDevices();
}

QWidget* TFrmScanWizard::createPage1()
{
    auto* page = new QWidget(this);
    page->setObjectName("page1_Start");
    auto* layout = new QVBoxLayout(page);

    auto* tools = new QHBoxLayout;
    tiRangeAdd = toolButton(page, "tiRangeAdd", "QPL_CONTROL_ADD");
    tiRangeRemove = toolButton(page, "tiRangeRemove", "QPL_CONTROL_REMOVE");
    tiRangeClear = toolButton(page, "tiRangeClear", "QPL_CONTROL_CLEAR");
    tiRangeRemove->setEnabled(false);
    tiRangeClear->setEnabled(false);
    tools->addWidget(tiRangeAdd);
    tools->addWidget(tiRangeRemove);
    tools->addWidget(tiRangeClear);
    tools->addStretch(1);
    layout->addWidget(captionLabel(page, "lblRanges", "IP address ranges to scan:", true));
    layout->addLayout(tools);

    lstRanges = new QTreeWidget(page);
    lstRanges->setObjectName("lstRanges");
    lstRanges->setColumnCount(2);
    lstRanges->setHeaderHidden(true);
    lstRanges->setRootIsDecorated(false);
    lstRanges->setColumnWidth(0, 125);
    lstRanges->setColumnWidth(1, 125);
    layout->addWidget(lstRanges, 1);

    rdbICMPPing = new QRadioButton("ICMP ping", page);
    rdbICMPPing->setObjectName("rdbICMPPing");
    rdbICMPPing->setChecked(true);
    rdbARPPing = new QRadioButton("ARP ping", page);
    rdbARPPing->setObjectName("rdbARPPing");
    chkPing = new QCheckBox("Use both scanning methods", page);
    chkPing->setObjectName("chkPing");
    chkPing->setChecked(true);
    edtRetryCount = new QSpinBox(page);
    edtRetryCount->setObjectName("edtRetryCount");
    edtRetryCount->setRange(1, 20);
    edtRetryCount->setValue(1);
    edtTimeout = new QSpinBox(page);
    edtTimeout->setObjectName("edtTimeout");
    edtTimeout->setRange(500, 5000);
    edtTimeout->setSingleStep(500);
    edtTimeout->setValue(500);
    chkResolveNames = new QCheckBox("Resolve host names", page);
    chkResolveNames->setObjectName("chkResolveNames");
    chkResolveNames->setChecked(true);
    chkScanNewOnly = new QCheckBox("Scan only addresses of no device", page);
    chkScanNewOnly->setObjectName("chkScanNewOnly");

    auto* grid = new QGridLayout;
    grid->addWidget(captionLabel(page, "lblMethod", "Scanning method:", true), 0, 0, 1, 2);
    grid->addWidget(rdbICMPPing, 1, 0);
    grid->addWidget(rdbARPPing, 1, 1);
    grid->addWidget(chkPing, 2, 0, 1, 2);
    grid->addWidget(captionLabel(page, "lblRetryCount", "Retry count:"), 3, 0);
    grid->addWidget(edtRetryCount, 3, 1);
    grid->addWidget(captionLabel(page, "lblTimeout", "Time-out (ms):"), 4, 0);
    grid->addWidget(edtTimeout, 4, 1);
    grid->addWidget(chkResolveNames, 5, 0, 1, 2);
    grid->addWidget(chkScanNewOnly, 6, 0, 1, 2);
    layout->addLayout(grid);

    connect(tiRangeAdd, &QToolButton::clicked, this, &TFrmScanWizard::tiRangeAddClick);
    connect(tiRangeRemove, &QToolButton::clicked, this, &TFrmScanWizard::tiRangeRemoveClick);
    connect(tiRangeClear, &QToolButton::clicked, this, &TFrmScanWizard::tiRangeClearClick);
    connect(lstRanges, &QTreeWidget::itemChanged, this, &TFrmScanWizard::lstRangesChange);
    connect(lstRanges, &QTreeWidget::itemSelectionChanged, this, &TFrmScanWizard::lstRangesChange);
    return page;
}

QWidget* TFrmScanWizard::createPage2()
{
    auto* page = new QWidget(this);
    page->setObjectName("page2_Scan");
    auto* layout = new QVBoxLayout(page);
    lblStatus = captionLabel(page, "lblStatus", "");
    prbScan = new QProgressBar(page);
    prbScan->setObjectName("prbScan");
    prbScan->setRange(0, 100);
    prbScan->setValue(0);
    lstScan = new QTreeWidget(page);
    lstScan->setObjectName("lstScan");
    lstScan->setRootIsDecorated(false);
    lstScan->setHeaderLabels({"", "IP Address", "Ping Type", "Host Name", "MAC Address", "Info"});
    lstScan->setColumnHidden(ScanHidden, true);
    lstScan->header()->setSectionsClickable(true);
    layout->addWidget(lblStatus);
    layout->addWidget(prbScan);
    layout->addWidget(lstScan, 1);
    connect(lstScan->header(), &QHeaderView::sectionClicked, this, [this](int c) { sortByColumn(lstScan, c); });
    return page;
}

QWidget* TFrmScanWizard::createPage3()
{
    auto* page = new QWidget(this);
    page->setObjectName("page3_Results");
    auto* layout = new QVBoxLayout(page);

    edtToGroup = lineEdit(page, "edtToGroup", true);
    edtToGroup->setText("My Network Places");
    edtGroupName = lineEdit(page, "edtGroupName");
    edtGroupName->setText("Workgroup");
    auto* target = new QGridLayout;
    target->addWidget(captionLabel(page, "lblToGroup", "Add to:"), 0, 0);
    target->addWidget(edtToGroup, 0, 1);
    target->addWidget(captionLabel(page, "lblGroupName", "Group name:"), 1, 0);
    target->addWidget(edtGroupName, 1, 1);
    layout->addLayout(target);

    lstDevices = new QTreeWidget(page);
    lstDevices->setObjectName("lstDevices");
    lstDevices->setRootIsDecorated(false);
    lstDevices->setHeaderLabels({"", "IP Address", "Host Name", "Existense"});
    lstDevices->header()->setSectionsClickable(true);
    chkSelectAllDevices = new QCheckBox("Select all", page);
    chkSelectAllDevices->setObjectName("chkSelectAllDevices");
    layout->addWidget(lstDevices, 1);
    layout->addWidget(chkSelectAllDevices);

    grpDeviceParams = new QWidget(page);
    grpDeviceParams->setObjectName("grpDeviceParams");
    cboDeviceType = new QComboBox(grpDeviceParams);
    cboDeviceType->setObjectName("cboDeviceType");
    DeviceTypes::fill(cboDeviceType);
    edtDeviceName = lineEdit(grpDeviceParams, "edtDeviceName");
    edtHostName = lineEdit(grpDeviceParams, "edtHostName", true);
    edtMACAddress = lineEdit(grpDeviceParams, "edtMACAddress", true);
    edtDescription = lineEdit(grpDeviceParams, "edtDescription");
    auto* params = new QGridLayout(grpDeviceParams);
    params->addWidget(captionLabel(grpDeviceParams, "lblDeviceType", "Type:"), 0, 0);
    params->addWidget(cboDeviceType, 0, 1);
    params->addWidget(captionLabel(grpDeviceParams, "lblDeviceName", "Name:"), 1, 0);
    params->addWidget(edtDeviceName, 1, 1);
    params->addWidget(captionLabel(grpDeviceParams, "lblHostName", "Host name:"), 2, 0);
    params->addWidget(edtHostName, 2, 1);
    params->addWidget(captionLabel(grpDeviceParams, "lblMACAddress", "MAC address:"), 3, 0);
    params->addWidget(edtMACAddress, 3, 1);
    params->addWidget(captionLabel(grpDeviceParams, "lblDescription", "Description:"), 4, 0);
    params->addWidget(edtDescription, 4, 1);
    grpDeviceParams->setEnabled(false);
    layout->addWidget(grpDeviceParams);
    chkPrevDevUpdate = new QCheckBox("Update properties of previosly found devices", page);
    chkPrevDevUpdate->setObjectName("chkPrevDevUpdate");
    layout->addWidget(chkPrevDevUpdate);

    connect(lstDevices, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { lstDevicesSelectItem(current); });
    connect(lstDevices, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (item == selectedDeviceRow_)
            updateParameterBox();
    });
    connect(lstDevices->header(), &QHeaderView::sectionClicked, this, [this](int c) { sortByColumn(lstDevices, c); });
    connect(chkSelectAllDevices, &QCheckBox::clicked, this, &TFrmScanWizard::chkSelectAllDevicesClick);
    connect(chkPrevDevUpdate, &QCheckBox::clicked, this, &TFrmScanWizard::updateParameterBox);
    connect(edtGroupName, &QLineEdit::textChanged, this,
            [this](const QString& name) { btnFinish->setEnabled(!name.isEmpty()); });
    return page;
}

void TFrmScanWizard::createButtons()
{
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    btnHelp = button("btnHelp");
    btnBack = button("btnBack");
    btnNext = button("btnNext");
    btnFinish = button("btnFinish");
    btnCancel = button("btnCancel");
    connect(btnNext, &QPushButton::clicked, this, [this] {
        if (pages->currentWidget() == page1_Start)
            page1_StartNextButtonClick();
        else if (pages->currentWidget() == page2_Scan)
            page2_ScanNextButtonClick();
    });
    connect(btnBack, &QPushButton::clicked, this, [this] {
        if (pages->currentWidget() == page2_Scan)
            page2_ScanBackButtonClick();
        else if (pages->currentWidget() == page3_Results)
            page3_ResultsBackButtonClick();
    });
    connect(btnFinish, &QPushButton::clicked, this, &TFrmScanWizard::page3_ResultsFinishButtonClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmScanWizard::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        showHelp(pages->currentWidget() == page1_Start ? "anchor1"
                 : pages->currentWidget() == page2_Scan ? "anchor2" : "anchor3");
    });
}

void TFrmScanWizard::applyButtonCaptions()
{
    btnCancel->setText(QString::fromStdString(text("ScanWizardCancel")));
    btnHelp->setText(QString::fromStdString(text("ScanWizardHelp")));
    btnNext->setText(QString::fromStdString(text("ScanWizardNext")));
    btnBack->setText(QString::fromStdString(text("ScanWizardBack")));
    btnFinish->setText(QString::fromStdString(text("ScanWizardFinish")));
}

void TFrmScanWizard::showPage(QWidget* page)
{
    pages->setCurrentWidget(page);
    const char* title = page == page1_Start ? "ScanWizardStep1" : page == page2_Scan ? "ScanWizardStep2" : "ScanWizardStep3";
    lblHeader->setText(QString::fromStdString(text(title)));
    btnHelp->setEnabled(true);
    btnCancel->setEnabled(true);
    if (page == page1_Start) {
        btnBack->setEnabled(false);
        btnFinish->setEnabled(false);
        updateStartButtons();
    } else if (page == page3_Results) {
        btnBack->setEnabled(true);
        btnNext->setEnabled(false);
        btnFinish->setEnabled(!edtGroupName->text().isEmpty());
    } else {
        btnFinish->setEnabled(false);
    }
}

// ---- Page 1: ranges and settings

void TFrmScanWizard::loadScanSettings()
{
    const QSignalBlocker quiet(lstRanges);
    const int count = options_->getInt("ranges");
    for (int n = 1; n <= count; ++n) {
        const std::string num = std::to_string(n);
        auto* row = new RangeItem({options_->getString("start_" + num), options_->getString("end_" + num)});
        row->setCheckState(0, options_->getBool("check_" + num) ? Qt::Checked : Qt::Unchecked);
        lstRanges->addTopLevelItem(row);
    }
    const bool arp = options_->getBool("arp_ping") && !options_->getBool("icmp_ping");
    rdbICMPPing->setChecked(!arp);
    rdbARPPing->setChecked(arp);
    edtRetryCount->setValue(options_->getInt("ping_retry_count"));
    edtTimeout->setValue(options_->getInt("ping_timeout"));
    chkResolveNames->setChecked(options_->getBool("resolve_names"));
    chkScanNewOnly->setChecked(options_->getBool("scan_new"));
    tiRangeClear->setEnabled(lstRanges->topLevelItemCount() > 0);
}

void TFrmScanWizard::saveScanSettings()
{
    const int count = lstRanges->topLevelItemCount();
    options_->setInt("ranges", count);
    for (int n = 1; n <= count; ++n) {
        const auto* row = static_cast<const RangeItem*>(itemAt(lstRanges, n - 1));
        const std::string num = std::to_string(n);
        options_->setString("start_" + num, row->range.start);
        options_->setString("end_" + num, row->range.end);
        options_->setBool("check_" + num, row->checkState(0) == Qt::Checked);
    }
    TFrmAddRange* dialog = rangeDialog_ != nullptr ? rangeDialog_ : ownRangeDialog_;
    if (dialog != nullptr) {
        options_->setString("start_0", dialog->startText());
        options_->setString("end_0", dialog->endText());
    }
    options_->setBool("icmp_ping", rdbICMPPing->isChecked());
    options_->setBool("arp_ping", rdbARPPing->isChecked());
    options_->setInt("ping_retry_count", edtRetryCount->value());
    options_->setInt("ping_timeout", edtTimeout->value());
    options_->setBool("resolve_names", chkResolveNames->isChecked());
    options_->setBool("scan_new", chkScanNewOnly->isChecked());
    options_->saveOptions();
}

void TFrmScanWizard::updateStartButtons()
{
    if (pages->currentWidget() != page1_Start)
        return;
    bool anyChecked = false;
    for (int i = 0; i < lstRanges->topLevelItemCount(); ++i)
        anyChecked = anyChecked || itemAt(lstRanges, i)->checkState(0) == Qt::Checked;
    btnNext->setEnabled(anyChecked);
    btnCancel->setEnabled(true);
    btnHelp->setEnabled(true);
}

void TFrmScanWizard::lstRangesChange()
{
    tiRangeRemove->setEnabled(lstRanges->currentItem() != nullptr && !lstRanges->selectedItems().isEmpty());
    updateStartButtons();
}

long TFrmScanWizard::rangeTotal(std::uint32_t start, std::uint32_t end) const
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (int i = 0; i < lstRanges->topLevelItemCount(); ++i) {
        const auto* row = static_cast<const RangeItem*>(itemAt(lstRanges, i));
        std::uint32_t c = 0;
        std::uint32_t f = 0;
        if (LSAddress::parse(row->range.start, c) && LSAddress::parse(row->range.end, f))
            ranges.emplace_back(c, f);
    }
    return LSAddress::rangeTotal(ranges, start, end);
}

bool TFrmScanWizard::addRange(const std::string& start, const std::string& end)
{
    std::uint32_t s = 0;
    std::uint32_t e = 0;
    if (!LSAddress::parse(start, s) || !LSAddress::parse(end, e) || e < s) {
        message(static_cast<int>(UserPrompts::Icon::Critical), "ScanWizardBadEndAddress");
        return false;
    }
    const long total = rangeTotal(s, e);
    if (total == -1 || total > LSAddress::kMaxAddresses || lstRanges->topLevelItemCount() >= kMaxRanges) {
        message(static_cast<int>(UserPrompts::Icon::Critical), "ScanWizardBadEndAddress");
        return false;
    }
    lstRanges->addTopLevelItem(new RangeItem({start, end}));
    tiRangeRemove->setEnabled(lstRanges->currentItem() != nullptr);
    tiRangeClear->setEnabled(true);
    updateStartButtons();
    return true;
}

void TFrmScanWizard::tiRangeAddClick()
{
    TFrmAddRange* dialog = rangeDialog_;
    if (dialog == nullptr) {
        if (ownRangeDialog_ == nullptr)
            ownRangeDialog_ = new TFrmAddRange(this, language_);
        dialog = ownRangeDialog_;
    }
    if (dialog->exec() != QDialog::Accepted)
        return;
    addRange(dialog->startText(), dialog->endText());
}

void TFrmScanWizard::tiRangeRemoveClick()
{
    QTreeWidgetItem* row = lstRanges->currentItem();
    if (row == nullptr)
        return;
    delete row;
    const bool empty = lstRanges->topLevelItemCount() == 0;
    if (empty) {
        tiRangeRemove->setEnabled(false);
        tiRangeClear->setEnabled(false);
    }
    updateStartButtons();
}

void TFrmScanWizard::tiRangeClearClick()
{
    lstRanges->clear();
    tiRangeRemove->setEnabled(false);
    tiRangeClear->setEnabled(false);
    updateStartButtons();
}

std::unique_ptr<LSInputData> TFrmScanWizard::buildInputData() const
{
    auto input = std::make_unique<LSInputData>();
    input->ranges.reserve(kMaxRanges);
    for (int i = 0; i < lstRanges->topLevelItemCount(); ++i) {
        const auto* row = static_cast<const RangeItem*>(itemAt(lstRanges, i));
        if (row->checkState(0) == Qt::Checked)
            input->ranges.push_back(&row->range);
    }
    input->retryCount = edtRetryCount->value();
    input->timeout = edtTimeout->value();
    input->packetSize = 32;
    input->ttl = 128;
    input->resolveNames = chkResolveNames->isChecked();
    input->newOnly = chkScanNewOnly->isChecked();
    return input;
}

void TFrmScanWizard::page1_StartNextButtonClick()
{
    saveScanSettings();
    releaseScan();
    inputData_ = buildInputData();
    ++scanNumber_;
    scanSink_ = std::make_unique<ScanWizardSink>(this, scanNumber_);
    echoOnly_ = rdbICMPPing->isChecked() && !chkPing->isChecked();
    scanTotal_ = 0;
    finalResults_ = 0;
    results_ = 0;
    scanPool_ = std::make_unique<LSThreadPool>(scanSink_.get(), treeInterface_, chkPing->isChecked(),
                                               rdbICMPPing->isChecked(), probes_, language_);
    const int opened = scanPool_->open(*inputData_);
    if (opened == LSThreadPool::Started) {
        scanning_ = true;
        showPage(page2_Scan);
        btnNext->setEnabled(true);
        btnHelp->setEnabled(true);
        btnBack->setEnabled(false);
        btnCancel->setEnabled(false);
        btnNext->setText(QString::fromStdString(text("ScanWizardStop")));
        // Both methods: the scan goes on by ARP; say once why echo is missing.
        if (!scanPool_->icmpUsable())
            message(static_cast<int>(UserPrompts::Icon::Warning), "ScanWizardNoIcmp");
        return;
    }
    prbScan->setValue(0);
    lstScan->clear();
    setStatus("ScanWinardScanFinished");
    btnNext->setText(QString::fromStdString(text("ScanWizardNext")));
    scanning_ = false;
    releaseScan();
    if (opened == LSThreadPool::NoIcmp)
        message(static_cast<int>(UserPrompts::Icon::Warning), "ScanWizardNoIcmp");
    else
        message(static_cast<int>(UserPrompts::Icon::Information), "ScanWizardNoResults");
    updateStartButtons();
}

// ---- Page 2: the scan

bool TFrmScanWizard::event(QEvent* event)
{
    if (event->type() == static_cast<QEvent::Type>(LSScanSink::WM_SCAN_PROGRESS)) {
        auto* e = static_cast<ScanProgressEvent*>(event);
        if (e->scan == scanNumber_ && scanPool_ != nullptr)
            onScanProgress(e->text, e->value);
        return true;
    }
    if (event->type() == static_cast<QEvent::Type>(LSScanSink::WM_SCAN_RESULT)) {
        auto* e = static_cast<ScanResultEvent*>(event);
        if (e->scan == scanNumber_ && scanPool_ != nullptr)
            onScanResult(std::move(e->result));
        return true;
    }
    return QDialog::event(event);
}

void TFrmScanWizard::onScanProgress(const std::string& address, long value)
{
    if (address == "Start") {
        setStatus("ScanWinardStartScanning");
        scanTotal_ = value;
        prbScan->setRange(0, static_cast<int>(value));
        prbScan->setValue(0);
        lstScan->clear();
        QList<QTreeWidgetItem*> rows;
        for (std::uint32_t a : scanPool_->addresses())
            rows.append(new ScanItem(QString::fromStdString(LSAddress::text(a))));
        lstScan->addTopLevelItems(rows);
        return;
    }
    if (address == "Stop") {
        setStatus("ScanWinardScanStoped");
        scanEnded(nullptr);
        for (int i = lstScan->topLevelItemCount() - 1; i >= 0; --i)
            if (static_cast<ScanItem*>(itemAt(lstScan, i))->result == nullptr)
                delete itemAt(lstScan, i);
        return;
    }
    if (!scanning_) {
        setStatus("ScanWinardScanStoping");
        return;
    }
    prbScan->setValue(prbScan->value() + 1);
    setStatus("ScanWinardScanningIp", address);
}

void TFrmScanWizard::onScanResult(std::unique_ptr<LSIPResult> result)
{
    const QString address = QString::fromStdString(result->ip);
    ScanItem* row = nullptr;
    for (int i = 0; i < lstScan->topLevelItemCount() && row == nullptr; ++i)
        if (itemAt(lstScan, i)->text(ScanAddress) == address)
            row = static_cast<ScanItem*>(itemAt(lstScan, i));
    const bool final = !result->interim;
    if (row != nullptr) {
        lstScan->setCurrentItem(row);
        if (!result->alive) {
            delete row;
        } else {
            const char* method = result->method == LSIPResult::Icmp  ? "ICMP-ping"
                                 : result->method == LSIPResult::Arp ? "ARP-ping"
                                                                     : "No ping";
            row->setText(ScanPingType, method);
            row->setText(ScanHostName, QString::fromStdString(result->hostName));
            row->setText(ScanMac, QString::fromStdString(result->mac));
            row->setText(ScanInfo, QString::fromStdString(result->info));
            if (row->result == nullptr)
                ++results_;
            row->result = std::move(result);
        }
    }
    // Finished when every address's final result is in, so the last
    // address's answer always counts.
    if (final && ++finalResults_ == scanTotal_ && scanning_) {
        scanning_ = false;
        setStatus("ScanWinardScanFinished");
        scanEnded(nullptr);
    }
}

void TFrmScanWizard::scanEnded(const char*)
{
    scanning_ = false;
    btnNext->setText(QString::fromStdString(text("ScanWizardNext")));
    prbScan->setValue(prbScan->maximum());
    btnBack->setEnabled(true);
    btnCancel->setEnabled(true);
    btnHelp->setEnabled(true);
    btnNext->setEnabled(results_ > 0);
    if (results_ == 0)
        message(static_cast<int>(UserPrompts::Icon::Information), "ScanWizardNoResults");
}

void TFrmScanWizard::page2_ScanNextButtonClick()
{
    if (scanning_) {
        setStatus("ScanWinardScanStoping");
        lblStatus->repaint();
        scanning_ = false;
        btnNext->setEnabled(false);
        scanPool_->stopScan();
        return;
    }
    releaseScan();
    showPage(page3_Results);
    page3_ResultsEnterPage();
}

void TFrmScanWizard::page2_ScanBackButtonClick()
{
    if (scanning_)
        return;
    releaseScan();
    clearScanResults();
    showPage(page1_Start);
}

void TFrmScanWizard::clearScanResults()
{
    results_ = 0;
    for (int i = 0; i < lstScan->topLevelItemCount(); ++i)
        static_cast<ScanItem*>(itemAt(lstScan, i))->result.reset();
}

void TFrmScanWizard::releaseScan()
{
    // The pool first: its destructor waits for the workers that read the input.
    scanPool_.reset();
    inputData_.reset();
    scanSink_.reset();
}

// ---- Page 3: devices

void TFrmScanWizard::page3_ResultsEnterPage()
{
    results_ = 0;
    selectedDeviceRow_ = nullptr;
    deleteNewDevices();
    lstDevices->clear();
    chkPrevDevUpdate->setEnabled(!chkScanNewOnly->isChecked());
    chkPrevDevUpdate->setChecked(!chkScanNewOnly->isChecked());
    const QSignalBlocker quiet(lstDevices);
    for (int i = 0; i < lstScan->topLevelItemCount(); ++i) {
        auto* scan = static_cast<ScanItem*>(itemAt(lstScan, i));
        if (scan->result == nullptr || !scan->result->alive)
            continue;
        const LSIPResult& r = *scan->result;
        LNDevice* known = treeInterface_ != nullptr ? treeInterface_->findDeviceByIp(r.ip) : nullptr;
        auto* row = new DeviceItem;
        if (!chkPrevDevUpdate->isChecked() || known == nullptr) {
            // Named by its host name, or its address when it has none.
            row->owned = std::make_unique<LNDevice>(0, nullptr, r.hostName.empty() ? r.ip : r.hostName, r.ip);
            row->owned->setDevType(0);
            row->owned->setHostName(r.hostName);
            row->owned->setMacAddress(r.mac);
            row->owned->setAutoResolve(false);
            row->device = row->owned.get();
        } else {
            row->device = known;
        }
        row->type = row->device->devType();
        row->name = row->device->name();
        row->description = row->device->description();
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(DeviceCheck, Qt::Checked);
        row->setText(DeviceAddress, QString::fromStdString(r.ip));
        row->setText(DeviceHostName, QString::fromStdString(r.hostName));
        row->setText(DeviceExists, known != nullptr ? "Exist" : "");
        lstDevices->addTopLevelItem(row);
    }
    clearScanResults();
    chkSelectAllDevices->setChecked(true);
    grpDeviceParams->setEnabled(false);
}

void TFrmScanWizard::writeBackParameters()
{
    DeviceItem* row = selectedDeviceRow_;
    if (row == nullptr || !(row->isNew() || chkPrevDevUpdate->isChecked()))
        return;
    row->type = cboDeviceType->currentIndex();
    row->name = edtDeviceName->text().toStdString();
    row->description = edtDescription->text().toStdString();
    row->edited = true;
    if (row->isNew()) {
        row->owned->setDevType(row->type);
        row->owned->setName(row->name);
        row->owned->setDescription(row->description);
    }
}

void TFrmScanWizard::lstDevicesSelectItem(QTreeWidgetItem* item)
{
    writeBackParameters();
    selectedDeviceRow_ = static_cast<DeviceItem*>(item);
    showParameters(selectedDeviceRow_);
}

void TFrmScanWizard::showParameters(DeviceItem* row)
{
    if (row == nullptr) {
        grpDeviceParams->setEnabled(false);
        return;
    }
    cboDeviceType->setCurrentIndex(DeviceTypes::indexOf(row->type));
    edtDeviceName->setText(QString::fromStdString(row->name));
    edtHostName->setText(QString::fromStdString(row->device->hostName()));
    edtMACAddress->setText(QString::fromStdString(row->device->macAddress()));
    edtDescription->setText(QString::fromStdString(row->description));
    updateParameterBox();
}

void TFrmScanWizard::updateParameterBox()
{
    DeviceItem* row = selectedDeviceRow_;
    grpDeviceParams->setEnabled(row != nullptr && row->checkState(DeviceCheck) == Qt::Checked
                                && (row->isNew() || chkPrevDevUpdate->isChecked()));
}

void TFrmScanWizard::chkSelectAllDevicesClick()
{
    const Qt::CheckState state = chkSelectAllDevices->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < lstDevices->topLevelItemCount(); ++i)
        itemAt(lstDevices, i)->setCheckState(DeviceCheck, state);
    updateParameterBox();
}

void TFrmScanWizard::deleteNewDevices()
{
    selectedDeviceRow_ = nullptr;
    if (lstDevices == nullptr)
        return;
    for (int i = 0; i < lstDevices->topLevelItemCount(); ++i)
        static_cast<DeviceItem*>(itemAt(lstDevices, i))->owned.reset();
}

void TFrmScanWizard::page3_ResultsBackButtonClick()
{
    deleteNewDevices();
    lstDevices->clear();
    showPage(page1_Start);
}

void TFrmScanWizard::page3_ResultsFinishButtonClick()
{
    writeBackParameters();
    if (!addDevicesToProject())
        return;
    lstRanges->clear();
    deleteNewDevices();
    accept();
}

bool TFrmScanWizard::addDevicesToProject()
{
    std::vector<DeviceItem*> fresh;
    std::vector<DeviceItem*> known;
    for (int i = 0; i < lstDevices->topLevelItemCount(); ++i) {
        auto* row = static_cast<DeviceItem*>(itemAt(lstDevices, i));
        if (row->checkState(DeviceCheck) != Qt::Checked)
            continue;
        (row->isNew() ? fresh : known).push_back(row);
    }
    if (!fresh.empty()) {
        if (treeInterface_ == nullptr)
            return false;
        // The devices go into a group of devices (or an empty one) below
        // the network root; a root group, a group of groups, or a network
        // root that holds devices cannot take them.
        const std::string name = edtGroupName->text().toStdString();
        LNTreeInterface::iterator target = treeInterface_->isGroupNameUsed(name)
                                               ? treeInterface_->findGroupByName(name)
                                               : LNTreeInterface::iterator();
        bool fits;
        if (target != LNTreeInterface::iterator()) {
            const auto* group = static_cast<const LNGroup*>(*target);
            const bool empty = treeInterface_->tree()->child_begin(target) == treeInterface_->tree()->child_end(target);
            fits = group->id() > 4 && (group->groupType() == GroupOfDevices || empty);
        } else {
            const LNTreeInterface::iterator root = treeInterface_->findById(1);
            fits = root != LNTreeInterface::iterator()
                   && static_cast<const LNGroup*>(*root)->groupType() == GroupOfGroups;
        }
        if (!fits) {
            message(static_cast<int>(UserPrompts::Icon::Warning), "ScanWizardBadGroup");
            return false;
        }
        if (target == LNTreeInterface::iterator()) {
            auto group = std::make_unique<LNGroup>(0, name);
            target = treeInterface_->insertGroup(std::move(group), treeInterface_->findById(1));
            if (target == LNTreeInterface::iterator()) {
                message(static_cast<int>(UserPrompts::Icon::Warning), "ScanWizardBadGroup");
                return false;
            }
        }
        auto* group = static_cast<LNGroup*>(*target);
        for (DeviceItem* row : fresh) {
            LNDevice* device = row->owned.get();
            device->setParentGroup(group);
            const LNTreeInterface::iterator at = treeInterface_->insertDevice(std::move(row->owned), target);
            if (at == LNTreeInterface::iterator())
                continue;
            auto monitor = std::make_unique<LNMonitor>(0, device, "ICMP", -1, 0);
            monitor->setMonitorKind(MonitorIcmp);
            monitor->setInterval(60);
            monitor->setTimeout(1);
            monitor->setParam("retryCount", "2");
            monitor->setParam("ttl", "64");
            monitor->setParam("packetSize", "32");
            treeInterface_->insertMonitor(std::move(monitor), at, false);
            target = treeInterface_->find(group);
        }
    }
    // Edits of project devices were held until now: Back and Cancel leave
    // those devices as they were.
    for (DeviceItem* row : known) {
        if (!row->edited)
            continue;
        row->device->setDevType(row->type);
        row->device->setName(row->name);
        row->device->setDescription(row->description);
    }
    return true;
}

// ---- Closing, sorting, texts

void TFrmScanWizard::closeEvent(QCloseEvent* event)
{
    if (scanning_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmScanWizard::reject()
{
    // Esc, the close box and Cancel: nothing while a scan runs.
    if (scanning_)
        return;
    releaseScan();
    deleteNewDevices();
    QDialog::reject();
}

void TFrmScanWizard::sortByColumn(QTreeWidget* list, int column)
{
    list->sortItems(column, Qt::AscendingOrder);
}

void TFrmScanWizard::message(int icon, const char* key)
{
    UserPrompts& prompts = prompts_ != nullptr ? *prompts_ : UserPrompts::standard();
    prompts.showMessage(this, static_cast<UserPrompts::Icon>(icon), OrvStrings::kProductName, text(key));
}

void TFrmScanWizard::setStatus(const char* key, const std::string& tail)
{
    lblStatus->setText(QString::fromStdString(text(key) + tail));
}

std::string TFrmScanWizard::text(const char* key) const
{
    return language_->getText(key);
}

void TFrmScanWizard::showHelp(const char* anchor) const
{
    language_->showHelpTopic("wizard", anchor);
}
