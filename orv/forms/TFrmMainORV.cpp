// The main window's members, creation steps and Qt wiring, its first showing
// and its timers. Its other concerns have files of their own:
// MainWindowMenus.cpp (menus, pop-ups, toolbars), MainWindowCommands.cpp
// (file, view, tree and help commands), MainWindowMonitors.cpp (monitor
// list commands), MainWindowStates.cpp (menu states), MainWindowLogs.cpp
// (log views and exports), MainWindowMessages.cpp (engine messages,
// counters, monitor log records), MainWindowViews.cpp (list columns,
// languages menu, tree selection), MainWindowMap.cpp (map view),
// MainWindowPanel.cpp (monitor panel, list hints, tree drawing),
// MainWindowActivity.cpp (activity page and its strip, eye, companion
// programs), MainWindowUpdate.cpp (update checks and install),
// MainWindowOptions.cpp, MainWindowTray.cpp and MainWindowClose.cpp.
#include "forms/TFrmMainORV.h"

#include "platform/EventJournal.h"
#include "platform/EventLogWriter.h"

#include "views/JsScriptRunner.h"
#include "views/EngineMessageSink.h"
#include "views/DesktopNotifier.h"
#include "views/TrayAnimation.h"
#include "model/LNAction.h"
#include "forms/MainWindowChannel.h"
#include "views/OrvStrings.h"
#include "forms/ProcessMemory.h"
#include "forms/OrvDialogs.h"
#include "forms/ProjectUserDialogs.h"
#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "forms/ColumnFit.h"
#include "forms/LogListFeed.h"
#include "forms/PlainTips.h"
#include "forms/ElidedLabel.h"
#include "forms/MainWindowParts.h"
#include "forms/TFrmUpdate.h"
#include "forms/UserPrompts.h"
#include "logs/LCActionFailureReport.h"
#include "logs/LCActionLog.h"
#include "logs/LCMonitorLog.h"
#include "model/LNTreeInterface.h"
#include "model/LNUserAlerts.h"
#include "monitoring/QplAoProxy.h"
#include "project/QplProject.h"
#include "views/AlertPresenter.h"
#include "views/LNDiagramDrawer.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreeOperations.h"
#include "views/LNTreePresenter.h"
#include "views/MapCanvas.h"
#include "views/NetTreeModel.h"
#include "views/OrvIcons.h"
#include "platform/ProgramFolder.h"

#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <system_error>

#include <cstdio>

namespace {

// Fallback journal, used when the services give none: it writes the text as a warning entry under
// the identifier "orv". Only std::system_error from the writer is caught, so a journal that cannot
// be reached never breaks the caller; any other exception still propagates.
void journalNotice(const std::string& text)
{
    platform::EventEntry entry;
    entry.identifier = "orv";
    entry.message = text;
    entry.type = platform::kEventWarning;
    try {
        platform::EventLogWriter().write(entry);
    } catch (const std::system_error&) {
        // No journal and no syslog: the notice went to standard error too.
    }
}

using mainwindow::kColumnNames;
using mainwindow::kIconColumnWidth;
using mainwindow::makeAction;
using mainwindow::makeMenu;

// Builds a flat list of rows with multi-row selection. Each pair is a caption and a width in
// pixels. For example, {{"Timestamp", 150}, {"Result", 700}} gives two columns, 150 and 700 pixels
// wide.
QTreeWidget* makeLogList(QWidget* parent, const char* name, std::initializer_list<std::pair<const char*, int>> columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    for (const auto& c : columns)
        captions << c.first;
    list->setHeaderLabels(captions);
    // The index walks the pairs in the same order as the captions, so each width lands on its own
    // column.
    int i = 0;
    for (const auto& c : columns)
        list->header()->resizeSection(i++, c.second);
    return list;
}

} // namespace

// Each service left null or empty falls back to the program-wide instance or a built-in default.
// ownDialogs_ is made whenever elementDialogs or dialogs is missing, and only the missing one
// falls back to it. For example, services with dialogs but no elementDialogs still make
// ownDialogs_: elementDialogs_ points at it, while dialogs_ keeps the one given.
TFrmMainORV::TFrmMainORV(const Services& services, QWidget* parent)
    : QMainWindow(parent),
      options_(services.options ? *services.options : *LCOptions::instance()),
      language_(services.language ? *services.language : *LCLanguage::instance()),
      monitorLog_(services.monitorLog ? *services.monitorLog : *LCMonitorLog::instance()),
      actionLog_(services.actionLog ? *services.actionLog : *LCActionLog::instance()),
      channel_(services.channel),
      icmpLibrary_(services.icmpLibrary.empty() ? std::string(IcmpModule::kFileName) : services.icmpLibrary),
      journal_(services.journal ? services.journal : journalNotice),
      trayAvailable_(services.trayAvailable ? services.trayAvailable
                                            : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      stopRequested_(services.stopRequested),
      prompts_(services.prompts ? services.prompts : &UserPrompts::standard()),
      ownDialogs_(services.elementDialogs && services.dialogs ? nullptr : std::make_unique<OrvDialogs>(prompts_)),
      elementDialogs_(services.elementDialogs ? services.elementDialogs : ownDialogs_.get()),
      dialogs_(services.dialogs ? services.dialogs : ownDialogs_.get())
{
    setObjectName("FrmMainORV");
    // Every caption made from here on wraps where the map's font breaks it.
    LNTextMeasurer::install(&textMeasurer_);
    // Every tooltip of the program reads names as plain text and wraps them.
    PlainTips::install();

    // Actions come before menus and controls, because createControls puts tmiPathBack and the
    // device buttons on the map toolbar. The status bar must exist before lblStatus is used below.
    // The tray icon comes before loadImageLists, which hands its animation the frames.
    createCommandActions();
    createCommandMenus();
    createControls();
    createStatusBar();
    createTrayIcon();
    createTimers();
    // Only one of the two menus shows: Monitor while the tree and list view is up, Map while the
    // map view is up.
    miMonitor->menuAction()->setVisible(!mapViewShown_);
    miMap->menuAction()->setVisible(mapViewShown_);
    // treePresenter_ does not exist yet, so the lists reach the views in createModel instead.
    loadImageLists();

    // The ICMP library is looked for in the program folder. Its failure is logged only after
    // openMaintainLog has run. The program goes on without it, and the logged text says ICMP
    // checks then end black.
    const bool icmpLoaded = icmpModule_.load(options_.getString("current_dir"), icmpLibrary_);
    openMaintainLog();
    if (!icmpLoaded)
        ORV_LOG(LM_NOTICE, ACE_TEXT("%T  No ICMP library, ICMP checks end black: %C\n"), icmpModule_.error().c_str());

    // The program starts in the tree view: the map panel is hidden and View > Tree is checked
    // below.
    pnlMap->hide();
    setMapPathText(QString());
    lblStatus->clear();
    reportUnwritableFolder();
    // That the monitor log cannot be written, and what it had to drop: in
    // the status bar on a desktop (the service says it on standard error,
    // its journal). The log calls from the thread that adds, this one.
    if (!options_.getBool("is_service"))
        monitorLog_.setReporter([this](const std::string& text) { lblStatus->setText(qtShown(text)); });
    miViewTree->setChecked(true);
    miViewMap->setChecked(false);
    // Page 0 of the log tabs, the all-monitors log, is the one shown first.
    pgcLogging->setCurrentIndex(0);
    // The connections are made only now, when every action, control and timer they name exists.
    connectCommands();
    connectMapCommands();
    createCompanionItems();
    connectUpdateCommands();
    installTreeDrawing();
    installListHint();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Start program\n"));

    notifier_ = new DesktopNotifier(QDBusConnection::sessionBus(), this);
    alerts_ = new AlertPresenter(
        [this](const QString& title, const QString& text, int icon, int ms) {
            // An action's balloon: a click on it must not open the update window.
            trayTag_ = 0;
            // The tag is cleared before the checks, so even a balloon that is not shown drops the
            // previous tag. The callback returns false, telling the presenter no balloon was
            // shown, when there is no system tray or the "tray_icon" option is off.
            if (!trayAvailable_() || !options_.getBool("tray_icon"))
                return false;
            showBalloon(title, text, icon, ms);
            return true;
        },
        notifier_, this);
    // A service on a screen nobody sees: a box would wait for ever.
    alerts_->setNoDesktop(options_.getBool("is_service") && QGuiApplication::platformName() == "offscreen");
    // Installed program-wide. The destructor removes it only while it is still the one installed.
    LNUserAlerts::install(alerts_);
    ScriptRunner::install(std::make_shared<JsScriptRunner>());
    // Nobody reads a service's action log: its failed runs go to the journal.
    if (options_.getBool("is_service"))
        LCActionFailureReport::setJournal(journal_);

    // A close that comes while dialogs run their loops waits for them.
    watchDialogLoops();
    // Stays true until formShow has finished the first-show work. While it is set,
    // tmrCheckMonitorsTimer returns at once, so no monitor starts before the window's first
    // showing.
    engineBusy_ = true;
    // The engine comes before the model, because createModel hands engineProxy_ to the tree
    // interface.
    startEngine();
    createModel();
    // Set after createModel, so the title shows the project's name instead of "blank".
    setCaption();
    treeOperations_->newTree();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Init network project: tree and map\n"));

    // Two callbacks for the language manager: one refreshes the monitor counts, the other rebuilds
    // the monitor list's columns. Both capture this, which the window keeps valid while it lives.
    language_.setMainWindowCallbacks([this] { refreshMonitorCounts(); }, [this] { rebuildMonitorColumns(); });
    applyOptions(true);
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Load program options\n"));

    trvNet->expandAll();
    // Node 0 is selected after everything is expanded, so the monitor list and the commands start
    // from the tree's first node.
    treePresenter_->selectNode(0);

    // The channel is optional. Its signals are connected before listen() is called, so no request
    // arrives before a handler for it exists.
    if (channel_) {
        // Queued: the request's answer goes out before the close path runs.
        connect(channel_, &MainWindowChannel::closeRequested, this, &TFrmMainORV::closeRequest, Qt::QueuedConnection);
        connect(channel_, &MainWindowChannel::showRequested, this, &TFrmMainORV::showRequest, Qt::QueuedConnection);
        channel_->listen();
    }
    // Made last, and reset first in the destructor.
    languageForm_ = std::make_unique<LanguageForm>(this, kWindowKey, &language_);
}

// A window that was closed for good has already stopped its parts. Otherwise, the closing flag
// goes up first, then alerts, the update task and the engine stop, and last the model is released.
TFrmMainORV::~TFrmMainORV()
{
    // Only a window never closed for good gets here with its parts: stop
    // them without questions and without writing any file.
    if (!closed_) {
        LNAction::raiseClosing();
        if (alerts_)
            alerts_->shutdown();
        if (updateWindow_)
            updateWindow_->stopTask();
        stopEngine(true);
        releaseModel();
    }
    languageForm_.reset();
    // The reporter set in the constructor captures this, and the log may outlive the window.
    monitorLog_.setReporter(nullptr);
    // Each program-wide hook is removed only while this window's object is still the one
    // installed, so a hook installed since is left alone.
    if (&LNUserAlerts::current() == alerts_)
        LNUserAlerts::install(nullptr);
    if (&LNTextMeasurer::current() == &textMeasurer_)
        LNTextMeasurer::install(nullptr);
    if (options_.getBool("is_service"))
        LCActionFailureReport::setJournal(nullptr);
}

// The window's layout is built here. A vertical splitter holds two panes. The top pane holds
// either the tree-and-list splitter or the map panel. The bottom pane holds the log pages. Neither
// splitter lets a pane be dragged down to nothing.
void TFrmMainORV::createControls()
{
    splMain = new QSplitter(Qt::Vertical, this);
    splMain->setObjectName("splMain");
    splMain->setChildrenCollapsible(false);

    auto* views = new QWidget(splMain);
    views->setObjectName("pnlViews");
    auto* viewsLayout = new QVBoxLayout(views);
    viewsLayout->setContentsMargins(0, 0, 0, 0);

    splPanels = new QSplitter(Qt::Horizontal, views);
    splPanels->setObjectName("splPanels");
    splPanels->setChildrenCollapsible(false);
    pnlNetTree = new QWidget(splPanels);
    pnlNetTree->setObjectName("pnlNetTree");
    auto* treeLayout = new QVBoxLayout(pnlNetTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(createTreeToolbar(pnlNetTree));
    trvNet = new QTreeView(pnlNetTree);
    trvNet->setObjectName("trvNet");
    trvNet->setHeaderHidden(true);
    // One line per node: the view need not measure each of thousands.
    trvNet->setUniformRowHeights(true);
    trvNet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Custom menu policy: the pop-up comes from whatever handles customContextMenuRequested, not
    // from a default menu.
    trvNet->setContextMenuPolicy(Qt::CustomContextMenu);
    treeLayout->addWidget(trvNet);

    pnlMonitors = new QWidget(splPanels);
    pnlMonitors->setObjectName("pnlMonitors");
    auto* listLayout = new QVBoxLayout(pnlMonitors);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(createMonitorPanel(pnlMonitors));
    lstMonitors = new QTreeView(pnlMonitors);
    lstMonitors->setObjectName("lstMonitors");
    lstMonitors->setRootIsDecorated(false);
    lstMonitors->setUniformRowHeights(true);
    lstMonitors->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMonitors->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstMonitors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstMonitors->setContextMenuPolicy(Qt::CustomContextMenu);
    // The last column (Result, while it is shown) takes the free width, so
    // results are not cut beside empty space.
    lstMonitors->header()->setStretchLastSection(true);
    lstMonitors->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on the list's header opens the column menu at that point, mapped to screen
    // coordinates.
    connect(lstMonitors->header(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmColumns->popup(lstMonitors->header()->mapToGlobal(at)); });
    listLayout->addWidget(lstMonitors);
    viewsLayout->addWidget(splPanels);

    pnlMap = new QWidget(views);
    pnlMap->setObjectName("pnlMap");
    auto* mapLayout = new QVBoxLayout(pnlMap);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    tlbMap = new QToolBar(pnlMap);
    tlbMap->setObjectName("tlbMap");
    // Fixed map tools first, then a separator and the group button. After those come the device
    // buttons, but only those without a submenu and owned by this window, and last the button for
    // other devices.
    for (QAction* item : {tmiPathBack, tmiArrow, tmiConnectorAdd, tmiGridShow, tmiGridAlign})
        tlbMap->addAction(item);
    tlbMap->addSeparator();
    tlbMap->addAction(tiGroupM);
    for (QAction* item : mapDeviceButtons_)
        if (item->menu() == nullptr && item->parent() == this)
            tlbMap->addAction(item);
    tlbMap->addAction(tiOtherDevicesM);
    mapLayout->addWidget(tlbMap);
    createMapCanvas();
    mapLayout->addWidget(sbxMapScroller);
    viewsLayout->addWidget(pnlMap);

    pnlLogging = new QWidget(splMain);
    pnlLogging->setObjectName("pnlLogging");
    auto* logLayout = new QVBoxLayout(pnlLogging);
    logLayout->setContentsMargins(0, 0, 0, 0);
    pgcLogging = new QTabWidget(pnlLogging);
    pgcLogging->setObjectName("pgcLogging");
    // The tab bar is hidden: a page is chosen through setCurrentIndex and the log selector added
    // below.
    pgcLogging->tabBar()->hide();
    // Each call appends a page, so a page's index follows the order of the calls. The all-monitors
    // log is index 0 and this-monitor is index 1.
    const auto page = [this](const char* name) {
        auto* sheet = new QWidget;
        sheet->setObjectName(name);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        pgcLogging->addTab(sheet, QString());
        return sheet;
    };
    QWidget* tabAllMonitorLog = page("tabAllMonitorLog");
    lstAllMonitorLog = makeLogList(tabAllMonitorLog, "lstAllMonitorLog",
                                   {{"Timestamp", 150}, {"Monitor event", 250}, {"Result", 400}});
    tabAllMonitorLog->layout()->addWidget(lstAllMonitorLog);
    QWidget* tabThisMonitor = page("tabThisMonitor");
    lstThisMonitorLog = makeLogList(tabThisMonitor, "lstThisMonitorLog", {{"Timestamp", 150}, {"Result", 700}});
    tabThisMonitor->layout()->addWidget(lstThisMonitorLog);
    createActivityPage();
    QWidget* tabActionLog = page("tabActionLog");
    lstActionLog = makeLogList(tabActionLog, "lstActionLog",
                               {{"Timestamp", 150}, {"Action event", 250}, {"Result", 450}});
    // The action log gets a fourth column, beyond the three with captions, and it stays hidden.
    lstActionLog->setColumnCount(4);
    lstActionLog->setColumnHidden(3, true);
    tabActionLog->layout()->addWidget(lstActionLog);
    // Every log list's first column holds the records' time stamps, each
    // beside its colour dot or its action's picture.
    allMonitorFeed_ = std::make_unique<LogListFeed>(lstAllMonitorLog);
    thisMonitorFeed_ = std::make_unique<LogListFeed>(lstThisMonitorLog);
    actionFeed_ = std::make_unique<LogListFeed>(lstActionLog);
    // The window filters each log list's events. ColumnFit sizes the time stamp column from a
    // sample of the widest time stamp.
    for (QTreeWidget* list : {lstAllMonitorLog, lstThisMonitorLog, lstActionLog}) {
        list->installEventFilter(this);
        auto* fit = new ColumnFit(list);
        fit->setSample(0, mainwindow::widestTimeStamp(), true);
        fit->setSharesView(true);
    }
    logLayout->addWidget(createLogSelector(pnlLogging));
    logLayout->addWidget(pgcLogging);

    splMain->addWidget(views);
    splMain->addWidget(pnlLogging);
    // Extra height goes to the views and extra width to the monitor list, not to the tree.
    splMain->setStretchFactor(0, 1);
    splPanels->setStretchFactor(1, 1);
    setCentralWidget(splMain);
}

// Labels that are not permanent take the free width (stretch 1) and cut long text in the middle.
// Permanent labels sit at the right at their own size.
void TFrmMainORV::createStatusBar()
{
    const auto label = [this](const char* name, bool permanent) {
        // The map's path and the status may be as long as the names in
        // them: what fits is shown, the window keeps its width.
        QLabel* l = permanent ? new QLabel(this) : new ElidedLabel(Qt::ElideMiddle, this);
        l->setObjectName(name);
        if (permanent)
            statusBar()->addPermanentWidget(l);
        else
            statusBar()->addWidget(l, 1);
        return l;
    };
    // The cast holds only because false makes an ElidedLabel. Passing true here would make a plain
    // QLabel.
    lblStatus = static_cast<ElidedLabel*>(label("lblStatus", false));
    lblPath = label("lblPath", false);
    lblNodesCount = label("lblNodesCount", true);
    lblMonitorsCount = label("lblMonitorsCount", true);
    lblTime = label("lblTime", true);
    lblMemorySize = label("lblMemorySize", true);
    // Three zeros, in the order the tooltip gives: all, green, red.
    lblMonitorsCount->setText("0/0/0");
    // Bare figures side by side: each says what it counts.
    lblNodesCount->setToolTip("Devices in the project");
    lblMonitorsCount->setToolTip("Monitors: all / green / red");
    lblTime->setToolTip("How long the program has been running");
    lblMemorySize->setToolTip("Memory the program uses");
}

// The tray menu starts with Minimize hidden and with Monitor other PC both hidden and disabled.
// Show is the default entry. Only Show, Minimize and Exit are connected here, and Exit runs the
// same handler as File > Exit.
void TFrmMainORV::createTrayIcon()
{
    pmTrayMenu = makeMenu(this, "pmTrayMenu", QString());
    pmiTrayShow = makeAction(pmTrayMenu, "pmiTrayShow", "Show main window");
    pmiTrayMinimize = makeAction(pmTrayMenu, "pmiTrayMinimize", "Minimize");
    pmiTrayMinimize->setVisible(false);
    pmiTrayWizard = makeAction(pmTrayMenu, "pmiTrayWizard", "Scan wizard...");
    pmiTrayOtherPC = makeAction(pmTrayMenu, "pmiTrayOtherPC", "Monitor other PC...");
    pmiTrayOtherPC->setVisible(false);
    pmiTrayOtherPC->setEnabled(false);
    pmiTrayOptions = makeAction(pmTrayMenu, "pmiTrayOptions", "Options...");
    pmiTrayHelp = makeAction(pmTrayMenu, "pmiTrayHelp", "Help");
    pmiTrayAbout = makeAction(pmTrayMenu, "pmiTrayAbout", "About");
    pmiTrayExit = makeAction(pmTrayMenu, "pmiTrayExit", "Exit");
    for (QAction* item : {pmiTrayShow, pmiTrayMinimize, pmiTrayWizard, pmiTrayOtherPC, pmiTrayOptions,
                          pmiTrayHelp, pmiTrayAbout, pmiTrayExit})
        pmTrayMenu->addAction(item);
    pmTrayMenu->setDefaultAction(pmiTrayShow);
    connect(pmiTrayShow, &QAction::triggered, this, &TFrmMainORV::pmiTrayShowClick);
    connect(pmiTrayMinimize, &QAction::triggered, this, &TFrmMainORV::pmiTrayMinimizeClick);
    connect(pmiTrayExit, &QAction::triggered, this, &TFrmMainORV::miFileExitClick);

    trayIcon_ = new QSystemTrayIcon(this);
    trayIcon_->setObjectName("trayIcon");
    trayIcon_->setToolTip(OrvStrings::kProductName);
    trayIcon_->setContextMenu(pmTrayMenu);
    connect(trayIcon_, &QSystemTrayIcon::activated, this, &TFrmMainORV::trayIconActivated);
    trayAnimation_ = new TrayAnimation(trayIcon_, this);
    // The tray animation runs from the start. Its frames arrive in loadImageLists.
    trayAnimation_->setRunning(true);
}

// Only tmrMain and tmrLogging start at once, each every 500 ms; the others wait stopped until
// started. Here, only tmrMain and tmrCheckMonitors get a handler.
void TFrmMainORV::createTimers()
{
    const auto timer = [this](const char* name, int interval, bool enabled) {
        auto* t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(interval);
        if (enabled)
            t->start();
        return t;
    };
    tmrMain = timer("tmrMain", 500, true);
    tmrMaintain = timer("tmrMaintain", 5000, false);
    tmrLogging = timer("tmrLogging", 500, true);
    tmrUpdate = timer("tmrUpdate", 30000, false);
    tmrEyeWink = timer("tmrEyeWink", 100, false);
    tmrCheckMonitors = timer("tmrCheckMonitors", 100, false);
    connect(tmrMain, &QTimer::timeout, this, &TFrmMainORV::tmrMainTimer);
    connect(tmrCheckMonitors, &QTimer::timeout, this, &TFrmMainORV::tmrCheckMonitorsTimer);
}

void TFrmMainORV::loadImageLists()
{
    // Each list holds the named icons in order at the given size in pixels.
    imgListTree16_ = OrvIcons::list(
        {"QPL_DEVICE_REMOTE_NORMAL", "QPL_MONITOR_GREEN", "QPL_MONITOR_RED", "QPL_MONITOR_BLACK",
         "QPL_WORKGROUP_NORMAL", "QPL_DEVICE_WORKSTATION_NORMAL", "QPL_DEVICE_LAPTOP_NORMAL",
         "QPL_DEVICE_MAC_NORMAL", "QPL_DEVICE_SERVER_NORMAL", "QPL_DEVICE_LINUX_NORMAL", "QPL_DEVICE_ROUTER_NORMAL",
         "QPL_DEVICE_SWITCH_NORMAL", "QPL_DEVICE_REMOTE_NORMAL", "QPL_DEVICE_MODEM_NORMAL",
         "QPL_DEVICE_PRINTER_NORMAL", "QPL_DEVICE_PDA_NORMAL", "QPL_DEVICE_MOBILE_NORMAL", "QPL_DEVICE_FAX_NORMAL",
         "QPL_DEVICE_SATELLITE_NORMAL"},
        16);
    imlListMon16_ = OrvIcons::list({"QPL_MONITOR_GRAY", "QPL_MONITOR_GREEN", "QPL_MONITOR_RED", "QPL_MONITOR_BLACK"}, 16);
    imlListMonOverlay16_ = OrvIcons::list({"QPL_MONITOR_OVERLAY_PAUSE", "QPL_MONITOR_OVERLAY_CHECK"}, 16);
    imgListMapArea32_ = OrvIcons::list(
        {"QPL_DEVICE_REMOTE_NORMAL", "QPL_MONITOR_GREEN", "QPL_MONITOR_RED", "QPL_MONITOR_BLACK",
         "QPL_WORKGROUP_NORMAL", "QPL_DEVICE_WORKSTATION_NORMAL", "QPL_DEVICE_LAPTOP_NORMAL",
         "QPL_DEVICE_MAC_NORMAL", "QPL_DEVICE_SERVER_NORMAL", "QPL_DEVICE_LINUX_NORMAL", "QPL_DEVICE_ROUTER_NORMAL",
         "QPL_DEVICE_SWITCH_NORMAL", "QPL_DEVICE_REMOTE_NORMAL", "QPL_DEVICE_MODEM_NORMAL",
         "QPL_DEVICE_PRINTER_NORMAL", "QPL_DEVICE_PDA_NORMAL", "QPL_DEVICE_MOBILE_NORMAL", "QPL_DEVICE_FAX_NORMAL",
         "QPL_DEVICE_SATELLITE_NORMAL", "QPL_DEVICE_OVERLAY_BLACK", "QPL_DEVICE_OVERLAY_RED",
         "QPL_DEVICE_OVERLAY_GREEN"},
        32);
    imgListMap32_ = OrvIcons::list({"QPL_VIEW_TREELIST", "QPL_MONITOR_ADD", "QPL_MAP_HAND_POINT",
                                    "QPL_MAP_HAND_POINT_OFF", "QPL_MAP_PLUG_ADD", "QPL_MAP_PLUG_ADD_OFF",
                                    "QPL_MAP_CUBE_MOLECULE", "QPL_MAP_CUBE_MOLECULE_OFF", "QPL_MAP_ALIGN",
                                    "QPL_MAP_ALIGN_OFF", "QPL_MAP_BACK", "QPL_MAP_BACK_OFF"},
                                   32);
    imgListTreeTool16_ = OrvIcons::list({"QPL_TREE_REFRESH", "QPL_TREE_EXPAND", "QPL_TREE_COLLAPSE", "QPL_TREE_FIND",
                                         "QPL_TREE_SORT_DESCENDING", "QPL_TREE_SORT_ASCENDING", "QPL_TREE_VIEWMODE",
                                         "QPL_TREE_GROUP_ADD", "QPL_TREE_DEVICE_ADD", "QPL_DISCOVER_WIZARD"},
                                        16);
    imgDevMap16_ = OrvIcons::list(
        {"QPL_WORKGROUP_NORMAL", "QPL_DEVICE_WORKSTATION_NORMAL", "QPL_DEVICE_LAPTOP_NORMAL", "QPL_DEVICE_MAC_NORMAL",
         "QPL_DEVICE_SERVER_NORMAL", "QPL_DEVICE_LINUX_NORMAL", "QPL_DEVICE_ROUTER_NORMAL", "QPL_DEVICE_SWITCH_NORMAL",
         "QPL_DEVICE_REMOTE_NORMAL", "QPL_ARROW", "QPL_DEVICE_MODEM_NORMAL", "QPL_DEVICE_PRINTER_NORMAL",
         "QPL_DEVICE_PDA_NORMAL", "QPL_DEVICE_MOBILE_NORMAL", "QPL_DEVICE_FAX_NORMAL", "QPL_DEVICE_SATELLITE_NORMAL"},
        16);
    imlTrayMenu16_ = OrvIcons::list({"MAINICON", "QPL_DISCOVER_WIZARD", "QPL_DISCOVER_OTHERPC", "QPL_OPTIONS",
                                     "QPL_HELP", "QPL_ABOUT", "QPL_CLOSE"},
                                    16);
    imlStatusBar16_ = OrvIcons::list({"QPL_WORKGROUP_NORMAL", "QPL_MONITOR_PROP"}, 16);
    imlMonitorLog16_ = OrvIcons::list({"QPL_LOG_GREEN", "QPL_LOG_RED", "QPL_LOG_BLACK"}, 16);
    imlLogType16_ = OrvIcons::list({"QPL_EYE_OPEN", "QPL_EYE_HALF", "QPL_EYE_CLOSE", "QPL_LOG_TYPE_MONITOR",
                                    "QPL_LOG_TYPE_ACTIVITY", "QPL_LOG_TYPE_ACTION"},
                                   16);
    imlListTreeOverlay16_ =
        OrvIcons::list({"QPL_DEVICE_OVERLAY_BLACK", "QPL_DEVICE_OVERLAY_RED", "QPL_DEVICE_OVERLAY_GREEN"}, 16);
    imlControlIcons16_ = OrvIcons::list({"QPL_CONTROL_ADD", "QPL_CONTROL_REMOVE", "QPL_CONTROL_EDIT",
                                         "QPL_CONTROL_TEST", "QPL_CONTROL_UP", "QPL_CONTROL_DOWN", "QPL_CONTROL_CLEAR",
                                         "QPL_CONTROL_RESOLVE", "QPL_CONTROL_RESOLVE_BACK", "QPL_TREE_REFRESH",
                                         "QPL_CONTROL_AUTH"},
                                        16);
    // Position 21 has no picture: the menus' image indices skip it.
    imgMainMenu16_ = OrvIcons::list(
        {"QPL_PROJECT_NEW", "QPL_PROJECT_OPEN", "QPL_PROJECT_SAVE", "QPL_OPTIONS", "QPL_CLOSE", "QPL_VIEW_TREELIST",
         "QPL_VIEW_MAP", "QPL_TREE_GROUP_ADD", "QPL_TREE_DEVICE_ADD", "QPL_MONITOR_ADD", "QPL_MONITOR_REMOVE",
         "QPL_MONITOR_CHECK", "QPL_MONITOR_PAUSE", "QPL_MONITOR_STOP", "QPL_DISCOVER_WIZARD", "QPX_MAINICON"},
        16);
    // After the sixteen listed (0 to 15), the rest are appended by position. Molecule is 16 and
    // align is 17, both at 32 pixels. Help, update and globe are 18 to 20. The empty icon is 21.
    // About, save as and copy are 22 to 24.
    imgMainMenu16_.push_back(OrvIcons::icon("QPL_MAP_CUBE_MOLECULE", 32));
    imgMainMenu16_.push_back(OrvIcons::icon("QPL_MAP_ALIGN", 32));
    for (const char* name : {"QPL_HELP", "QPL_UPDATE", "QPL_GLOBE"})
        imgMainMenu16_.push_back(OrvIcons::icon(name, 16));
    imgMainMenu16_.push_back(QIcon());
    for (const char* name : {"QPL_ABOUT", "QPL_PROJECT_SAVE_AS", "QPL_COPY"})
        imgMainMenu16_.push_back(OrvIcons::icon(name, 16));
    imlTrayIcons16_ = OrvIcons::list(
        {"QPL_TRAY_ICON_1", "QPL_TRAY_ICON_2", "QPL_TRAY_ICON_3", "QPL_TRAY_ICON_4", "QPL_TRAY_ICON_5"}, 16);
    const QIcon mainIcon = OrvIcons::icon("MAINICON", 32);
    setWindowIcon(mainIcon);
    // Runs only when the tray animation exists; createTrayIcon makes it before this runs.
    if (trayAnimation_)
        trayAnimation_->setFrames(imlTrayIcons16_);
    applyMenuImages();
    applyPanelImages();
    // Runs only when the model already exists. In the constructor it does not, and createModel
    // hands over the same lists itself.
    if (treePresenter_) {
        treePresenter_->treeModel()->setImages(imgListTree16_);
        treePresenter_->listModel()->setImages(imlListMon16_, imlListMonOverlay16_);
    }
}

void TFrmMainORV::openMaintainLog()
{
    LCMaintainLog::instance()->openInFolder(options_.getString("current_dir"));
}

// Silent when the program folder can be written. Otherwise the user is told that options and logs
// cannot be saved there.
void TFrmMainORV::reportUnwritableFolder()
{
    const std::string folder = options_.getString("current_dir");
    if (platform::folderWritable(folder))
        return;
    reportFileNotice("The program folder \"" + folder + "\" is not writable: options and logs cannot be saved there.");
}

void TFrmMainORV::reportFileNotice(const std::string& notice)
{
    // A service also passes its journal. A desktop passes none, and in both cases the status bar
    // shows the notice.
    ProjectUserDialogs::tellUnattended(notice, options_.getBool("is_service") ? journal_ : nullptr);
    lblStatus->setText(qtShown(notice));
}

void TFrmMainORV::startEngine()
{
    // Each new sink gets a fresh generation number, so messages from an older sink can be told
    // apart. unseen_ is applied again once the new sink exists.
    ++engineGeneration_;
    engineSink_ = std::make_unique<EngineMessageSink>(this, engineGeneration_);
    setUnseen(unseen_);
    engineProxy_ = std::make_unique<QplAoProxy>();
    // The sink and the ICMP handle go in before the scheduler starts, and the scheduler starts
    // before the engine.
    engineProxy_->open(engineSink_.get(), icmpModule_.handle());
    engineProxy_->start_scheduler();
    engineProxy_->start_engine();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Start monitoring kernel\n"));
}

void TFrmMainORV::createModel()
{
    treeInterface_ = std::make_unique<LNTreeInterface>(engineProxy_.get(), &options_, &language_);
    treePresenter_ = std::make_unique<LNTreePresenter>(treeInterface_.get(), trvNet, lstMonitors, &language_);
    treePresenter_->treeModel()->setImages(imgListTree16_);
    treePresenter_->listModel()->setImages(imlListMon16_, imlListMonOverlay16_);
    // Every tag from 1 to kTagCount - 1 becomes a column; tag 0 is left out. For example, a
    // kTagCount of 5 gives columns for tags 1, 2, 3 and 4.
    std::vector<int> allTags;
    for (int tag = 1; tag < MonitorListModel::kTagCount; ++tag)
        allTags.push_back(tag);
    treePresenter_->listModel()->setColumns(allTags, columnCaptions());
    // Column 0 holds the monitor's icon at a fixed width.
    lstMonitors->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    lstMonitors->header()->resizeSection(0, kIconColumnWidth);
    (new ColumnFit(lstMonitors))->setSharesView(true);
    // Long names scroll the tree sideways rather than lose their ends.
    new ColumnFit(trvNet);
    connect(trvNet->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmMainORV::trvNetChange);
    connect(lstMonitors->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { lstMonitorsChange(); });
    // A refilled list has no selection, and says so without a selection signal.
    connect(treePresenter_->listModel(), &QAbstractItemModel::modelReset, this, &TFrmMainORV::updateMonitorCommands);
    // Called once now, so the commands match the empty selection before any signal arrives.
    updateMonitorCommands();
    lstMonitors->viewport()->installEventFilter(this);
    // WidgetShortcut: Ctrl+F opens the tree's find only while the tree has the focus.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), trvNet, [this] { tiTreeFindClick(); }, Qt::WidgetShortcut);

    mapPresenter_ = std::make_unique<LNMapPresenter>(treeInterface_.get(), pbxMap);
    mapPresenter_->setImages(&imgListMapArea32_);
    pbxMap->setPresenter(mapPresenter_.get());
    treeOperations_ = std::make_unique<LNTreeOperations>(treeInterface_.get(), treePresenter_.get(), mapPresenter_.get());
    treeOperations_->setDialogs(elementDialogs_);
    treeOperations_->setPrompts(prompts_);
    treeOperations_->setLanguage(&language_);
    treeOperations_->setElementEdited([this] { showEditedElements(); });
    projectUser_ = std::make_unique<ProjectUserDialogs>(options_.getBool("is_service"), *prompts_, journal_);
    project_ = std::make_unique<QplProject>(treeInterface_.get(), treePresenter_.get(), mapPresenter_.get(),
                                            projectUser_.get(), &options_, &language_);
    // A stop during a long load is the service's close or a SIGTERM.
    project_->setStopRequest(
        [this] { return (stopRequested_ && stopRequested_()) || (channel_ && channel_->closeWaiting()); });
    // That every user may read a project file with passwords: in the status
    // bar on a desktop as well (the service has the maintain log alone).
    if (!options_.getBool("is_service"))
        project_->setNotice([this](const TextAround& notice) {
            // An empty part joins before and after as one text. Otherwise the part is shown apart
            // from the text around it.
            if (notice.part.empty())
                lblStatus->setText(qtShown(notice.before + notice.after));
            else
                lblStatus->setTextAround(qt(notice.before), qtShown(notice.part), qt(notice.after));
        });
}

QString TFrmMainORV::caption() const
{
    // For example, "<product> <version> - blank" while no project exists.
    return qt(std::string(OrvStrings::kProductName) + " " + OrvStrings::kProgramVersion + " - " +
              (project_ ? shownText(project_->displayName()) : std::string("blank")));
}

void TFrmMainORV::setCaption()
{
    setWindowTitle(caption());
}

std::string TFrmMainORV::text(const std::string& key) const
{
    return language_.getText(key);
}

UserPrompts& TFrmMainORV::prompts() const
{
    return *prompts_;
}

void TFrmMainORV::showAtStart()
{
    // The service's window on no display: nobody sees it, so it is neither
    // laid out nor painted, and its views are brought up to date when it
    // is shown.
    const bool unseen = options_.getBool("is_service") && QGuiApplication::platformName() == "offscreen";
    // A hidden start on a desktop leaves only the tray icon showing. formShow is queued with a
    // zero delay, so it runs from the event loop once this returns.
    if (startHidden_ || unseen) {
        // Only the tray icon shows; the first-show work still has to run,
        // or the monitors would never reach the engine.
        if (!unseen)
            trayIcon_->setVisible(true);
        setUnseen(unseen);
        QTimer::singleShot(0, this, [this] { formShow(); });
        return;
    }
    // startState_ picks minimized or maximized; any other value shows the window normally.
    if (startState_ == "minimized")
        showMinimized();
    else if (startState_ == "maximized")
        showMaximized();
    else
        show();
}

void TFrmMainORV::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Every showing marks the window laid out and seen. formShow itself acts only on the first.
    laidOut_ = true;
    setUnseen(false);
    formShow();
}

void TFrmMainORV::formShow()
{
    // The first-show work runs once: later showings return here.
    if (!firstShow_)
        return;
    fillLanguageMenu();
    language_.loadLanguage(options_.getString("language"));
    firstShow_ = false;
    if (monitorListAtShow_) {
        monitorListAtShow_ = false;
        // The list is filled now only in the list view and with a node selected; 0 means none.
        if (treePresenter_ && !mapViewShown_)
            if (const int selected = treePresenter_->selectedElementId(); selected != 0)
                treePresenter_->showMonitorsOf(selected);
    }
    // From here, tmrCheckMonitorsTimer may start the monitors.
    engineBusy_ = false;
}

void TFrmMainORV::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The map is repainted at the new size; the check covers a resize before the map exists.
    if (pbxMap)
        pbxMap->update();
}

void TFrmMainORV::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // When the window is minimized with auto-hide on and no close running, it goes to the tray.
    // The hiding is queued and checks the state again, so a window restored before the queue runs
    // stays shown.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && minTrayAutoHide_ && !closing_)
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hideToTray();
        });
}

void TFrmMainORV::tmrMainTimer()
{
    // Time is counted in ticks, not read from a clock. For example, 7200 ticks of 500 ms add up to
    // 3,600,000 ms, which shows as 3600 seconds.
    workingTimeMs_ += static_cast<std::uint64_t>(tmrMain->interval());
    lblTime->setText(qt(durationText(static_cast<std::uint32_t>(workingTimeMs_ / 1000), false, language_)));
    // Shifting right by 10 divides by 1024. For example, 52,428,800 becomes 51200, shown in
    // kilobytes.
    lblMemorySize->setText(QString::number(workingSetSize() >> 10) + " " + qt(text("MainWordKb")));
}

void TFrmMainORV::tmrCheckMonitorsTimer()
{
    // While the engine is busy, the timer keeps firing every 100 ms. The first tick after that
    // stops the timer and starts the pending monitors once, checking them when "check_mon" is set.
    if (engineBusy_)
        return;
    tmrCheckMonitors->stop();
    if (treeInterface_)
        treeInterface_->startPendingMonitors(options_.getBool("check_mon"));
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Check all monitors\n"));
}
