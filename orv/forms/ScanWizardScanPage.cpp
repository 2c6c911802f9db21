#include "forms/ScanWizardPages.h"

#include "discovery/LSIPRange.h"
#include "discovery/LSIPResult.h"
#include "forms/ColumnFit.h"
#include "forms/DialogParts.h"
#include "forms/PlainTips.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>

// A scan row: the address and, once it answered, its latest result.
class ScanWizardScanPage::ScanItem final : public QTreeWidgetItem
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

ScanWizardScanPage::ScanWizardScanPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("page2_Scan");
    auto* layout = new QVBoxLayout(this);
    lblStatus = captionLabel(this, "lblStatus", "");
    prbScan = new QProgressBar(this);
    prbScan->setObjectName("prbScan");
    prbScan->setRange(0, 100);
    prbScan->setValue(0);
    lstScan = new QTreeWidget(this);
    lstScan->setObjectName("lstScan");
    lstScan->setRootIsDecorated(false);
    lstScan->setHeaderLabels({"", "IP Address", "Ping Type", "Host Name", "MAC Address", "Info"});
    lstScan->setColumnHidden(ScanHidden, true);
    lstScan->header()->setSectionsClickable(true);
    // Each column as wide as what it shows (a MAC address whole); the
    // information takes the rest. The fitter measures once after a batch
    // of answers and only the rows in view: measuring every row at every
    // answer made a large scan's list slower with each row.
    lstScan->header()->setStretchLastSection(true);
    // From the captions' widths: the fitter only widens.
    lstScan->header()->resizeSections(QHeaderView::ResizeToContents);
    new ColumnFit(lstScan);
    // A host name wider than its share of the list shows whole as the
    // cell's tooltip (the main window installs these as well).
    PlainTips::install();
    layout->addWidget(lblStatus);
    layout->addWidget(prbScan);
    layout->addWidget(lstScan, 1);
    // Rows come in address order until a column's header sorts them.
    lstScan->header()->setSortIndicator(ScanAddress, Qt::AscendingOrder);
    connect(lstScan->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { lstScan->sortItems(c, Qt::AscendingOrder); });
}

void ScanWizardScanPage::start(long total)
{
    prbScan->setRange(0, static_cast<int>(total));
    prbScan->setValue(0);
    clear();
}

void ScanWizardScanPage::step()
{
    prbScan->setValue(prbScan->value() + 1);
}

void ScanWizardScanPage::finish()
{
    prbScan->setValue(prbScan->maximum());
}

void ScanWizardScanPage::stop(const QString& cutShort)
{
    for (int i = lstScan->topLevelItemCount() - 1; i >= 0; --i) {
        auto* row = static_cast<ScanItem*>(lstScan->topLevelItem(i));
        if (row->result == nullptr) {
            forget(row);
            continue;
        }
        if (!row->result->interim)
            continue;
        // Its lookup will never report: no name, said so.
        row->result->interim = false;
        row->result->hostName = row->result->ip;
        row->result->info = cutShort.toStdString();
        row->setText(ScanHostName, QString::fromStdString(row->result->hostName));
        row->setText(ScanInfo, cutShort);
    }
}

void ScanWizardScanPage::forget(QTreeWidgetItem* row)
{
    rows_.erase(row->text(ScanAddress).toStdString());
    delete row;
}

ScanWizardScanPage::ScanItem* ScanWizardScanPage::addRow(const QString& address)
{
    auto* row = new ScanItem(address);
    const std::string text = address.toStdString();
    rows_[text] = row;
    const QHeaderView* header = lstScan->header();
    if (header->sortIndicatorSection() != ScanAddress || header->sortIndicatorOrder() != Qt::AscendingOrder) {
        // Sorted by another column: the list sorts the new row in.
        lstScan->addTopLevelItem(row);
        lstScan->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
        return row;
    }
    // The rows stand in address order: the new one goes where it belongs.
    int low = 0;
    int high = lstScan->topLevelItemCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (LSAddress::lessByAddress(lstScan->topLevelItem(middle)->text(ScanAddress).toStdString(), text))
            low = middle + 1;
        else
            high = middle;
    }
    lstScan->insertTopLevelItem(low, row);
    return row;
}

bool ScanWizardScanPage::show(std::unique_ptr<LSIPResult> result)
{
    const auto found = rows_.find(result->ip);
    ScanItem* row = found != rows_.end() ? found->second : nullptr;
    if (!result->alive) {
        if (row != nullptr)
            forget(row);
        return false;
    }
    if (row == nullptr)
        row = addRow(QString::fromStdString(result->ip));
    lstScan->setCurrentItem(row);
    const char* method = result->method == LSIPResult::Icmp  ? "ICMP-ping"
                         : result->method == LSIPResult::Arp ? "ARP-ping"
                                                             : "No ping";
    row->setText(ScanPingType, method);
    row->setText(ScanHostName, QString::fromStdString(result->hostName));
    row->setText(ScanMac, QString::fromStdString(result->mac));
    row->setText(ScanInfo, QString::fromStdString(result->info));
    const bool first = row->result == nullptr;
    row->result = std::move(result);
    return first;
}

std::vector<const LSIPResult*> ScanWizardScanPage::answers() const
{
    std::vector<const LSIPResult*> answers;
    for (int i = 0; i < lstScan->topLevelItemCount(); ++i) {
        const auto* row = static_cast<const ScanItem*>(lstScan->topLevelItem(i));
        if (row->result != nullptr && row->result->alive)
            answers.push_back(row->result.get());
    }
    return answers;
}

void ScanWizardScanPage::forgetResults()
{
    for (int i = 0; i < lstScan->topLevelItemCount(); ++i)
        static_cast<ScanItem*>(lstScan->topLevelItem(i))->result.reset();
}

void ScanWizardScanPage::clear()
{
    rows_.clear();
    lstScan->clear();
}
