#include "forms/TFrmMainORV.h"

#include "views/AlertPresenter.h"
#include "views/JsScriptRunner.h"
#include "actions/ActionClosing.h"
#include "app/AutoStartEntry.h"
#include "app/EngineMessageEvent.h"
#include "app/EngineMessageSink.h"
#include "logs/LCActionLog.h"
#include "common/LCError.h"
#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "logs/LCMonitorLog.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "views/LNMapPresenter.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNTreeOperations.h"
#include "views/LNTreePresenter.h"
#include "model/LNUserAlerts.h"
#include "app/MainWindowChannel.h"
#include "views/NetTreeModel.h"
#include "views/OrvIcons.h"
#include "app/OrvStrings.h"
#include "app/ProcessMemory.h"
#include "app/ProjectUserDialogs.h"
#include "monitoring/QplAoProxy.h"
#include "project/QplProject.h"
#include "common/TUTFIniFile.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <ace/Thread_Manager.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// The four root groups' caption keys, in node order.
const char* const kRootKeys[] = {"MainMyNetworkPlace", "MainGreenMonitors", "MainRedMonitors", "MainBlackMonitors"};

// The monitor list's columns as the form has them, by tag (0 the icon).
const char* const kColumnNames[] = {"", "Name", "Device", "Host", "IP address", "Type", "Interval",
                                    "Time stamp", "Duration", "Stability", "Green/Red/Black", "Result"};
const char* const kColumnItems[] = {"pmColName",          "pmColDevice",       "pmColHost",      "pmColIP",
                                    "pmColType",          "pmColInerval",      "pmColLasttimestamp",
                                    "pmColLastduration",  "pmColStability",    "pmColGRB",       "pmColResult"};
constexpr int kIconColumnWidth = 25;

// How long the engine gets between its stop request and the loop's end.
constexpr auto kEnginePause = std::chrono::milliseconds(100);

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
    int i = 0;
    for (const auto& c : columns)
        list->header()->resizeSection(i++, c.second);
    return list;
}

QAction* makeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* action = new QAction(caption, parent);
    action->setObjectName(name);
    return action;
}

QMenu* makeMenu(QWidget* parent, const char* name, const QString& caption)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(name);
    return menu;
}

} // namespace

TFrmMainORV::TFrmMainORV(const Services& services, QWidget* parent)
    : QMainWindow(parent),
      options_(services.options ? *services.options : *LCOptions::instance()),
      language_(services.language ? *services.language : *LCLanguage::instance()),
      monitorLog_(services.monitorLog ? *services.monitorLog : *LCMonitorLog::instance()),
      actionLog_(services.actionLog ? *services.actionLog : *LCActionLog::instance()),
      channel_(services.channel),
      icmpLibrary_(services.icmpLibrary.empty() ? std::string(IcmpModule::kFileName) : services.icmpLibrary)
{
    setObjectName("FrmMainORV");
    // Every caption made from here on wraps where the map's font breaks it.
    LNTextMeasurer::install(&textMeasurer_);

    createActions();
    createMenus();
    createControls();
    createStatusBar();
    createTrayIcon();
    createTimers();
    miMonitor->menuAction()->setVisible(!mapViewShown_);
    miMap->menuAction()->setVisible(mapViewShown_);
    loadImageLists();

    const bool icmpLoaded = icmpModule_.load(options_.getString("current_dir"), icmpLibrary_);
    openMaintainLog();
    if (!icmpLoaded)
        ORV_LOG(LM_NOTICE, ACE_TEXT("%T  No ICMP library, ICMP checks end black: %C\n"), icmpModule_.error().c_str());

    pnlMap->hide();
    lblMapPath->clear();
    lblStatus->clear();
    miViewTree->setChecked(true);
    miViewMap->setChecked(false);
    pgcLogging->setCurrentIndex(0);
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Start program\n"));

    alerts_ = new AlertPresenter(
        [this](const QString& title, const QString& text, int icon, int ms) {
            // An action's balloon: a click on it must not open the update window.
            trayTag_ = 0;
            showBalloon(title, text, icon, ms);
        },
        this);
    LNUserAlerts::install(alerts_);
    ScriptRunner::install(std::make_shared<JsScriptRunner>());

    engineBusy_ = true;
    startEngine();
    createModel();
    setCaption();
    treeOperations_->newTree();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Init network project: tree and map\n"));

    language_.setMainWindowCallbacks([this] { refreshMonitorCounts(); }, [this] { rebuildMonitorColumns(); });
    applyOptions(true);
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Load program options\n"));

    trvNet->expandAll();
    treePresenter_->selectNode(0);

    if (channel_) {
        // Queued: the request's answer goes out before the close path runs.
        connect(channel_, &MainWindowChannel::closeRequested, this, &TFrmMainORV::closeRequest, Qt::QueuedConnection);
        connect(channel_, &MainWindowChannel::showRequested, this, &TFrmMainORV::showRequest, Qt::QueuedConnection);
        channel_->listen();
    }
    languageForm_ = std::make_unique<LanguageForm>(this, kWindowKey, &language_);
}

TFrmMainORV::~TFrmMainORV()
{
    // Only a window never closed for good gets here with its parts: stop
    // them without questions and without writing any file.
    if (!closed_) {
        if (alerts_)
            alerts_->shutdown();
        ActionClosing::raise();
        stopEngine(true);
        releaseModel();
    }
    languageForm_.reset();
    if (&LNUserAlerts::current() == alerts_)
        LNUserAlerts::install(nullptr);
    if (&LNTextMeasurer::current() == &textMeasurer_)
        LNTextMeasurer::install(nullptr);
}

void TFrmMainORV::createActions()
{
    miFileExit = makeAction(this, "miFileExit", "Exit");
    connect(miFileExit, &QAction::triggered, this, &TFrmMainORV::miFileExitClick);
    miViewTree = makeAction(this, "miViewTree", "Tree and list");
    miViewTree->setCheckable(true);
    miViewMap = makeAction(this, "miViewMap", "Network map");
    miViewMap->setCheckable(true);
    miViewSynchronize = makeAction(this, "miViewSynchronize", "Synchronize views");
    miViewSynchronize->setCheckable(true);
    miViewSynchronize->setChecked(syncViews_);
    connect(miViewSynchronize, &QAction::toggled, this, [this](bool on) { syncViews_ = on; });
    miMapGridShow = makeAction(this, "miMapGridShow", "Show grid");
    miMapGridShow->setCheckable(true);
    miMapGridAlign = makeAction(this, "miMapGridAlign", "Align to grid");
    miMapGridAlign->setCheckable(true);
    miHelpAbout = makeAction(this, "miHelpAbout", "About");
    tmiArrow = makeAction(this, "tmiArrow", "Select");
    tmiArrow->setCheckable(true);
    tmiConnectorAdd = makeAction(this, "tmiConnectorAdd", "Draw connectors");
    tmiConnectorAdd->setCheckable(true);
    tmiGridShow = makeAction(this, "tmiGridShow", "Grid");
    tmiGridShow->setCheckable(true);
    tmiGridAlign = makeAction(this, "tmiGridAlign", "Align");
    tmiGridAlign->setCheckable(true);
    languageItems_ = new QActionGroup(this);
    languageItems_->setExclusive(true);
    connect(languageItems_, &QActionGroup::triggered, this, &TFrmMainORV::miFileLanguagesClick);
}

void TFrmMainORV::createMenus()
{
    miFile = makeMenu(this, "miFile", "&File");
    miFileLanguages = makeMenu(this, "miFileLanguages", "Languages");
    miFile->addMenu(miFileLanguages);
    miFile->addSeparator();
    miFile->addAction(miFileExit);
    miView = makeMenu(this, "miView", "&View");
    miView->addAction(miViewTree);
    miView->addAction(miViewMap);
    miView->addSeparator();
    miView->addAction(miViewSynchronize);
    miNetwork = makeMenu(this, "miNetwork", "&Network");
    miNetwork->setEnabled(false);
    miMonitor = makeMenu(this, "miMonitor", "&Monitor");
    miMap = makeMenu(this, "miMap", "M&ap");
    miMap->addAction(miMapGridShow);
    miMap->addAction(miMapGridAlign);
    miHelp = makeMenu(this, "miHelp", "&Help");
    miHelp->addAction(miHelpAbout);
    for (QMenu* menu : {miFile, miView, miNetwork, miMonitor, miMap, miHelp})
        menuBar()->addMenu(menu);

    pmColumns = makeMenu(this, "pmColumns", QString());
    for (int i = 0; i < 11; ++i) {
        QAction* item = makeAction(pmColumns, kColumnItems[i], kColumnNames[i + 1]);
        item->setCheckable(true);
        item->setChecked(true);
        connect(item, &QAction::triggered, this, &TFrmMainORV::pmColumnClick);
        pmColumns->addAction(item);
        columnItems_[static_cast<std::size_t>(i)] = item;
    }
}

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
    trvNet = new QTreeView(pnlNetTree);
    trvNet->setObjectName("trvNet");
    trvNet->setHeaderHidden(true);
    trvNet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeLayout->addWidget(trvNet);

    pnlMonitors = new QWidget(splPanels);
    pnlMonitors->setObjectName("pnlMonitors");
    auto* listLayout = new QVBoxLayout(pnlMonitors);
    listLayout->setContentsMargins(0, 0, 0, 0);
    lstMonitors = new QTreeView(pnlMonitors);
    lstMonitors->setObjectName("lstMonitors");
    lstMonitors->setRootIsDecorated(false);
    lstMonitors->setUniformRowHeights(true);
    lstMonitors->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstMonitors->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstMonitors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstMonitors->header()->setStretchLastSection(false);
    lstMonitors->header()->setContextMenuPolicy(Qt::CustomContextMenu);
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
    for (QAction* item : {tmiArrow, tmiConnectorAdd, tmiGridShow, tmiGridAlign})
        tlbMap->addAction(item);
    mapLayout->addWidget(tlbMap);
    sbxMap = new QScrollArea(pnlMap);
    sbxMap->setObjectName("sbxMap");
    pbxMap = new QWidget;
    pbxMap->setObjectName("pbxMap");
    pbxMap->setAutoFillBackground(true);
    pbxMap->setPalette(QPalette(Qt::white));
    sbxMap->setWidget(pbxMap);
    mapLayout->addWidget(sbxMap);
    viewsLayout->addWidget(pnlMap);

    pnlLogging = new QWidget(splMain);
    pnlLogging->setObjectName("pnlLogging");
    auto* logLayout = new QVBoxLayout(pnlLogging);
    logLayout->setContentsMargins(0, 0, 0, 0);
    pgcLogging = new QTabWidget(pnlLogging);
    pgcLogging->setObjectName("pgcLogging");
    pgcLogging->tabBar()->hide();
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
    page("tabThisActivityLog");
    QWidget* tabActionLog = page("tabActionLog");
    lstActionLog = makeLogList(tabActionLog, "lstActionLog",
                               {{"Timestamp", 150}, {"Action event", 250}, {"Result", 450}});
    tabActionLog->layout()->addWidget(lstActionLog);
    logLayout->addWidget(pgcLogging);

    splMain->addWidget(views);
    splMain->addWidget(pnlLogging);
    splMain->setStretchFactor(0, 1);
    splPanels->setStretchFactor(1, 1);
    setCentralWidget(splMain);
}

void TFrmMainORV::createStatusBar()
{
    const auto label = [this](const char* name, bool permanent) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        if (permanent)
            statusBar()->addPermanentWidget(l);
        else
            statusBar()->addWidget(l, 1);
        return l;
    };
    lblStatus = label("lblStatus", false);
    lblMapPath = label("lblMapPath", false);
    lblMonitorsCount = label("lblMonitorsCount", true);
    lblTime = label("lblTime", true);
    lblMemorySize = label("lblMemorySize", true);
    lblMonitorsCount->setText("0/0/0");
}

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
}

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
    imlTrayIcons16_ = OrvIcons::list(
        {"QPL_TRAY_ICON_1", "QPL_TRAY_ICON_2", "QPL_TRAY_ICON_3", "QPL_TRAY_ICON_4", "QPL_TRAY_ICON_5"}, 16);
    const QIcon mainIcon = OrvIcons::icon("MAINICON", 32);
    setWindowIcon(mainIcon);
    if (trayIcon_)
        trayIcon_->setIcon(imlTrayIcons16_.front());
    if (treePresenter_) {
        treePresenter_->treeModel()->setImages(imgListTree16_);
        treePresenter_->listModel()->setImages(imlListMon16_, imlListMonOverlay16_);
    }
}

void TFrmMainORV::openMaintainLog()
{
    LCMaintainLog::instance()->openInFolder(options_.getString("current_dir"));
}

void TFrmMainORV::startEngine()
{
    ++engineGeneration_;
    engineSink_ = std::make_unique<EngineMessageSink>(this, engineGeneration_);
    engineProxy_ = std::make_unique<QplAoProxy>();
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
    std::vector<int> allTags;
    for (int tag = 1; tag < MonitorListModel::kTagCount; ++tag)
        allTags.push_back(tag);
    treePresenter_->listModel()->setColumns(allTags, columnCaptions());
    lstMonitors->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    lstMonitors->header()->resizeSection(0, kIconColumnWidth);
    connect(trvNet->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmMainORV::trvNetChange);

    mapPresenter_ = std::make_unique<LNMapPresenter>(treeInterface_.get(), pbxMap);
    treeOperations_ = std::make_unique<LNTreeOperations>(treeInterface_.get(), treePresenter_.get(), mapPresenter_.get());
    projectUser_ = std::make_unique<ProjectUserDialogs>(options_.getBool("is_service"));
    project_ = std::make_unique<QplProject>(treeInterface_.get(), treePresenter_.get(), mapPresenter_.get(),
                                            projectUser_.get(), &options_, &language_);
}

QString TFrmMainORV::caption() const
{
    return qt(std::string(OrvStrings::kProductName) + " " + OrvStrings::kProgramVersion + " - " +
              (project_ ? project_->displayName() : std::string("blank")));
}

void TFrmMainORV::setCaption()
{
    setWindowTitle(caption());
}

std::string TFrmMainORV::text(const std::string& key) const
{
    return language_.getText(key);
}

void TFrmMainORV::showAtStart()
{
    if (startHidden_) {
        // Only the tray icon shows; the first-show work still has to run,
        // or the monitors would never reach the engine.
        trayIcon_->setVisible(true);
        QTimer::singleShot(0, this, [this] { formShow(); });
        return;
    }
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
    laidOut_ = true;
    formShow();
}

void TFrmMainORV::formShow()
{
    if (!firstShow_)
        return;
    fillLanguageMenu();
    language_.loadLanguage(options_.getString("language"));
    firstShow_ = false;
    engineBusy_ = false;
}

void TFrmMainORV::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (pbxMap)
        pbxMap->update();
}

void TFrmMainORV::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && minTrayAutoHide_ && !closing_)
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                hideToTray();
        });
}

// ---- engine messages

bool TFrmMainORV::event(QEvent* event)
{
    if (auto* message = dynamic_cast<EngineMessageEvent*>(event)) {
        dispatchEngineMessage(*message);
        return true;
    }
    return QMainWindow::event(event);
}

void TFrmMainORV::dispatchEngineMessage(const EngineMessageEvent& event)
{
    // A message of an engine since replaced names elements of a project that
    // may be gone, and its ids may now belong to other elements.
    if (event.generation() != engineGeneration_)
        return;
    switch (event.message().message) {
    case LEMessageSink::WM_MONITOR_REFRESH:
        onRefreshMonitor(event.message());
        break;
    case LEMessageSink::WM_MONITOR_RESULT:
        onMonitorResult(event.message());
        break;
    default:  // engine notices and timer errors: nothing to show
        break;
    }
}

LNElement* TFrmMainORV::findElement(int id) const
{
    if (!treeInterface_ || id == 0)
        return nullptr;
    const auto it = treeInterface_->findById(id);
    return it == treeInterface_->tree()->end() ? nullptr : *it;
}

void TFrmMainORV::onRefreshMonitor(const LEMessage& message)
{
    if (!treePresenter_ || message.elementId == 0)
        return;
    const int row = treePresenter_->findListItem(message.elementId);
    if (row < 0)
        return;
    LNElement* element = findElement(message.elementId);
    if (element && element->kind() == ElementMonitor)
        treePresenter_->fillListItem(row, static_cast<LNMonitor*>(element));
}

void TFrmMainORV::decrementColor(const std::string& word)
{
    if (word == "green")
        --monitorsGreen_;
    else if (word == "red")
        --monitorsRed_;
    else if (word == "black")
        --monitorsBlack_;
}

void TFrmMainORV::onMonitorResult(const LEMessage& message)
{
    if (!treePresenter_ || message.elementId == 0)
        return;
    const std::string before = message.text ? message.text : "";
    LNElement* named = findElement(message.elementId);
    bool monitorReport = message.monitorId != 0 && message.elementId == message.monitorId;
    if (message.monitorId == 0)  // no monitor given: go by what the element is
        monitorReport = named && named->kind() == ElementMonitor;

    if (!monitorReport) {
        // A removal naming the group or the device of the removed monitor;
        // that element may be gone too, but the count must still drop.
        if (!named && message.monitorId == 0)
            return;
        decrementColor(before);
        showMonitorCounts();
        redrawDeviceNode(named);
        return;
    }

    // The counters follow the state the message reports, not the monitor's
    // live fields, which a later check may already have changed.
    const int state = message.runState;
    const int color = message.color;
    bool redisplay = false;
    if (state == RunScheduled || state == RunChecking) {
        const char* word = colorWord(color);
        if (color != ColorGray && before != word) {
            if (color == ColorGreen)
                ++monitorsGreen_;
            else if (color == ColorRed)
                ++monitorsRed_;
            else if (color == ColorBlack)
                ++monitorsBlack_;
            decrementColor(before);
            redisplay = true;
        }
    } else if (state == RunPaused) {
        decrementColor(before);
        redisplay = before != "pause";
    } else if (state == RunStopped) {
        decrementColor(before);
        redisplay = before == "green" || before == "red" || before == "black" || before == "gray";
    }

    auto* monitor = named && named->kind() == ElementMonitor ? static_cast<LNMonitor*>(named) : nullptr;
    if (monitor && state == RunScheduled && color >= ColorGreen && color <= ColorBlack)
        addMonitorRecord(monitor, color);
    if (redisplay)
        showMonitorCounts();
    if (!monitor)
        return;
    treePresenter_->fillListItem(treePresenter_->findListItem(monitor->id()), monitor);
    redrawDeviceNode(treeInterface_->parentOf(monitor));
}

void TFrmMainORV::addMonitorRecord(LNMonitor* monitor, int color)
{
    const std::string status = monitor->statusText();
    if (status.empty() || status == "Checking")
        return;
    const LNDevice* device = monitor->device();
    LCMonitorRecord record;
    record.setTime(platform::localNow());
    record.setField("TIME_STAMP", dateTimeText(record.time()));
    record.setField("MONITOR_NAME", monitor->name());
    record.setField("DEVICE_NAME", device ? device->name() : std::string());
    // The address as the device gives it: resolving a name here would hold
    // up the window.
    record.setField("IP_ADDRESS", monitor->ipAddress());
    record.setField("RESULT", status);
    record.setIntField("ID", monitor->id());
    record.setIntField("PORT", monitor->servicePort());
    record.setIntField("MONITOR_TYPE", monitor->monitorKind());
    record.setIntField("MONITOR_COLOR", color);
    record.setField("HOST_NAME", device ? device->hostName() : std::string());
    monitorLog_.add(record);
    if (syncViews_ && mapPresenter_ && miViewMap->isChecked())
        mapPresenter_->paint();
}

void TFrmMainORV::redrawDeviceNode(LNElement* element)
{
    if (!element || element->kind() != ElementDevice || !treePresenter_)
        return;
    NetTreeModel* model = treePresenter_->treeModel();
    NetTreeModel::Node* node = model->nodeAt(treePresenter_->nodeIndexOf(element->id()));
    if (node && node->elementId == element->id())
        model->setImage(node, node->image);
}

void TFrmMainORV::resetColorCounters()
{
    monitorsGreen_ = monitorsRed_ = monitorsBlack_ = 0;
    showMonitorCounts();
}

void TFrmMainORV::refreshMonitorCounts()
{
    showMonitorCounts();
}

void TFrmMainORV::showMonitorCounts()
{
    if (!treeInterface_ || !treePresenter_)
        return;
    monitorsAll_ = treeInterface_->monitorCount();
    lblMonitorsCount->setText(QString("%1/%2/%3").arg(monitorsAll_).arg(monitorsGreen_).arg(monitorsRed_));
    const int counts[] = {0, monitorsGreen_, monitorsRed_, monitorsBlack_};
    const auto& top = treePresenter_->treeModel()->topLevel();
    for (std::size_t i = 0; i < 4 && i < top.size(); ++i) {
        std::string caption = text(kRootKeys[i]);
        if (i > 0)
            caption += " (" + std::to_string(counts[i]) + ")";
        NetTreeModel::Node* node = top[i].get();
        treePresenter_->treeModel()->setCaption(node, qt(caption));
        LNElement* element = findElement(node->elementId);
        if (element && element->kind() == ElementGroup)
            static_cast<LNGroup*>(element)->setName(caption);
    }
}

// ---- columns and languages

std::array<QString, MonitorListModel::kTagCount> TFrmMainORV::columnCaptions() const
{
    std::array<QString, MonitorListModel::kTagCount> captions;
    for (int tag = 1; tag < MonitorListModel::kTagCount; ++tag) {
        const std::string caption = text("MainList" + std::to_string(tag + 1));
        captions[static_cast<std::size_t>(tag)] = caption.empty() ? QString(kColumnNames[tag]) : qt(caption);
    }
    return captions;
}

void TFrmMainORV::rebuildMonitorColumns()
{
    if (!treePresenter_)
        return;
    std::string mask = options_.getString("columns").substr(0, 11);
    mask.resize(11, '0');
    for (char& c : mask)
        if (c != '1')
            c = '0';
    options_.setString("columns", mask);
    const auto captions = columnCaptions();
    for (int i = 0; i < 11; ++i) {
        QAction* item = columnItems_[static_cast<std::size_t>(i)];
        item->setChecked(mask[static_cast<std::size_t>(i)] == '1');
        item->setText(captions[static_cast<std::size_t>(i + 1)]);
    }

    MonitorListModel* model = treePresenter_->listModel();
    QHeaderView* header = lstMonitors->header();
    const std::vector<int> present = model->columnTags();
    for (int column = 0; column < static_cast<int>(present.size()); ++column)
        options_.setInt("lstMonitors" + std::to_string(present[static_cast<std::size_t>(column)] + 1),
                        header->sectionSize(column));
    options_.setInt("lstMonitors", 12);

    std::vector<int> tags;
    for (int tag = 1; tag < MonitorListModel::kTagCount; ++tag)
        if (mask[static_cast<std::size_t>(tag - 1)] == '1')
            tags.push_back(tag);
    model->clear();
    model->setColumns(tags, captions);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, kIconColumnWidth);
    const std::vector<int>& shown = model->columnTags();
    for (int column = 1; column < static_cast<int>(shown.size()); ++column) {
        const int width = options_.getInt("lstMonitors" + std::to_string(shown[static_cast<std::size_t>(column)] + 1));
        header->resizeSection(column, width > 0 ? width : kIconColumnWidth);
    }
    if (const int selected = treePresenter_->selectedElementId(); selected != 0)
        treePresenter_->showMonitorsOf(selected);
}

void TFrmMainORV::pmColumnClick()
{
    auto* item = qobject_cast<QAction*>(sender());
    const auto it = std::find(columnItems_.begin(), columnItems_.end(), item);
    if (it == columnItems_.end())
        return;
    std::string mask = options_.getString("columns").substr(0, 11);
    mask.resize(11, '0');
    mask[static_cast<std::size_t>(it - columnItems_.begin())] = item->isChecked() ? '1' : '0';
    options_.setString("columns", mask);
    rebuildMonitorColumns();
}

void TFrmMainORV::fillLanguageMenu()
{
    const std::filesystem::path folder = options_.getString("current_dir") + "languages";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".ini" && !entry.is_directory(ec))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string caption;
        std::string name;
        try {
            TUTFIniFile ini(file.string());
            caption = ini.ReadString("Translation", "Language", "");
            name = ini.ReadString("Translation", "Name", "");
        } catch (const LCError&) {
            continue;  // unreadable: not offered
        }
        if (caption.empty() || name.empty())
            continue;
        // The name travels in the item's data: it need not be usable as an
        // object name, and two files may even share it.
        QAction* item = makeAction(miFileLanguages, ("mi" + name).c_str(), qt(caption));
        item->setCheckable(true);
        item->setData(qt(name));
        item->setChecked(name == options_.getString("language"));
        languageItems_->addAction(item);
        miFileLanguages->addAction(item);
    }
}

void TFrmMainORV::miFileLanguagesClick(QAction* item)
{
    const std::string name = item->data().toString().toStdString();
    if (name != language_.languageName())
        language_.loadLanguage(name);
}

void TFrmMainORV::trvNetChange()
{
    if (!treePresenter_ || projectLoading_)
        return;
    const NetTreeModel::Node* node = treePresenter_->treeModel()->nodeOf(trvNet->currentIndex());
    if (node && !mapViewShown_)
        treePresenter_->showMonitorsOf(node->elementId);
}

// ---- options

void TFrmMainORV::readListWidths(QTreeWidget* list, const std::string& name)
{
    for (int i = 0; i < list->columnCount(); ++i)
        if (const int width = options_.getInt(name + std::to_string(i + 1)); width > 0)
            list->header()->resizeSection(i, width);
}

void TFrmMainORV::writeListWidths(QTreeWidget* list, const std::string& name)
{
    for (int i = 0; i < list->columnCount(); ++i)
        options_.setInt(name + std::to_string(i + 1), list->header()->sectionSize(i));
    options_.setInt(name, list->columnCount());
}

void TFrmMainORV::applyOptions(bool startUp)
{
    if (startUp)
        options_.loadOptions();
    trayIcon_->setVisible(options_.getBool("tray_icon"));
    if (startUp) {
        QHeaderView* header = lstMonitors->header();
        const int columns = treePresenter_ ? treePresenter_->listModel()->columnCount() : 0;
        for (int i = 1; i < columns; ++i)
            if (const int width = options_.getInt("lstMonitors" + std::to_string(i + 1)); width > 0)
                header->resizeSection(i, width);
        readListWidths(lstAllMonitorLog, "lstAllMonitorLog");
        readListWidths(lstThisMonitorLog, "lstThisMonitorLog");
        readListWidths(lstActionLog, "lstActionLog");

        const int treeWidth = options_.getInt("splPanels");
        const int logHeight = options_.getInt("splMain");
        const int width = options_.getInt("width");
        const int height = options_.getInt("height");
        splPanels->setSizes({treeWidth, std::max(1, width - treeWidth)});
        splMain->setSizes({std::max(1, height - logHeight), logHeight});
        resize(width, height);
        move(options_.getInt("left"), options_.getInt("top"));

        const std::string state = options_.getString("win_state");
        startState_ = state == "minimized" ? "minimized" : state == "maximized" ? "maximized" : "normal";
        startHidden_ = startState_ == "minimized" && options_.getBool("min_tray");

        if (options_.getBool("check_updates"))
            tmrUpdate->start();

        const std::string last = options_.getString("last_opened");
        std::error_code ec;
        if (options_.getBool("load_data") && !last.empty() && std::filesystem::exists(last, ec) && project_ &&
            project_->open(true) == QplProject::Done) {
            tmrCheckMonitors->start();
            setCaption();
            trvNet->expandAll();
            treePresenter_->selectNode(0);
        }
    }
    minTrayAutoHide_ = options_.getBool("min_tray");
    const bool middle = options_.getBool("map_middle");
    if (mapPresenter_)
        mapPresenter_->setMiddleButtonLines(middle);
    setAutoStart(options_.getBool("auto_start"));
    connectorMode_ = middle;
    tmiConnectorAdd->setEnabled(!middle);
    pbxMap->resize(options_.getInt("map_width"), options_.getInt("map_height"));
    pbxMap->update();
    tmiArrow->setChecked(true);
    const bool grid = options_.getBool("map_grid");
    const bool align = grid && options_.getBool("map_align");
    miMapGridShow->setChecked(grid);
    tmiGridShow->setChecked(grid);
    miMapGridAlign->setChecked(align);
    tmiGridAlign->setChecked(align);
    if (mapPresenter_) {
        mapPresenter_->setGridShown(grid);
        mapPresenter_->setSnapToGrid(align);
    }
    monitorLogPath();
}

void TFrmMainORV::saveOptions()
{
    if (treePresenter_) {
        const std::vector<int>& tags = treePresenter_->listModel()->columnTags();
        for (int column = 0; column < static_cast<int>(tags.size()); ++column)
            options_.setInt("lstMonitors" + std::to_string(tags[static_cast<std::size_t>(column)] + 1),
                            lstMonitors->header()->sectionSize(column));
    }
    options_.setInt("lstMonitors", 12);
    writeListWidths(lstAllMonitorLog, "lstAllMonitorLog");
    writeListWidths(lstThisMonitorLog, "lstThisMonitorLog");
    writeListWidths(lstActionLog, "lstActionLog");
    if (laidOut_) {
        options_.setInt("splPanels", splPanels->sizes().value(0));
        options_.setInt("splMain", splMain->sizes().value(1));
    }

    if (options_.getString("win_state") != "minimized")
        options_.setString("win_state", windowState() & Qt::WindowMaximized || isMinimized() ? "maximized" : "normal");
    if (!(windowState() & Qt::WindowMaximized)) {
        const QRect place = isMinimized() ? normalGeometry() : geometry();
        options_.setInt("width", place.width());
        options_.setInt("height", place.height());
        options_.setInt("left", place.left());
        options_.setInt("top", place.top());
    }
    const bool grid = tmiGridShow->isChecked();
    options_.setBool("map_grid", grid);
    options_.setBool("map_align", grid && tmiGridAlign->isChecked());
    options_.saveOptions();
}

void TFrmMainORV::setAutoStart(bool on)
{
    AutoStartEntry::set(on, options_.getString("current_dir") + OrvStrings::kProgramFile);
}

void TFrmMainORV::monitorLogPath()
{
    const std::string type = options_.getString("log_type");
    std::string file;
    if (type == "no") {
    } else if (type == "single") {
        file = options_.getString("log_file");
    } else {
        const std::string name = project_ ? project_->displayName() : std::string("blank");
        if (name != "blank") {
            const std::string extension = options_.getInt("log_style") == 1 ? ".html" : ".log";
            file = name;
            if (const auto at = file.find(".xml"); at != std::string::npos)
                file.replace(at, 4, extension);
            else
                file += extension;
        }
    }
    monitorLog_.setFileName(file);
    monitorLog_.setLimit(static_cast<std::size_t>(std::max(0, options_.getInt("log_limit"))));
    actionLog_.setLimit(50);
}

// ---- timers

void TFrmMainORV::tmrMainTimer()
{
    workingTimeMs_ += static_cast<std::uint64_t>(tmrMain->interval());
    lblTime->setText(qt(durationText(static_cast<std::uint32_t>(workingTimeMs_ / 1000), false, language_)));
    lblMemorySize->setText(QString::number(workingSetSize() >> 10) + " " + qt(text("MainWordKb")));
}

void TFrmMainORV::tmrCheckMonitorsTimer()
{
    if (engineBusy_)
        return;
    tmrCheckMonitors->stop();
    if (treeInterface_)
        treeInterface_->startPendingMonitors(options_.getBool("check_mon"));
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Check all monitors\n"));
}

// ---- tray

void TFrmMainORV::hideToTray()
{
    trayIcon_->setVisible(true);
    hide();
}

void TFrmMainORV::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    const bool minTray = options_.getBool("min_tray");
    if (minTray && isVisible() && !isMinimized()) {
        hideToTray();
        return;
    }
    showRequest();
}

void TFrmMainORV::pmiTrayShowClick()
{
    showRequest();
}

void TFrmMainORV::pmiTrayMinimizeClick()
{
    hideToTray();
}

void TFrmMainORV::showRequest()
{
    if (closed_)
        return;
    // Back in the state it had: a maximised window hidden to the tray comes
    // back maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    trayIcon_->setVisible(options_.getBool("tray_icon"));
    raise();
    activateWindow();
}

void TFrmMainORV::showBalloon(const QString& title, const QString& text, int icon, int milliseconds)
{
    trayIcon_->showMessage(title, text, static_cast<QSystemTrayIcon::MessageIcon>(icon), milliseconds);
}

void TFrmMainORV::onUpdateResult(int status, bool quiet)
{
    const QString title = OrvStrings::kProductName;
    if (status == 0 && !quiet)
        QMessageBox::critical(this, title, qt(text("UpdateConnectionError")));
    else if (status == 1 && !quiet)
        QMessageBox::information(this, title, qt(text("UpdateNoUpdates")));
    else if (status == 2 && quiet) {
        showBalloon(title, qt(text("MainUpdateAvailable")), QSystemTrayIcon::Information, 100000);
        trayTag_ = 1;
    }
}

// ---- closing

void TFrmMainORV::closeRequest()
{
    // Under the service nobody can bring a hidden window back: its stop must
    // end the program, or every stop would end in a kill that loses the logs.
    if (options_.getBool("is_service"))
        exitRequested_ = true;
    close();
}

void TFrmMainORV::terminationRequest()
{
    exitRequested_ = true;
    close();
}

void TFrmMainORV::miFileExitClick()
{
    exitRequested_ = true;
    close();
}

void TFrmMainORV::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    if (closing_) {  // a second request while the save question is up
        event->ignore();
        return;
    }
    closing_ = true;
    const CloseAction action = formClose();
    closing_ = false;
    if (action != CloseAction::Free) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
    emit finished();
}

TFrmMainORV::CloseAction TFrmMainORV::formClose()
{
    if (options_.getBool("min_close") && !exitRequested_) {
        hideToTray();
        return CloseAction::Hide;
    }
    monitorLog_.save(0);
    if (!options_.getBool("is_service") && askSaveOnExit_) {
        QMessageBox box(QMessageBox::Question, OrvStrings::kProductName, qt(text("MainWantToSaveProjectExit")),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        const int answer = box.exec();
        if (answer == QMessageBox::Cancel)
            return CloseAction::None;
        if (answer == QMessageBox::Yes) {
            project_->save();
            if (project_->displayName() == "blank")
                return CloseAction::None;
        }
    }
    saveOptions();
    // No box, script or wait of an action may hold up the wait for the
    // action threads below.
    alerts_->shutdown();
    ActionClosing::raise();
    stopEngine(true);
    for (QTimer* timer : {tmrCheckMonitors, tmrEyeWink, tmrLogging, tmrMain, tmrMaintain, tmrUpdate})
        timer->stop();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Finish monitoring kernel\n"));
    releaseModel();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Finish network project: tree and map\n"));
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Save program options\n"));
    LNUserAlerts::install(nullptr);
    icmpModule_.unload();
    trayIcon_->hide();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Finish program\n"));
    ORV_LOG(LM_INFO, ACE_TEXT("<<\n\n"));
    return CloseAction::Free;
}

void TFrmMainORV::stopEngine(bool waitForThreads)
{
    if (!engineProxy_)
        return;
    engineProxy_->stop_engine();
    std::this_thread::sleep_for(kEnginePause);
    engineProxy_->stop_scheduler();
    if (treeInterface_)
        treeInterface_->setEngine(nullptr);
    engineProxy_.reset();  // waits for the engine thread
    engineSink_.reset();
    if (waitForThreads)
        ACE_Thread_Manager::instance()->wait();
}

void TFrmMainORV::releaseModel()
{
    language_.setMainWindowCallbacks({}, {});
    treeOperations_.reset();
    mapPresenter_.reset();
    treePresenter_.reset();
    project_.reset();
    treeInterface_.reset();
    LNTextMeasurer::install(nullptr);
}

void TFrmMainORV::restartEngine()
{
    if (!engineProxy_)
        return;
    stopEngine(false);
    startEngine();
    if (treeInterface_)
        treeInterface_->setEngine(engineProxy_.get());
}
