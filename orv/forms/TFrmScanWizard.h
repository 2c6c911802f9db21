// The discovery wizard: page 1 defines address ranges and scan settings,
// page 2 runs the scan on a worker pool and lists the answering addresses,
// page 3 turns them into devices and adds the checked new ones, each with
// an ICMP monitor, to a group under the network root. Each page is a widget
// of its own (ScanWizardPages.h); the wizard moves between them, runs the
// scan and owns the header and the buttons.
// The main window makes a fresh wizard for every use, translates it under
// "ScanWizardWindow", sets the tree facade, shows it modally (Accepted after
// Finish) and deletes it; one more instance is made at start-up and never
// shown. GUI thread; the pool's workers reach it only by posted events.
// Owns the range rows' ranges, the scan's pool and input, the results and
// the new devices until they are inserted.
#pragma once

#include "forms/ScanWizardPages.h"
#include "views/LanguageForm.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IpAddressEdit;
class LCLanguage;
class LCOptions;
class LNTreeInterface;
class LSAddressProbes;
struct LSInputData;
struct LSIPResult;
class LSScanSink;
class LSThreadPool;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QShowEvent;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFrmAddRange;
class UserPrompts;

class TFrmScanWizard final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "ScanWizardWindow";

    // `language` and `options` null: the process's.
    explicit TFrmScanWizard(QWidget* parent = nullptr, LCLanguage* language = nullptr, LCOptions* options = nullptr);
    // Stops and deletes a running scan's pool before anything else goes.
    ~TFrmScanWizard() override;

    // Set by the caller before showing; not owned.
    void setTreeInterface(LNTreeInterface* treeInterface) { treeInterface_ = treeInterface; }
    LNTreeInterface* treeInterface() const { return treeInterface_; }
    // Test seams, all not owned. Prompts null: the standard ones. Range
    // dialog null: one of the wizard's own. Probes null: the network's.
    void setPrompts(UserPrompts* prompts) { prompts_ = prompts; }
    void setRangeDialog(TFrmAddRange* dialog) { rangeDialog_ = dialog; }
    void setProbes(LSAddressProbes* probes) { probes_ = probes; }

    // For LCLanguage::translateWindow under kWindowKey.
    LanguageForm& languageForm() { return languageForm_; }

    bool scanning() const { return scanning_; }
    LSThreadPool* scanPool() const { return scanPool_.get(); }

    // Header, pages and wizard buttons.
    QLabel* lblHeader = nullptr;
    QStackedWidget* pages = nullptr;
    QWidget* page1_Start = nullptr;
    QWidget* page2_Scan = nullptr;
    QWidget* page3_Results = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnFinish = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
    // The controls tests and the controller reach; the rest are the pages'.
    // Page 1.
    QTreeWidget* lstRanges = nullptr;
    QRadioButton* rdbARPPing = nullptr;
    QCheckBox* chkPing = nullptr;
    QCheckBox* chkResolveNames = nullptr;
    // Page 2.
    QLabel* lblStatus = nullptr;
    QTreeWidget* lstScan = nullptr;
    // Page 3.
    QLineEdit* edtGroupName = nullptr;
    QTreeWidget* lstDevices = nullptr;
    QCheckBox* chkSelectAllDevices = nullptr;
    QWidget* grpDeviceParams = nullptr;
    QLineEdit* edtDeviceName = nullptr;

    // Columns of lstScan and lstDevices.
    using ScanColumn = ScanWizardScanPage::ScanColumn;
    static constexpr ScanColumn ScanHidden = ScanWizardScanPage::ScanHidden;
    static constexpr ScanColumn ScanAddress = ScanWizardScanPage::ScanAddress;
    static constexpr ScanColumn ScanPingType = ScanWizardScanPage::ScanPingType;
    static constexpr ScanColumn ScanHostName = ScanWizardScanPage::ScanHostName;
    static constexpr ScanColumn ScanMac = ScanWizardScanPage::ScanMac;
    static constexpr ScanColumn ScanInfo = ScanWizardScanPage::ScanInfo;
    using DeviceColumn = ScanWizardResultsPage::DeviceColumn;
    static constexpr DeviceColumn DeviceCheck = ScanWizardResultsPage::DeviceCheck;
    static constexpr DeviceColumn DeviceAddress = ScanWizardResultsPage::DeviceAddress;
    static constexpr DeviceColumn DeviceHostName = ScanWizardResultsPage::DeviceHostName;
    static constexpr DeviceColumn DeviceExists = ScanWizardResultsPage::DeviceExists;

    // Adds a range as the range dialog's OK does, after its checks; false
    // (after the error box) when it is refused.
    bool addRange(const std::string& start, const std::string& end);
    void tiRangeAddClick();
    void tiRangeRemoveClick();
    void tiRangeClearClick();
    void page1_StartNextButtonClick();
    void page2_ScanNextButtonClick();
    void page2_ScanBackButtonClick();
    void page3_ResultsBackButtonClick();
    void page3_ResultsFinishButtonClick();
    // Esc, the close box and Cancel; nothing while a scan runs.
    void reject() override;
    // Sorts a list by one of its columns: the address column as numbers.
    static void sortByColumn(QTreeWidget* list, int column);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The first showing says which stored ranges were left out.
    void showEvent(QShowEvent* event) override;

private:
    void publishControls();
    void createButtons();
    void applyButtonCaptions();
    void showPage(QWidget* page);

    // The range dialog the wizard uses; made when `make` and there is none.
    TFrmAddRange* rangeDialog(bool make);
    void saveScanSettings();
    void updateStartButtons();
    // The one check of every field under `page` (fieldFault); false after
    // refusing on the field at fault.
    bool fieldsTaken(QWidget* page);

    void onScanProgress(const std::string& text, long value);
    void onScanResult(std::unique_ptr<LSIPResult> result);
    // The scan ended, finished (the bar full) or stopped (the bar where the
    // scan got to): buttons as page 2 after a scan.
    void scanEnded(bool finished);
    // Lets the scan go; a pool whose workers still end (a name lookup
    // runs to its end after a stop) waits among the retired ones, so the
    // window never waits for it.
    void releaseScan();
    void reapRetired();
    void tellLeftOutRanges();

    void message(int icon, const char* key);
    void setStatus(const char* key, const std::string& tail = std::string());
    std::string text(const char* key) const;
    void showHelp(const char* anchor) const;
    // The help's section of the step shown.
    const char* helpAnchor() const;
    // The help open on the wizard's page shows the section of the step shown.
    void helpFollowsPage() const;

    LanguageForm languageForm_;
    LCLanguage* language_;
    LCOptions* options_ = nullptr;
    LNTreeInterface* treeInterface_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    TFrmAddRange* rangeDialog_ = nullptr;
    TFrmAddRange* ownRangeDialog_ = nullptr;
    LSAddressProbes* probes_ = nullptr;

    std::unique_ptr<LSInputData> inputData_;
    std::unique_ptr<LSScanSink> scanSink_;
    std::unique_ptr<LSThreadPool> scanPool_;  // after inputData_ and scanSink_: goes first
    // Stopped or finished scans whose workers have not all ended yet.
    struct RetiredScan
    {
        std::unique_ptr<LSInputData> input;
        std::unique_ptr<LSScanSink> sink;
        std::unique_ptr<LSThreadPool> pool;  // last: goes first
    };
    std::vector<RetiredScan> retired_;
    QTimer* reaper_ = nullptr;
    bool toldLeftOut_ = false;
    int scanNumber_ = 0;                      // of the scan whose reports count
    bool scanning_ = false;
    long scanTotal_ = 0;                      // addresses of the scan
    long finalResults_ = 0;                   // final results received
    long answered_ = 0;                       // answering addresses received
    ScanWizardRangesPage* ranges_ = nullptr;
    ScanWizardScanPage* scan_ = nullptr;
    ScanWizardResultsPage* results_ = nullptr;
};
