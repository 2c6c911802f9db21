// The monitor property dialog: kind, interval, parameters and actions of a monitor.
// Works on the live monitor: newMonitor makes one for the caller, editMonitor
// shows one of the tree. Apply writes name, description, kind, interval,
// time-out and the kind's parameters in one step under the monitor's lock,
// so no check sees half an edit. Each kind's parameters are a table of rows
// (control, key, encoding) that loading and Apply walk in order.
// The actions page changes the monitor's actions at once, whatever Apply or
// Cancel do later.
// Created once by the program entry and reused; translated under
// "MonitorPropWindow" for as long as it lives. GUI thread.
#pragma once

#include "forms/DialogRows.h"
#include "forms/MonitorPropLists.h"
#include "model/LNActionSource.h"
#include "views/LanguageForm.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LCLanguage;
class ListReader;
class LNAction;
class LNDevice;
class LNMonitor;
struct LNMonitorEdit;
class MainWindowDialogs;
class UserPrompts;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class QTimer;
class QTreeWidgetItem;

class TFrmMonitorProp final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "MonitorPropWindow";
    static constexpr int kKindRows = 22;
    static constexpr int kFirstKindPage = 3;
    // The kind list's family rows, between the kinds (LNMonitorKind) of
    // each family: no kind of their own, an empty page.
    enum FamilyRow : int { InternetRow = 0, WindowsRow = 9, FileRow = 14 };

    // `language` null: the process's language manager.
    explicit TFrmMonitorProp(QWidget* parent = nullptr, LCLanguage* language = nullptr);
    ~TFrmMonitorProp() override;

    // A new monitor of `device` (kind -1 until the first Apply); it belongs
    // to the caller, who inserts it after OK or deletes it.
    std::unique_ptr<LNMonitor> newMonitor(LNDevice* device);
    void editMonitor(LNMonitor* monitor);
    bool isApplied() const { return wasApplied_; }
    bool checkOnCreation() const;

    // Checks the input and writes the monitor; false (after saying why) when
    // the input is refused, and then nothing is written.
    bool apply();
    // The kind's parameters as its page shows them, in the order Apply
    // writes them; none for a monitor without a kind row.
    std::vector<std::pair<std::string, std::string>> shownParams() const;
    // The slider positions' values in seconds.
    int intervalSeconds() const { return intervalSeconds_; }
    int timeoutSeconds() const { return timeoutSeconds_; }
    void setIntervalSeconds(int seconds);
    void setTimeoutSeconds(int seconds);
    // The TCP port text Apply writes; empty for none.
    std::string tcpPortFromControls() const;
    void selectTcpPort(const std::string& stored);
    // The page shown: 0 common, 1 actions, 2 authorization, 3 + row the kind's.
    int currentPage() const;
    // A row picked by the user (as the kind list's own change does).
    void pickKindRow(int row);

    // Messages go through here (a box by default) so tests can read them:
    // a language key, or the text of a check's rule.
    void setMessageSink(std::function<void(const std::string& key)> sink) { messageSink_ = std::move(sink); }
    // The action dialog the actions page opens; without one, adding and
    // editing end as Cancel.
    void setDialogs(MainWindowDialogs* dialogs) { dialogs_ = dialogs; }
    // The question before an action is removed and the reason a remote list
    // is missing; null: Qt's boxes.
    void setPrompts(UserPrompts* prompts) { prompts_ = prompts; }

    // Actions page: one row per action of the monitor, in id order.
    void fillActionList();
    // The colours an action fires on, in words ("red black"), or "never".
    std::string actionConditionText(const LNAction* action) const;
    // The action of the selected row; null without one.
    LNAction* selectedAction() const;

    // The refresh buttons: the device's services, the event sources of the
    // chosen log, and its shares into the file boxes of the kind shown.
    void refreshServices();
    void refreshEventSources();
    void refreshShares();
    // The browse buttons of the file kinds: a file (or folder) of this
    // computer into `box`.
    void browseLocal(QComboBox* box, bool folder);
    // The credentials test on the authorization page.
    void checkCredentials();
    // A pattern-menu item clicked: its caption's insertion at the cursor.
    void insertPattern(const std::string& caption);

    QToolButton* tiCommon = nullptr;
    QToolButton* tiProbe = nullptr;
    QToolButton* tiActions = nullptr;
    QToolButton* tiAuth = nullptr;
    QStackedWidget* pgcMonitor = nullptr;
    QLineEdit* edtMonitorName = nullptr;
    QLineEdit* edtDescription = nullptr;
    QComboBox* cboProbeType = nullptr;
    QSlider* sldInterval = nullptr;
    QLabel* lblInterval = nullptr;
    QLabel* lblTimeoutName = nullptr;
    QSlider* sldTimeout = nullptr;
    QLabel* lblTimeout = nullptr;
    QWidget* timeoutLine = nullptr;  // the slider and its value beside lblTimeoutName
    QCheckBox* chbCheckOnCreation = nullptr;
    QLineEdit* edtAuthUser = nullptr;
    QLineEdit* edtAuthPassword = nullptr;
    QLabel* lblAuthCorrectness = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnHelp = nullptr;
    QTreeWidget* lstActions = nullptr;
    QToolButton* tiActionAdd = nullptr;
    QToolButton* tiActionEdit = nullptr;
    QToolButton* tiActionDelete = nullptr;
    QToolButton* tiActionTest = nullptr;
    QLabel* lblActionTest = nullptr;  // the last Test's outcome
    QToolButton* tiAuthCheck = nullptr;
    QToolButton* tlbFRRegular = nullptr;

    // Finds a page control by its object name (tests and the kind tables).
    template <class T>
    T* control(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }

signals:
    // Apply (or OK) wrote the monitor; the dialog may stay open.
    void monitorApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildCommon(QWidget* page);
    void buildActions(QWidget* page);
    void buildAuth(QWidget* page);
    void setActionRowTexts(QTreeWidgetItem* row, const LNAction* action);
    void actionSelectionChanged();
    void addAction();
    void editAction();
    void removeAction();
    void testAction();
    // False, after refusing on the field, when a field Test reads holds
    // what OK would refuse.
    bool testableFields();
    // The monitor's data a Test runs with: the name and description the
    // dialog shows, and a colour the action fires on when the monitor has none.
    LNActionSource testSource(const LNAction* action) const;
    // The tested action's run ended: its result, or why it failed, shown.
    void showActionTestEnd();
    void clearActionTest();
    void actionRowChanged(QTreeWidgetItem* row);
    void showAuthText(const std::string& text, int red, int green, int blue);
    void showHelp();
    void buildKindPages();
    void kindChanged(int row);
    void showPage(int page);
    void enableApply();
    void okClicked();
    void loadKind(int row);
    void message(const std::string& key);
    // A message by its text; `sinkText` is what the test sink receives.
    void say(const std::string& sinkText, const std::string& text);
    // The page that holds `field` shown, the focus in it, its text selected.
    void showField(QWidget* field);
    // A refused Apply: the message (by language key, or the check's own
    // text), then the field at fault shown. Both return false.
    bool refuse(const char* key, QWidget* field);
    bool refuseText(const std::string& text, QWidget* field);
    // The field that writes a kind's parameter; the kind's page without one.
    QWidget* fieldOfParam(int row, const std::string& key) const;
    // What Apply would write, read from the pages into `edit` (its
    // parameters and kind) after every rule of the fields and the checks;
    // false after refusing on the field at fault. Writes nothing.
    bool takeInput(LNMonitorEdit& edit);
    // The checks' rules over what Apply would write; false after refusing.
    bool passesChecksRules(int row, const std::vector<std::pair<std::string, std::string>>& written);
    // True when the list has items; else false, and when the computer could
    // not be asked the reason is shown and written to the maintain log.
    bool listed(const char* what, const MonitorPropLists::Listing& listing);
    // Reads a list on a worker; `done` gets it on the GUI thread unless the
    // dialog was closed meanwhile.
    void readList(std::function<MonitorPropLists::Listing()> work,
                  std::function<void(const MonitorPropLists::Listing&)> done);
    QList<QToolButton*> refreshButtons() const;
    // The share refresh buttons stand aside while every name box of their
    // page holds a local path: there is nothing to list for it.
    void updateShareRefresh();
    // A path of this computer, which no share lists: it begins with "/".
    static bool isLocalPath(const QString& text);
    bool kindHasRow(int kind) const;
    // The kind list's family rows: a heading each, no kind of their own.
    static bool isFamilyRow(int row);
    // The Windows and file kinds check with the authorization page's credentials.
    static bool usesCredentials(int row);
    // The name boxes of each file kind.
    static const std::map<int, std::vector<const char*>>& fileBoxes();
    // A box's list replaced, what it shows kept: typed names outlive a refresh.
    static void setItemsKeepingText(QComboBox* box, const std::vector<std::string>& items);

    LanguageForm languageForm_;
    LCLanguage* language_;
    LNMonitor* editedMonitor_ = nullptr;
    bool wasApplied_ = false;
    bool kindListEntered_ = false;
    bool loading_ = false;
    bool kindless_ = false;  // the monitor's kind has no row
    int kindRow_ = 0;        // the kind-list row the last kind change settled on
    int intervalSeconds_ = 60;
    int timeoutSeconds_ = 1;
    // The monitor's stored interval and timeout texts the number rule does
    // not read: shown beside their sliders as they stand, refused by OK
    // until the slider is moved.
    // What each parameter row of the loaded kind (`loadedKind_`) gave
    // right after the load, or the last Apply, for the keys the monitor
    // stores: a row that still gives it is left out of what Apply writes,
    // so the stored text stays as it stands (a value the page cannot show,
    // a word of no item) until the user changes the row.
    int loadedKind_ = -1;
    std::map<std::string, std::string> loadedShown_;
    void rememberShown(int row);
    std::optional<std::string> unreadInterval_;
    std::optional<std::string> unreadTimeout_;
    void showUnreadTimings();
    std::vector<ParamRows> kindRows_;  // by kind-list row
    std::function<void(const std::string&)> messageSink_;
    MainWindowDialogs* dialogs_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    ListReader* lists_ = nullptr;  // made at the first list read
    bool listing_ = false;         // a list is being read: every refresh button waits
    bool fillingActions_ = false;
    QTimer* actionTestPoll_ = nullptr;  // waits for the tested action's run
    int testedAction_ = -1;             // its id
};
