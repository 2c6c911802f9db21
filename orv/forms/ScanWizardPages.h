// The three pages of the discovery wizard, each a widget with its own
// controls and rows: the ranges and scan settings, the running scan and its
// answering addresses, and the devices made from them. The wizard
// (TFrmScanWizard) owns them, moves between them and runs the scan; the
// pages ask it nothing and tell it of changes by signals. Object names
// stay those the language files translate. GUI thread.
#pragma once

#include "forms/DialogRows.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class LCOptions;
class LNTreeInterface;
struct LSInputData;
struct LSIPResult;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Page 1: the address ranges (each row owns its range) and how to scan.
class ScanWizardRangesPage final : public QWidget
{
    Q_OBJECT
public:
    explicit ScanWizardRangesPage(QWidget* parent);

    // The settings and ranges of the last use. Each stored range passes
    // addRange's checks in its turn, as if typed; those refused are left
    // out and listed in leftOut().
    void load(const LCOptions& options);
    struct LeftOut
    {
        std::string start;
        std::string end;
        const char* refusal;  // the language key, as addRange gives it
    };
    const std::vector<LeftOut>& leftOut() const { return leftOut_; }
    // Stored ranges past those read, all left out as too many.
    int unreadLeftOut() const { return unreadLeftOut_; }
    // The file's count of ranges when it reads as no number (no range is
    // read then); empty when it reads.
    const std::string& unreadCount() const { return unreadCount_; }
    void save(LCOptions& options) const;

    // Adds a range after its checks; the language key of the refusal (an
    // address that is none, a reversed range, too many ranges, an overlap,
    // too many addresses), or null when it was added.
    const char* addRange(const std::string& start, const std::string& end);
    void removeCurrent();
    void clear();
    bool anyChecked() const;
    // The scan's input: the checked rows' ranges (owned by the rows) and the
    // settings.
    std::unique_ptr<LSInputData> inputData() const;

    QTreeWidget* lstRanges = nullptr;
    QToolButton* tiRangeAdd = nullptr;
    QToolButton* tiRangeRemove = nullptr;
    QToolButton* tiRangeClear = nullptr;
    QRadioButton* rdbICMPPing = nullptr;
    QRadioButton* rdbARPPing = nullptr;
    QCheckBox* chkPing = nullptr;
    QSpinBox* edtRetryCount = nullptr;
    QSpinBox* edtTimeout = nullptr;
    QCheckBox* chkResolveNames = nullptr;
    QCheckBox* chkScanNewOnly = nullptr;

signals:
    // The ranges or their ticks changed.
    void rangesChanged();

private:
    class RangeItem;
    // The settings stored as they are shown (control, option key, encoding).
    DialogRows settingRows() const;
    void updateTools();
    long rangeTotal(std::uint32_t start, std::uint32_t end) const;

    std::vector<LeftOut> leftOut_;
    int unreadLeftOut_ = 0;
    std::string unreadCount_;
};

// Page 2: the scan's progress and one row per address, which keeps the
// address's latest result once it answered.
class ScanWizardScanPage final : public QWidget
{
    Q_OBJECT
public:
    // Columns of lstScan: a hidden first one, then the result's texts.
    enum ScanColumn { ScanHidden = 0, ScanAddress, ScanPingType, ScanHostName, ScanMac, ScanInfo };

    explicit ScanWizardScanPage(QWidget* parent);

    // A scan of `total` addresses starts: the list empty, the bar at 0.
    // Rows come with the answers, so a scan of thousands of addresses
    // lays out only those that answer.
    void start(long total);
    // One more address checked.
    void step();
    // The scan went through every address: the bar full.
    void finish();
    // The scan was stopped: the bar stays where the scan got to, the rows
    // of addresses without an answer go, and a row whose name was still
    // being looked up shows its address as its host name (as for an
    // address without a name) and `cutShort` as its information.
    void stop(const QString& cutShort);
    // A result of an address: a live one gets its row (in address order,
    // unless the list is sorted by another column) or shows on it; a dead
    // one's row goes. True when the address answered for the first time.
    bool show(std::unique_ptr<LSIPResult> result);
    // The answering addresses' latest results, in row order.
    std::vector<const LSIPResult*> answers() const;
    // Forgets the results, keeping the rows.
    void forgetResults();
    void clear();

    QLabel* lblStatus = nullptr;
    QProgressBar* prbScan = nullptr;
    QTreeWidget* lstScan = nullptr;

private:
    class ScanItem;
    ScanItem* addRow(const QString& address);
    void forget(QTreeWidgetItem* row);

    // The rows by address: a result finds its row without a walk.
    std::unordered_map<std::string, ScanItem*> rows_;
};

// Page 3: a row per answering address, a new device or a project's, with
// the parameter box of the selected row; the checked rows go into the
// project at Finish.
class ScanWizardResultsPage final : public QWidget
{
    Q_OBJECT
public:
    // Columns of lstDevices.
    enum DeviceColumn { DeviceCheck = 0, DeviceAddress, DeviceHostName, DeviceExists };

    explicit ScanWizardResultsPage(QWidget* parent);
    ~ScanWizardResultsPage() override;

    // Rows for the answers; `newOnly`: the scan skipped known addresses, so
    // no project device is updated.
    void fill(const std::vector<const LSIPResult*>& answers, LNTreeInterface* tree, bool newOnly);
    // The parameter box's values into the selected row.
    void writeBack();
    // Adds the checked new devices, each with an ICMP monitor, and applies
    // the edits of the checked project devices. The language key of the
    // refusal (nothing added then), kTooDeep, or null.
    const char* addToProject(LNTreeInterface* tree);
    // The refusal of a group on the nesting limit's last level: its devices
    // would stand beyond it. Said in the limit's words, not the language's.
    static constexpr const char* kTooDeep = "TooDeep";
    // The refusal of a name (the group's or a checked device's) that names
    // nothing or takes more than one line: refusalText() says why.
    static constexpr const char* kBadName = "BadName";
    const std::string& refusalText() const { return refusalText_; }
    // The new devices are deleted, the rows stay.
    void deleteNewDevices();
    void clear();

    QLineEdit* edtToGroup = nullptr;
    QLineEdit* edtGroupName = nullptr;
    QTreeWidget* lstDevices = nullptr;
    QCheckBox* chkSelectAllDevices = nullptr;
    QWidget* grpDeviceParams = nullptr;
    QComboBox* cboDeviceType = nullptr;
    QLineEdit* edtDeviceName = nullptr;
    QLineEdit* edtHostName = nullptr;
    QLineEdit* edtMACAddress = nullptr;
    QLineEdit* edtDescription = nullptr;
    QCheckBox* chkPrevDevUpdate = nullptr;
    // Says that the new devices' monitors are added stopped.
    QLabel* lblMonitorsStopped = nullptr;

signals:
    void groupNameChanged(bool empty);

private:
    class DeviceItem;
    void select(QTreeWidgetItem* item);
    void showParameters(DeviceItem* row);
    void updateParameterBox();
    void selectAll();

    std::string refusalText_;
    DeviceItem* selected_ = nullptr;
};
