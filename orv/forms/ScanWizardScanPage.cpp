#include "forms/ScanWizardPages.h"

#include "discovery/LSIPRange.h"
#include "discovery/LSIPResult.h"
#include "forms/DialogParts.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    // information takes the rest.
    lstScan->header()->setStretchLastSection(true);
    for (int column : {ScanAddress, ScanPingType, ScanHostName, ScanMac})
        lstScan->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    layout->addWidget(lblStatus);
    layout->addWidget(prbScan);
    layout->addWidget(lstScan, 1);
    connect(lstScan->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { lstScan->sortItems(c, Qt::AscendingOrder); });
}

void ScanWizardScanPage::start(const std::set<std::uint32_t>& addresses, long total)
{
    prbScan->setRange(0, static_cast<int>(total));
    prbScan->setValue(0);
    lstScan->clear();
    QList<QTreeWidgetItem*> rows;
    for (std::uint32_t a : addresses)
        rows.append(new ScanItem(QString::fromStdString(LSAddress::text(a))));
    lstScan->addTopLevelItems(rows);
}

void ScanWizardScanPage::step()
{
    prbScan->setValue(prbScan->value() + 1);
}

void ScanWizardScanPage::finish()
{
    prbScan->setValue(prbScan->maximum());
}

void ScanWizardScanPage::dropUnanswered()
{
    for (int i = lstScan->topLevelItemCount() - 1; i >= 0; --i)
        if (static_cast<ScanItem*>(lstScan->topLevelItem(i))->result == nullptr)
            delete lstScan->topLevelItem(i);
}

bool ScanWizardScanPage::show(std::unique_ptr<LSIPResult> result)
{
    const QString address = QString::fromStdString(result->ip);
    ScanItem* row = nullptr;
    for (int i = 0; i < lstScan->topLevelItemCount() && row == nullptr; ++i)
        if (lstScan->topLevelItem(i)->text(ScanAddress) == address)
            row = static_cast<ScanItem*>(lstScan->topLevelItem(i));
    if (row == nullptr)
        return false;
    lstScan->setCurrentItem(row);
    if (!result->alive) {
        delete row;
        return false;
    }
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
    lstScan->clear();
}
