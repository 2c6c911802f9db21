// The main window and the spine of the running program: it starts and stops
// the engine, owns the tree facade, the project, both presenters and the
// command layer, takes the engine's messages, keeps the colour counters and
// the monitor log's records, applies and saves its options, owns the tray
// icon, and carries the commands of its menus, pop-ups and toolbars and the
// log views; one class in several files, one per concern (TFrmMainORV.cpp,
// MainWindow*.cpp). Made first of all windows by the program entry and closed for
// good once (the close path also answers the local socket and SIGTERM).
// GUI thread only.
#pragma once

#include "forms/IcmpModule.h"
#include "forms/OrvDialogs.h"
#include "views/LanguageForm.h"
#include "model/LEMessageSink.h"
#include "views/MonitorListModel.h"
#include "views/QtTextMeasurer.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ActivityPage;
class AlertPresenter;
class DesktopNotifier;
class ElidedLabel;
class EngineMessageSink;
class LCActionLog;
class LCLanguage;
class LCMonitorLog;
class LCOptions;
class LNMapPresenter;
class LNMonitor;
class LNTreeInterface;
class LNTreeOperations;
class LNTreePresenter;
class LNElement;
class LNElementDialogs;
class LogListFeed;
class MapCanvas;
class MonitorPanel;
class MainWindowChannel;
class MainWindowDialogs;
class OrvDialogs;
class ProjectUserDialogs;
class TrayAnimation;
class UserPrompts;
class LCMonitorRecord;
class LCActionRecord;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeView;
class QTreeWidget;
class QplAoProxy;
class QplProject;
class QToolButton;
class TFrmUpdate;

// What the main window works with; null members take the process's
// objects. Tests pass their own options over a temporary program folder.
struct TFrmMainORVServices
{
    LCOptions* options = nullptr;
    LCLanguage* language = nullptr;
    LCMonitorLog* monitorLog = nullptr;
    LCActionLog* actionLog = nullptr;
    // The local socket; none: no requests from outside.
    MainWindowChannel* channel = nullptr;
    // The ICMP library's file name (IcmpModule::kFileName when empty).
    std::string icmpLibrary;
    // Where a service's start-up notices go; empty: the systemd journal.
    std::function<void(const std::string&)> journal;
    // Message boxes and file choosers; null: Qt's own.
    UserPrompts* prompts = nullptr;
    // The dialogs; null: the program's dialog windows.
    LNElementDialogs* elementDialogs = nullptr;
    MainWindowDialogs* dialogs = nullptr;
    // Whether the desktop shows tray icons; null: Qt's answer
    // (QSystemTrayIcon::isSystemTrayAvailable).
    std::function<bool()> trayAvailable;
    // Whether a stop is waiting (SIGTERM); asked during a project's load,
    // which it ends, as a "close" waiting on the channel does. Null: never.
    std::function<bool()> stopRequested;
};

class TFrmMainORV final : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char* kWindowKey = "MainWindow";

    using Services = TFrmMainORVServices;

    // How a close request ends: hidden to the tray and still running, kept
    // open (the user cancelled), or closed for good.
    enum class CloseAction { None, Hide, Free };

    explicit TFrmMainORV(const Services& services = Services(), QWidget* parent = nullptr);
    // A window never closed for good is closed here without questions.
    ~TFrmMainORV() override;

    // Shows the window in the state the options chose (normal, maximised,
    // minimised, or only the tray icon).
    void showAtStart();

    // The language manager's callbacks after a load.
    void refreshMonitorCounts();
    void rebuildMonitorColumns();
    void fillLanguageMenu();
    void applyOptions(bool startUp);
    void saveOptions();
    void monitorLogPath();
    void setAutoStart(bool on);
    void loadImageLists();
    void restartEngine();

    // Requests from outside: a close as the service program sends it (for
    // good when running as a service), a termination signal (always for
    // good), and a second start's wish to see the window.
    void closeRequest();
    void terminationRequest();
    void showRequest();
    // The Exit command (menu and tray).
    void miFileExitClick();

    // The menu and toolbar states (MainWindowStates.cpp).
    void updateViewMenus();
    // Null: the group the map shows.
    void updateElementMenus(LNElement* element);
    void updateMapMenus();
    static bool canCheckMonitor(const LNMonitor* monitor);
    static bool canPauseMonitor(const LNMonitor* monitor);
    static bool canStopMonitor(const LNMonitor* monitor);
    // The commands on the selected monitors (menus, pop-up, panel buttons)
    // by the selection and the run state of each selected monitor now.
    void updateMonitorCommands();

    // Log views (MainWindowLogs.cpp).
    void refreshMonitorLogView();
    void refreshActionLogView();
    void refreshThisMonitorLogView(int monitorId);
    void clearThisMonitorLogView();
    void tmrLoggingTimer();
    // The window unseen or seen: its log lists wait for it or take what
    // waited, and the engine's messages come paced or at once.
    void setUnseen(bool unseen);

    // The update check's outcome (0 failed, 1 nothing newer, 2 newer found,
    // 3 downloaded, 4 running) as the update window passes it on.
    void onUpdateResult(int status, bool quiet);

    // The update window the checks, the balloon and the install go through
    // (MainWindowUpdate.cpp); none: no update check.
    void setUpdateWindow(TFrmUpdate* window);
    // The program's dialog windows behind the window's own dialogs (used
    // where the services brought none); the options dialog's Apply then
    // reaches applyOptions.
    void setDialogWindows(const OrvDialogs::Windows& windows);
    void miHelpCheckClick();
    void tmrUpdateTimer();
    void trayIconBalloonClick();

    // The list row's rich hint; empty for no row or no monitor
    // (MainWindowPanel.cpp).
    QString monitorHint(int row) const;
    void refreshMonitorPanel();

    // The activity page's clicks (MainWindowActivity.cpp).
    void imgALDiagramMouseUp(int x, int y);
    void tiALClearDiagramClick();
    void tmrEyeWinkTimer();
    // The eye's picture now: 0 open, 1 half closed, 2 closed.
    int eyeImageIndex() const { return eyeIndex_; }
    // The companion programs; true when it was started.
    bool startQuillmark(QWidget* owner);
    bool startPlanwright();

    // For tests and the update window.
    // The tree presenter's colour counters (0 once the model is released).
    int monitorsGreen() const;
    int monitorsRed() const;
    int monitorsBlack() const;
    void resetColorCounters();
    int engineGeneration() const { return engineGeneration_; }
    bool closedForGood() const { return closed_; }
    bool firstShowDone() const { return !firstShow_; }
    int trayTag() const { return trayTag_; }
    void setTrayTag(int tag) { trayTag_ = tag; }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    TrayAnimation* trayAnimation() const { return trayAnimation_; }
    LNTreeInterface* treeInterface() const { return treeInterface_.get(); }
    LNTreePresenter* treePresenter() const { return treePresenter_.get(); }
    LNMapPresenter* mapPresenter() const { return mapPresenter_.get(); }
    QplProject* project() const { return project_.get(); }
    QplAoProxy* engineProxy() const { return engineProxy_.get(); }
    AlertPresenter* alerts() const { return alerts_; }
    QString caption() const;
    // The start state applyOptions chose: "minimized", "maximized" or "normal";
    // hiddenToTrayAtStart tells the minimised start that leaves only the icon.
    const std::string& startState() const { return startState_; }
    bool hiddenToTrayAtStart() const { return startHidden_; }

signals:
    // The window has closed for good: the program's loop may end.
    void finished();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The log lists' column fitting and the monitor list's clicks.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Creation steps, in the order the constructor runs them (after
    // createCommandActions and createCommandMenus of MainWindowMenus.cpp).
    void createControls();
    void createStatusBar();
    void createTrayIcon();
    void createTimers();
    void openMaintainLog();
    // A program folder that cannot be written loses options and logs: said
    // once at start, on standard error and in the status bar, and under the
    // service in the journal.
    void reportUnwritableFolder();
    // A file of the program folder the program cannot use as it should
    // ("config.ini" unreadable, or not saved): on standard error, in the
    // status bar, and under the service in the journal (the maintain log
    // has it from the options already).
    void reportFileNotice(const std::string& notice);
    void startEngine();
    void createModel();
    void setCaption();
    // The first showing's work, once.
    void formShow();

    // Closing for good, step by step; None when the user kept the window
    // (MainWindowClose.cpp).
    CloseAction formClose();
    // A close asked for while dialogs run their own loops (a termination
    // signal or "close" arriving then) would free the engine and the model
    // under the handlers that opened them: the dialogs are cancelled, and
    // the close is asked for again once their loops have returned. False
    // when no dialog is open.
    bool closeAfterDialogs();
    void closeOnceAt(int loopLevel, int polls);
    // Notes the event loop level from which the first of the open modal
    // dialogs was shown: the level the handlers that open them run at.
    void watchDialogLoops();
    // Stops the engine without waiting for a check that cannot stop (the
    // engine leaves it behind). `waitForThreads`: for good, at the close:
    // every monitor is taken out first and the program's other threads are
    // waited for, for a few seconds at most.
    void stopEngine(bool waitForThreads);
    void releaseModel();

    // Engine messages (MainWindowMessages.cpp).
    // A delivery of the engine's messages, in order (EngineMessageBatch).
    void dispatchEngineMessages(const std::vector<LEMessage>& slice, int generation);
    void dispatchEngineMessage(const LEMessage& message, int generation);
    void onMonitorResult(const LEMessage& message);
    void addMonitorRecord(LNMonitor* monitor, const LEMessage& result);
    void showMonitorCounts();
    // What the messages changed reaches the screen once per pass of the
    // event loop, however many messages the pass handled.
    void queueViewRepaint();
    void repaintViews();

    // Menus, pop-ups and toolbars (MainWindowMenus.cpp).
    void createCommandActions();
    void createCommandMenus();
    QWidget* createTreeToolbar(QWidget* parent);
    QWidget* createLogSelector(QWidget* parent);
    // The menus' and toolbars' pictures from the image lists.
    void applyMenuImages();
    void connectCommands();
    // Delete, the properties keys and the map's Back, each bound to the view
    // whose items it triggers.
    void bindViewKeys();

    // File, view, tree and help commands (MainWindowCommands.cpp).
    void miFileNewClick();
    void miFileOpenClick();
    void miFileSaveClick();
    void miFileSaveAsClick();
    void miFileOptionsClick();
    void miViewTreeClick();
    void miViewMapClick();
    void miGroupAddClick();
    void miGroupRemoveClick();
    void miGroupPropClick();
    void miDeviceAddClick();
    void miDeviceRemoveClick();
    void miDevicePropClick();
    void pmiTrayOtherPCClick();
    void miToolsScanWizardClick();
    void miHelpContentsClick();
    void miHelpVisitClick();
    void miHelpAboutClick();
    void setCaptionMode(QAction* item, int mode);
    void tiTreeFindClick();
    void sortTree(bool zToA);
    void tiTreeRefreshClick();
    void trvNetDblClick();
    // Both the selected tree node's element; none, null.
    LNElement* selectedTreeElement() const;
    // The element the group and device commands work on: the map's in the
    // map view, the tree's otherwise.
    LNElement* commandElement() const;
    void projectReplaced();
    void showDeviceCount();
    // Writes what the logs hold pending to their files; the views keep it.
    void writeLogs(bool actionLogToo);
    void writeAndClearLogs(bool actionLogToo);
    // The "save the project?" question of File New and File Open: false
    // when the user cancelled (or a save failed).
    bool askSaveProject();

    // Monitor list commands and events (MainWindowMonitors.cpp).
    // Every selected row, in list order.
    std::vector<int> selectedRows() const;
    LNMonitor* monitorAt(int row) const;
    bool isMonitorSelected(int monitorId) const;
    // The engine request of a run-state command for each selected row (or
    // every row), with the walk's bookkeeping.
    void forEachListMonitor(bool allRows, void (TFrmMainORV::*request)(LNMonitor*));
    void checkRequest(LNMonitor* monitor);
    void pauseRequest(LNMonitor* monitor);
    void stopRequest(LNMonitor* monitor);
    void miMonitorAddClick();
    void miMonitorCheckClick();
    void miMonitorCheckAllClick();
    void miMonitorPauseClick();
    void miMonitorStopClick();
    void miMonitorRemoveClick();
    void miMonitorPropClick();
    void setActionsEnabled(bool enabled);
    void miMonitorAddActionClick();
    void lstMonitorsChange();

    // Log pages, copies, clears and exports (MainWindowLogs.cpp).
    void addMonitorLogRow(const LCMonitorRecord& record);
    void addThisMonitorLogRow(const LCMonitorRecord& record);
    void addActionLogRow(const LCActionRecord& record);
    void showLogPage(int page);
    void tiAllMonitorLogClick(QAction* item);
    void pmiCopyFromLogClick();
    // The selected rows of the monitor list, one line each, their shown
    // columns in the order shown, separated by tabs.
    void pmiCopyFromListClick();
    void pmiClearLogClick();
    void exportLog(int style);
    QTreeWidget* shownLogList() const;
    void fitLastColumn(QTreeWidget* list);
    // The one selected row's monitor, null unless exactly one is selected.
    LNMonitor* singleSelectedMonitor() const;

    // The monitor panel above the list, the tree's drawing and the list's
    // hint (MainWindowPanel.cpp).
    QWidget* createMonitorPanel(QWidget* parent);
    // The panel's and the activity page's pictures from the image lists.
    void applyPanelImages();
    void installTreeDrawing();
    void installListHint();
    // The activity page and the companion programs' items
    // (MainWindowActivity.cpp).
    void createActivityPage();
    void createCompanionItems();
    // The log timer's share: the eye starts when records arrived, the
    // activity page follows the selection.
    void logTimerEye();
    void logTimerActivity();
    // The update window's Install: File > Exit, asking to save first when
    // the project has unsaved changes.
    void installUpdate();
    void connectUpdateCommands();

    // Timers.
    void tmrMainTimer();
    void tmrCheckMonitorsTimer();

    // Tray (MainWindowTray.cpp).
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void pmiTrayShowClick();
    void pmiTrayMinimizeClick();
    void hideToTray();
    void showBalloon(const QString& title, const QString& text, int icon, int milliseconds);

    // Columns, languages and the tree selection (MainWindowViews.cpp).
    void miFileLanguagesClick(QAction* item);
    void pmColumnClick();
    void trvNetChange();
    // The line above the list and the description below it, for the
    // element selected in the tree.
    void showSelectedElementLine();
    // After an element's dialog: every view that shows an element's name,
    // address or description shows it anew (the one route for renames).
    void showEditedElements();

    // The map view's tools, pop-up and canvas hooks (MainWindowMap.cpp).
    void createMapCanvas();
    void connectMapCommands();
    void mapAddDevice(int deviceType);
    void tiGroupMClick();
    void miMapArrowClick();
    void miMapConnectorAddClick();
    void miMapGridShowClick(bool shown);
    void miMapGridAlignClick(bool align);
    void pmiMapRemoveClick();
    void pmiMapPropClick();
    void tmiPathBackClick();
    void showMapPath();
    // The map's path in the status bar; while there is none the label is
    // hidden, so the status takes the room it had.
    void setMapPathText(const QString& path);
    // Scrolls the map to the shown group's elements when they are not all
    // in view: a group entered or gone back to may lie elsewhere on the map.
    void showMapContent();
    void sbxMapScrollerResize();

    // The monitor list's column widths by tag into the options
    // (MainWindowOptions.cpp).
    void storeMonitorColumnWidths();
    // The shown columns of the monitor list given their stored widths by
    // tag (MainWindowViews.cpp).
    void readMonitorColumnWidths();
    // Column widths of the log lists by position (MainWindowOptions.cpp).
    void readListWidths(QTreeWidget* list, const std::string& name);
    void writeListWidths(QTreeWidget* list, const std::string& name);
    std::array<QString, MonitorListModel::kTagCount> columnCaptions() const;
    std::string text(const std::string& key) const;
    UserPrompts& prompts() const;

    // Services.
    LCOptions& options_;
    LCLanguage& language_;
    LCMonitorLog& monitorLog_;
    LCActionLog& actionLog_;
    MainWindowChannel* channel_;
    const std::string icmpLibrary_;
    const std::function<void(const std::string&)> journal_;
    const std::function<bool()> trayAvailable_;
    const std::function<bool()> stopRequested_;

    // Owned parts, in the order of creation.
    QtTextMeasurer textMeasurer_;
    IcmpModule icmpModule_;
    std::unique_ptr<EngineMessageSink> engineSink_;
    std::unique_ptr<QplAoProxy> engineProxy_;
    std::unique_ptr<LNTreeInterface> treeInterface_;
    std::unique_ptr<LNTreePresenter> treePresenter_;
    std::unique_ptr<LNMapPresenter> mapPresenter_;
    std::unique_ptr<LNTreeOperations> treeOperations_;
    UserPrompts* prompts_;
    std::unique_ptr<OrvDialogs> ownDialogs_;
    LNElementDialogs* elementDialogs_;
    MainWindowDialogs* dialogs_;
    std::unique_ptr<ProjectUserDialogs> projectUser_;
    std::unique_ptr<QplProject> project_;
    // The three log lists' rows (MainWindowLogs.cpp).
    std::unique_ptr<LogListFeed> allMonitorFeed_;
    std::unique_ptr<LogListFeed> thisMonitorFeed_;
    std::unique_ptr<LogListFeed> actionFeed_;
    AlertPresenter* alerts_ = nullptr;
    DesktopNotifier* notifier_ = nullptr;  // balloons without a tray icon

    // State (the window's fields).
    std::uint64_t workingTimeMs_ = 0;
    bool mapViewShown_ = false;
    bool syncViews_ = true;
    bool firstShow_ = true;
    // The start-up project's monitor list waits for the first showing.
    bool monitorListAtShow_ = false;
    bool exitRequested_ = false;
    bool askSaveOnExit_ = true;
    bool projectLoading_ = false;
    bool engineBusy_ = false;
    bool minTrayAutoHide_ = false;
    int monitorsAll_ = 0;
    int engineGeneration_ = 0;
    int trayTag_ = 0;
    bool closed_ = false;
    bool closing_ = false;
    // A termination came while the close waited for the user's answer.
    bool terminatedWhileClosing_ = false;
    int dialogBaseLevel_ = -1;  // -1: no modal dialog shown yet
    // The layout (splitters, columns) has been laid out on screen at least
    // once; before that its sizes are not the user's.
    bool laidOut_ = false;
    std::string startState_ = "maximized";
    bool startHidden_ = false;
    // The service's window on no display, not yet shown: its log lists wait
    // and the engine's messages come a few times a second, not per check.
    bool unseen_ = false;
    bool listCommandBusy_ = false;
    // Engine messages handled since the views were last repainted.
    struct PendingRepaint
    {
        bool queued = false;
        bool counts = false;
        bool map = false;
        bool commands = false;  // a selected monitor's run state may have changed
    } pendingRepaint_;
    // Said once a run that every monitor has a result (a start-up switch).
    bool allCheckedSaid_ = false;
    int currentItem_ = -1;  // the list row the last monitor command worked on
    // Log timer: intervals summed since the eye last winked.
    int eyeWinkTotal_ = 1000;
    // The eye's picture and the direction of its next step.
    int eyeIndex_ = 0;
    int eyeStep_ = 1;
    QIcon eyeRestIcon_;  // the log item's picture between blinks
    // The list's hint stays up while the mouse is over the list.
    int hintDisplayMs_ = 2500;
    TFrmUpdate* updateWindow_ = nullptr;

    // Image lists by the names the window's parts use.
    std::vector<QIcon> imgListTree16_;
    std::vector<QIcon> imlListMon16_;
    std::vector<QIcon> imlListMonOverlay16_;
    std::vector<QIcon> imgListMapArea32_;
    std::vector<QIcon> imlTrayIcons16_;
    std::vector<QIcon> imgListMap32_;
    std::vector<QIcon> imgListTreeTool16_;
    std::vector<QIcon> imgDevMap16_;
    std::vector<QIcon> imlTrayMenu16_;
    std::vector<QIcon> imlStatusBar16_;
    std::vector<QIcon> imlMonitorLog16_;
    std::vector<QIcon> imlLogType16_;
    std::vector<QIcon> imlListTreeOverlay16_;
    std::vector<QIcon> imlControlIcons16_;
    std::vector<QIcon> imgMainMenu16_;

    // Controls (member name = objectName).
    QMenu* miFile = nullptr;
    QAction* miFileNew = nullptr;
    QAction* miFileOpen = nullptr;
    QAction* miFileSave = nullptr;
    QAction* miFileSaveAs = nullptr;
    QMenu* miFileLanguages = nullptr;
    QAction* miFileOptions = nullptr;
    QAction* miFileExit = nullptr;
    QMenu* miView = nullptr;
    QAction* miViewTree = nullptr;
    QAction* miViewMap = nullptr;
    QAction* miViewSynchronize = nullptr;
    QAction* miViewAllMonitorLog = nullptr;
    QAction* miViewThisMonitorLog = nullptr;
    QAction* miViewActivityLog = nullptr;
    QAction* miViewActionLog = nullptr;
    QAction* miViewExportLogToFile = nullptr;
    QAction* miViewExportLogToHTML = nullptr;
    QAction* miViewExportLogToXML = nullptr;
    QMenu* miNetwork = nullptr;
    QAction* miGroupAdd = nullptr;
    QAction* miGroupRemove = nullptr;
    QAction* miGroupProp = nullptr;
    QAction* miDeviceAdd = nullptr;
    QAction* miDeviceRemove = nullptr;
    QAction* miDeviceProp = nullptr;
    QMenu* miMonitor = nullptr;
    QAction* miMonitorAdd = nullptr;
    QAction* miMonitorProp = nullptr;
    QAction* miMonitorRemove = nullptr;
    QAction* miMonitorCopy = nullptr;
    QAction* miMonitorClone = nullptr;
    QAction* miMonitorSep1 = nullptr;
    QAction* miMonitorCheck = nullptr;
    QAction* miMonitorCheckAll = nullptr;
    QAction* miMonitorCheckDead = nullptr;
    QAction* miMonitorCheckAllDevice = nullptr;
    QAction* miMonitorCheckAllGroup = nullptr;
    QAction* miMonitorPause = nullptr;
    QAction* miMonitorStop = nullptr;
    QAction* miMonitorActionsEnable = nullptr;
    QAction* miMonitorActionsDisable = nullptr;
    QAction* miMonitorAddAction = nullptr;
    QMenu* miReport = nullptr;
    QMenu* miMap = nullptr;
    QMenu* miViewTreeTools = nullptr;
    QAction* miMapArrow = nullptr;
    QAction* miMapHand = nullptr;
    QAction* miMapConnectorAdd = nullptr;
    QAction* miMapGridShow = nullptr;
    QAction* miMapGridAlign = nullptr;
    QMenu* miTools = nullptr;
    QAction* miToolsScanWizard = nullptr;
    QAction* miToolsStartQMK = nullptr;
    QMenu* miHelp = nullptr;
    QAction* miHelpContents = nullptr;
    QAction* miHelpVisit = nullptr;
    QAction* miHelpCheck = nullptr;
    QAction* miHelpAbout = nullptr;
    QActionGroup* languageItems_ = nullptr;

    QMenu* pmTree = nullptr;
    QAction* pmiGroupAdd = nullptr;
    QAction* pmiGroupRemove = nullptr;
    QAction* pmiGroupProp = nullptr;
    QAction* pmiDeviceAdd = nullptr;
    QAction* pmiDeviceRemove = nullptr;
    QAction* pmiDeviceProp = nullptr;
    QAction* pmiMonitorAddT = nullptr;
    QMenu* pmMonitors = nullptr;
    QAction* pmiMonitorAdd = nullptr;
    QAction* pmiMonitorProp = nullptr;
    QAction* pmiMonitorRemove = nullptr;
    QAction* pmiMonitorCopy = nullptr;
    QAction* pmiMonitorSep1 = nullptr;
    QAction* pmiMonitorCheck = nullptr;
    QAction* pmiMonitorPause = nullptr;
    QAction* pmiMonitorStop = nullptr;
    QAction* pmiMonitorActionsEnable = nullptr;
    QAction* pmiMonitorActionsDisable = nullptr;
    QAction* pmiMonitorAddAction = nullptr;
    QMenu* pmMap = nullptr;
    QAction* pmiMapGroupAdd = nullptr;
    QAction* pmiMapDeviceAdd = nullptr;
    QAction* pmiMapRemove = nullptr;
    QAction* pmiMapProp = nullptr;
    QMenu* pmLogging = nullptr;
    QAction* pmiCopyFromLog = nullptr;
    QAction* pmiCopyFromList = nullptr;
    QAction* pmiExportLogToFile = nullptr;
    QAction* pmiExportLogToHTML = nullptr;
    QAction* pmiExportLogToXML = nullptr;
    QAction* pmiClearLog = nullptr;

    QToolBar* tlbTree = nullptr;
    QAction* tiTreeRefresh = nullptr;
    QAction* tiTreeExpand = nullptr;
    QAction* tiTreeCollapse = nullptr;
    QAction* tiTreeFind = nullptr;
    QAction* tiTreeSortDesc = nullptr;
    QAction* tiTreeSortAsc = nullptr;
    QAction* tiTreeViewmode = nullptr;
    QAction* tiModeName = nullptr;
    QAction* tiModeIP = nullptr;
    QAction* tiModeNameIP = nullptr;
    QAction* tiModeIPName = nullptr;
    QAction* tiTreeGroupAdd = nullptr;
    QAction* tiTreeDeviceAdd = nullptr;
    QAction* tiTreeScanWizard = nullptr;
    QToolBar* tlbLogSelector = nullptr;
    QAction* tiAllMonitorLog = nullptr;
    QAction* tiThisMonitorLog = nullptr;
    QAction* tiActivityLog = nullptr;
    QAction* tiActionLog = nullptr;
    // The map toolbar's device buttons (0-8, then the further kinds under
    // tiOtherDevicesM) and its group button.
    std::vector<QAction*> mapDeviceButtons_;
    QAction* tiOtherDevicesM = nullptr;
    QAction* tiGroupM = nullptr;
    QAction* tmiPathBack = nullptr;

    QSplitter* splMain = nullptr;
    QSplitter* splPanels = nullptr;
    QWidget* pnlNetTree = nullptr;
    QTreeView* trvNet = nullptr;
    QWidget* pnlMonitors = nullptr;
    QTreeView* lstMonitors = nullptr;
    QMenu* pmColumns = nullptr;
    std::array<QAction*, 11> columnItems_{};
    QWidget* pnlMap = nullptr;
    QToolBar* tlbMap = nullptr;
    QAction* tmiArrow = nullptr;
    QAction* tmiConnectorAdd = nullptr;
    QAction* tmiGridShow = nullptr;
    QAction* tmiGridAlign = nullptr;
    QScrollArea* sbxMapScroller = nullptr;
    // Owns the connector mode, the last click and the mouse flags.
    MapCanvas* pbxMap = nullptr;
    QWidget* pnlLogging = nullptr;
    QTabWidget* pgcLogging = nullptr;
    QTreeWidget* lstAllMonitorLog = nullptr;
    QTreeWidget* lstThisMonitorLog = nullptr;
    QTreeWidget* lstActionLog = nullptr;

    // The panel above the list (pnlMonitorControl).
    MonitorPanel* monitorPanel_ = nullptr;
    QAction* sptbxtmToolsStartPW = nullptr;

    // The log tabs' activity page (tabThisActivityLog).
    ActivityPage* activityPage_ = nullptr;

    ElidedLabel* lblStatus = nullptr;
    QLabel* lblPath = nullptr;
    QLabel* lblNodesCount = nullptr;
    QLabel* lblMonitorsCount = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblMemorySize = nullptr;

    QSystemTrayIcon* trayIcon_ = nullptr;
    TrayAnimation* trayAnimation_ = nullptr;
    QMenu* pmTrayMenu = nullptr;
    QAction* pmiTrayShow = nullptr;
    QAction* pmiTrayMinimize = nullptr;
    QAction* pmiTrayWizard = nullptr;
    QAction* pmiTrayOtherPC = nullptr;
    QAction* pmiTrayOptions = nullptr;
    QAction* pmiTrayHelp = nullptr;
    QAction* pmiTrayAbout = nullptr;
    QAction* pmiTrayExit = nullptr;

    QTimer* tmrMain = nullptr;
    QTimer* tmrMaintain = nullptr;
    QTimer* tmrLogging = nullptr;
    QTimer* tmrUpdate = nullptr;
    QTimer* tmrEyeWink = nullptr;
    QTimer* tmrCheckMonitors = nullptr;

    // Registered last, so the language manager translates a complete form.
    std::unique_ptr<LanguageForm> languageForm_;
};
