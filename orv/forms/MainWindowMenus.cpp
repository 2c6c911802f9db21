// The main window's menus, pop-up menus and toolbars: every item under its
// form name, with its caption and picture, and the wiring of the items to
// their commands.
#include "forms/TFrmMainORV.h"

#include "forms/MainWindowParts.h"
#include "views/MapCanvas.h"
#include "views/OrvIcons.h"

#include <QActionGroup>
#include <QSignalBlocker>
#include <QTimer>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using mainwindow::kColumnNames;
using mainwindow::makeAction;
using mainwindow::makeMenu;

namespace {

// The column menu's items, by the column they show. The names are the
// form's, kept word for word, "pmColInerval" with its slip included: they are
// the items' object names, which outside tools and tests look up.
const char* const kColumnItems[] = {"pmColName",         "pmColDevice",    "pmColHost",  "pmColIP",
                                    "pmColType",         "pmColInerval",   "pmColLasttimestamp",
                                    "pmColLastduration", "pmColStability", "pmColGRB",   "pmColResult"};

// The map toolbar's device buttons by device type; the kinds from the modem
// on sit in the drop-down of tiOtherDevicesM.
struct DeviceButton
{
    // Object name given to the button's action; each is distinct, so the action can be found by
    // name.
    const char* name;
    // Text shown on the button, or on the item in the drop-down for the kinds from the modem on.
    const char* caption;
    // Device type. It is stored as the action's data and read back by mapAddDevice, and by
    // applyMenuImages to choose the picture.
    int type;
};
// Types run from 0 to 13 in table order. mapDeviceButtons_ is filled in this order, so the buttons
// keep it wherever they are listed.
const DeviceButton kDeviceButtons[] = {
    {"tiWorkstationM", "Workstation", 0}, {"tiLaptopM", "Laptop", 1},        {"tiMacM", "Mac", 2},
    {"tiServerM", "Server", 3},           {"tiLinuxM", "Linux", 4},          {"tiRouterM", "Router", 5},
    {"tiSwitchM", "Switch", 6},           {"tiRemoteHostM", "Remote host", 7}, {"tiModemM", "Modem", 8},
    {"tiPrinterM", "Printer", 9},         {"tiPDAM", "PDA", 10},             {"tiMobileM", "Mobile", 11},
    {"tiFaxM", "Fax", 12},                {"tiSatelliteM", "Satellite", 13},
};
// Splits the table in two. Types below it get actions owned by the window; types at or above it go
// into the drop-down. The same value moves their picture index one place further in
// applyMenuImages.
constexpr int kFirstOtherDevice = 8;

// Returns the same action, so creation, check mark and assignment fit in one statement. The mark
// defaults to clear.
QAction* checkable(QAction* item, bool checked = false)
{
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

// A separator is made as a named action, not with addSeparator, so it can be placed in a list
// passed to addActions and still be found by its object name.
QAction* separator(QObject* parent, const char* name)
{
    QAction* item = makeAction(parent, name, QString());
    item->setSeparator(true);
    return item;
}

} // namespace

// Creates every command action with the window as parent, before anything else uses them.
// createCommandMenus, createTreeToolbar, createLogSelector, applyMenuImages, connectCommands and
// connectMapCommands all dereference these members, so this must run first. Menus and toolbars are
// built from the same actions, so a menu item and its toolbar button share their enabled and
// checked state.
void TFrmMainORV::createCommandActions()
{
    QObject* p = this;
    miFileNew = makeAction(p, "miFileNew", "New");
    miFileOpen = makeAction(p, "miFileOpen", "Open...");
    miFileSave = makeAction(p, "miFileSave", "Save");
    miFileSaveAs = makeAction(p, "miFileSaveAs", "Save as...");
    miFileOptions = makeAction(p, "miFileOptions", "Options...");
    miFileExit = makeAction(p, "miFileExit", "Exit");

    // The two view items are checkable but start unmarked here. Their marks are left to the
    // handlers they are connected to.
    miViewTree = checkable(makeAction(p, "miViewTree", "Tree and list"));
    miViewMap = checkable(makeAction(p, "miViewMap", "Network map"));
    // The starting mark follows syncViews_. connectCommands keeps syncViews_ following the mark
    // from then on.
    miViewSynchronize = checkable(makeAction(p, "miViewSynchronize", "Synchronize views"), syncViews_);
    // The All monitors page is the one marked at start, matching its selector button at 423.
    miViewAllMonitorLog = checkable(makeAction(p, "miViewAllMonitorLog", "All monitors log"), true);
    miViewThisMonitorLog = checkable(makeAction(p, "miViewThisMonitorLog", "This monitor log"));
    miViewActivityLog = checkable(makeAction(p, "miViewActivityLog", "Activity"));
    miViewActionLog = checkable(makeAction(p, "miViewActionLog", "Executed actions"));
    // A QActionGroup is exclusive by default, so marking one log page clears the other three.
    auto* pages = new QActionGroup(p);
    for (QAction* item : {miViewAllMonitorLog, miViewThisMonitorLog, miViewActivityLog, miViewActionLog})
        pages->addAction(item);
    miViewExportLogToFile = makeAction(p, "miViewExportLogToFile", "Export log to text file...");
    miViewExportLogToHTML = makeAction(p, "miViewExportLogToHTML", "Export log to HTML...");
    miViewExportLogToXML = makeAction(p, "miViewExportLogToXML", "Export log to XML...");

    miGroupAdd = makeAction(p, "miGroupAdd", "Add group...");
    miGroupRemove = makeAction(p, "miGroupRemove", "Remove group");
    miGroupProp = makeAction(p, "miGroupProp", "Group properties...");
    miDeviceAdd = makeAction(p, "miDeviceAdd", "Add device...");
    miDeviceRemove = makeAction(p, "miDeviceRemove", "Remove device");
    miDeviceProp = makeAction(p, "miDeviceProp", "Device properties...");

    miMonitorAdd = makeAction(p, "miMonitorAdd", "Add monitor...");
    miMonitorProp = makeAction(p, "miMonitorProp", "Monitor properties...");
    miMonitorRemove = makeAction(p, "miMonitorRemove", "Remove monitor");
    miMonitorCopy = makeAction(p, "miMonitorCopy", "Copy monitor");
    miMonitorClone = makeAction(p, "miMonitorClone", "Clone monitor");
    // Placed in the Monitor menu's list between the editing and checking items, which addActions
    // could not do with addSeparator.
    miMonitorSep1 = separator(p, "miMonitorSep1");
    miMonitorCheck = makeAction(p, "miMonitorCheck", "Check now");
    miMonitorCheckAll = makeAction(p, "miMonitorCheckAll", "Check all");
    miMonitorCheckDead = makeAction(p, "miMonitorCheckDead", "Check dead monitors");
    miMonitorCheckAllDevice = makeAction(p, "miMonitorCheckAllDevice", "Check all of the device");
    miMonitorCheckAllGroup = makeAction(p, "miMonitorCheckAllGroup", "Check all of the group");
    miMonitorPause = makeAction(p, "miMonitorPause", "Pause");
    miMonitorStop = makeAction(p, "miMonitorStop", "Stop");
    miMonitorActionsEnable = makeAction(p, "miMonitorActionsEnable", "Enable actions");
    miMonitorActionsDisable = makeAction(p, "miMonitorActionsDisable", "Disable actions");
    miMonitorAddAction = makeAction(p, "miMonitorAddAction", "Add action...");
    // Hidden actions still exist and are still added to the Monitor menu at 548, so the menu's
    // layout code needs no special case. A hidden action shows no item.
    for (QAction* hidden : {miMonitorCopy, miMonitorClone, miMonitorCheckDead, miMonitorCheckAllDevice,
                            miMonitorCheckAllGroup})
        hidden->setVisible(false);

    // The Select tool starts marked in the menu. miMapArrowClick and miMapConnectorAddClick then
    // keep the menu item and the toolbar button of each tool marked alike.
    miMapArrow = checkable(makeAction(p, "miMapArrow", "Select"), true);
    miMapHand = makeAction(p, "miMapHand", "Hand");
    // The map moves with its scroll bars and the wheel: a hand tool that
    // could never be chosen stays out of the menu.
    miMapHand->setEnabled(false);
    miMapHand->setVisible(false);
    // Connector and grid items are checkable so that their marks can mirror the toolbar pair. The
    // map handlers in the map file set both items of each pair on every click.
    miMapConnectorAdd = checkable(makeAction(p, "miMapConnectorAdd", "Draw connectors"));
    miMapGridShow = checkable(makeAction(p, "miMapGridShow", "Show grid"));
    miMapGridAlign = checkable(makeAction(p, "miMapGridAlign", "Align to grid"));

    miToolsScanWizard = makeAction(p, "miToolsScanWizard", "Discovery wizard...");
    miToolsStartQMK = makeAction(p, "miToolsStartQMK", "Quillmark");
    miHelpContents = makeAction(p, "miHelpContents", "Contents");
    miHelpVisit = makeAction(p, "miHelpVisit", "Visit the web site");
    miHelpCheck = makeAction(p, "miHelpCheck", "Check for updates");
    miHelpAbout = makeAction(p, "miHelpAbout", "About");

    pmiGroupAdd = makeAction(p, "pmiGroupAdd", "Add group...");
    pmiGroupRemove = makeAction(p, "pmiGroupRemove", "Remove group");
    pmiGroupProp = makeAction(p, "pmiGroupProp", "Group properties...");
    pmiDeviceAdd = makeAction(p, "pmiDeviceAdd", "Add device...");
    pmiDeviceRemove = makeAction(p, "pmiDeviceRemove", "Remove device");
    pmiDeviceProp = makeAction(p, "pmiDeviceProp", "Device properties...");
    pmiMonitorAddT = makeAction(p, "pmiMonitorAddT", "Add monitor...");

    pmiMonitorAdd = makeAction(p, "pmiMonitorAdd", "Add monitor...");
    pmiMonitorProp = makeAction(p, "pmiMonitorProp", "Monitor properties...");
    pmiMonitorRemove = makeAction(p, "pmiMonitorRemove", "Remove monitor");
    pmiMonitorCopy = makeAction(p, "pmiMonitorCopy", "Copy monitor");
    // Hidden like its main-menu twin, but still listed in the monitors pop-up.
    pmiMonitorCopy->setVisible(false);
    pmiMonitorSep1 = separator(p, "pmiMonitorSep1");
    pmiMonitorCheck = makeAction(p, "pmiMonitorCheck", "Check now");
    pmiMonitorPause = makeAction(p, "pmiMonitorPause", "Pause");
    pmiMonitorStop = makeAction(p, "pmiMonitorStop", "Stop");
    pmiMonitorActionsEnable = makeAction(p, "pmiMonitorActionsEnable", "Enable actions");
    pmiMonitorActionsDisable = makeAction(p, "pmiMonitorActionsDisable", "Disable actions");
    pmiMonitorAddAction = makeAction(p, "pmiMonitorAddAction", "Add action...");

    // These pop-up items are wired in connectCommands to the same handlers as the tree's add
    // commands. Remove and Properties are wired in connectMapCommands to the map's own handlers.
    pmiMapGroupAdd = makeAction(p, "pmiMapGroupAdd", "Add group...");
    pmiMapDeviceAdd = makeAction(p, "pmiMapDeviceAdd", "Add device...");
    pmiMapRemove = makeAction(p, "pmiMapRemove", "Remove");
    pmiMapProp = makeAction(p, "pmiMapProp", "Properties...");

    pmiCopyFromLog = makeAction(p, "pmiCopyFromLog", "Copy selected");
    pmiCopyFromList = makeAction(p, "pmiCopyFromList", "Copy selected");
    pmiExportLogToFile = makeAction(p, "pmiExportLogToFile", "Export to text file...");
    pmiExportLogToHTML = makeAction(p, "pmiExportLogToHTML", "Export to HTML...");
    pmiExportLogToXML = makeAction(p, "pmiExportLogToXML", "Export to XML...");
    pmiClearLog = makeAction(p, "pmiClearLog", "Clear log");

    // The tree toolbar's actions. createTreeToolbar places them and applyMenuImages pictures them,
    // by their order in its treeTools list.
    tiTreeRefresh = makeAction(p, "tiTreeRefresh", "Refresh");
    tiTreeExpand = makeAction(p, "tiTreeExpand", "Expand all");
    tiTreeCollapse = makeAction(p, "tiTreeCollapse", "Collapse all");
    tiTreeFind = makeAction(p, "tiTreeFind", "Find...");
    // The ascending button orders Z to A and the descending one A to Z; the
    // captions say what each does.
    tiTreeSortDesc = makeAction(p, "tiTreeSortDesc", "Sort A to Z");
    tiTreeSortAsc = makeAction(p, "tiTreeSortAsc", "Sort Z to A");
    tiTreeViewmode = makeAction(p, "tiTreeViewmode", "Device captions");
    // The four caption modes are not in a QActionGroup. setCaptionMode is given the item clicked,
    // along with its mode number.
    tiModeName = checkable(makeAction(p, "tiModeName", "Name"));
    tiModeIP = checkable(makeAction(p, "tiModeIP", "IP address"));
    tiModeNameIP = checkable(makeAction(p, "tiModeNameIP", "Name (IP address)"), true);
    tiModeIPName = checkable(makeAction(p, "tiModeIPName", "IP address (name)"));
    tiTreeGroupAdd = makeAction(p, "tiTreeGroupAdd", "Add group...");
    tiTreeDeviceAdd = makeAction(p, "tiTreeDeviceAdd", "Add device...");
    tiTreeScanWizard = makeAction(p, "tiTreeScanWizard", "Discovery wizard...");

    // The selector's buttons form their own exclusive group, separate from the View menu's page
    // items at 322.
    tiAllMonitorLog = checkable(makeAction(p, "tiAllMonitorLog", "All monitors log"), true);
    tiThisMonitorLog = checkable(makeAction(p, "tiThisMonitorLog", "This monitor log"));
    tiActivityLog = checkable(makeAction(p, "tiActivityLog", "Activity"));
    tiActionLog = checkable(makeAction(p, "tiActionLog", "Executed actions"));
    auto* selector = new QActionGroup(p);
    for (QAction* item : {tiAllMonitorLog, tiThisMonitorLog, tiActivityLog, tiActionLog})
        selector->addAction(item);

    // Back starts disabled. showMapPath enables it only when the presenter's path text is not
    // empty, which is when a group has been entered.
    tmiPathBack = makeAction(p, "tmiPathBack", "Back");
    tmiPathBack->setEnabled(false);
    tmiArrow = checkable(makeAction(p, "tmiArrow", "Select"));
    tmiConnectorAdd = checkable(makeAction(p, "tmiConnectorAdd", "Draw connectors"));
    tmiGridShow = checkable(makeAction(p, "tmiGridShow", "Grid"));
    tmiGridAlign = checkable(makeAction(p, "tmiGridAlign", "Align"));
    // tiGroupMClick adds a group into the group shown, at the canvas's last click position
    // mapClickX and mapClickY.
    tiGroupM = makeAction(p, "tiGroupM", "Group");
    tiOtherDevicesM = makeAction(p, "tiOtherDevicesM", "Other devices");
    // The drop-down owns the actions for the types from the modem on.
    auto* others = makeMenu(this, "pmOtherDevicesM", QString());
    tiOtherDevicesM->setMenu(others);
    // Every device button, whatever its place, ends up in mapDeviceButtons_. connectMapCommands
    // then connects each one to mapAddDevice with the type read back from its data.
    for (const DeviceButton& b : kDeviceButtons) {
        // With Modem (type 8) the parent is the drop-down; with Server (type 3) it is the window.
        QAction* item = makeAction(b.type < kFirstOtherDevice ? p : others, b.name, b.caption);
        // The type is kept on the action, so one connection loop serves all fourteen buttons.
        item->setData(b.type);
        // Only the kinds from the modem on are added to the drop-down here.
        if (b.type >= kFirstOtherDevice)
            others->addAction(item);
        mapDeviceButtons_.push_back(item);
    }

    // Starts empty. Any language items put in this group are mutually exclusive, and
    // connectCommands listens to the group's triggered signal rather than to each item.
    languageItems_ = new QActionGroup(p);
    languageItems_->setExclusive(true);

    // The desktop's own keys where it has them; where its scheme has none
    // (Quit under the Windows scheme, Refresh under GNOME's) the usual one.
    const auto keys = [](QAction* item, QKeySequence::StandardKey key, const QKeySequence& usual) {
        // keyBindings returns the platform's bindings for the standard key, which can be several
        // or none.
        QList<QKeySequence> bound = QKeySequence::keyBindings(key);
        // When the platform offers nothing, the given key is used. Otherwise every platform
        // binding is kept.
        item->setShortcuts(bound.isEmpty() ? QList<QKeySequence>{usual} : bound);
    };
    // Only these six commands get keys here. bindViewKeys sets the per-view keys separately.
    keys(miFileNew, QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N));
    keys(miFileOpen, QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O));
    keys(miFileSave, QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S));
    keys(miFileExit, QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
    keys(miMonitorCheck, QKeySequence::Refresh, QKeySequence(Qt::Key_F5));
    keys(miHelpContents, QKeySequence::HelpContents, QKeySequence(Qt::Key_F1));
}

// Called by connectCommands before any connection is made. It dereferences trvNet, lstMonitors,
// pbxMap and the log lists, so those widgets must already exist.
void TFrmMainORV::bindViewKeys()
{
    // A key bound to the window would act on one view whatever has the
    // focus (Delete removed the list's monitor while the tree had it). Each
    // view's own items carry the keys, bound to that view only; where two
    // items of a view share a key (Remove group, Remove device) only the one
    // that fits the selection is enabled, so the other never answers it.
    const auto standard = [](QKeySequence::StandardKey key, const QKeySequence& usual) {
        // Same fallback as in createCommandActions, but it returns the list instead of setting it,
        // because one list is shared by several actions.
        QList<QKeySequence> bound = QKeySequence::keyBindings(key);
        return bound.isEmpty() ? QList<QKeySequence>{usual} : bound;
    };
    // Delete, or the platform's own delete keys.
    const QList<QKeySequence> remove = standard(QKeySequence::Delete, QKeySequence(Qt::Key_Delete));
    // Alt with either Return or Enter, so both the main keyboard and the keypad work.
    const QList<QKeySequence> properties = {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)};
    // Enter does what a double click does: a device's or a monitor's dialog.
    QList<QKeySequence> open = properties;
    // Properties keys plus plain Return and Enter, used where Enter opens a dialog.
    open << QKeySequence(Qt::Key_Return) << QKeySequence(Qt::Key_Enter);
    // Falls back to Alt+Left when the platform names no Back key.
    QList<QKeySequence> back = standard(QKeySequence::Back, QKeySequence(Qt::ALT | Qt::Key_Left));
    // Some desktops' Back holds Backspace already: twice, it would be an
    // ambiguous key that does nothing.
    if (!back.contains(QKeySequence(Qt::Key_Backspace)))
        back << QKeySequence(Qt::Key_Backspace);
    // setShortcuts replaces any key the action had. The context limits the key to focus inside the
    // view or its children, and adding the action to the view is what ties the shortcut to that
    // widget.
    const auto bind = [](QWidget* view, QAction* item, const QList<QKeySequence>& keys) {
        item->setShortcuts(keys);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        view->addAction(item);
    };
    // The tree carries both Remove items on the same key. Which one fires depends on which is
    // enabled.
    bind(trvNet, miGroupRemove, remove);
    bind(trvNet, miDeviceRemove, remove);
    bind(trvNet, miGroupProp, properties);
    bind(trvNet, miDeviceProp, open);
    bind(lstMonitors, miMonitorRemove, remove);
    bind(lstMonitors, miMonitorProp, open);
    // Delete on the map runs pmiMapRemoveClick, which works out from the selection whether to
    // remove a node, a device, a group or a connector.
    bind(pbxMap, pmiMapRemove, remove);
    // Enter on the map goes into a group, as a double click does (the
    // canvas's own key).
    bind(pbxMap, pmiMapProp, properties);
    // Back keys on the map run tmiPathBackClick, the same as the toolbar button.
    bind(pbxMap, tmiPathBack, back);
    // A view's own Copy takes the current cell only; these copy every
    // selected row whole.
    const QList<QKeySequence> copy = standard(QKeySequence::Copy, QKeySequence(Qt::CTRL | Qt::Key_C));
    // One action is added to all three log lists. With the widget-with-children context, its key
    // works when focus is in any of them.
    for (QTreeWidget* list : {lstAllMonitorLog, lstThisMonitorLog, lstActionLog})
        bind(list, pmiCopyFromLog, copy);
    // The monitor list has its own copy action, separate from the one used by the log lists.
    bind(lstMonitors, pmiCopyFromList, copy);
}

// Builds the menu bar and the pop-up menus from actions created earlier. It must run before
// applyMenuImages, which reads miFileLanguages and miViewTreeTools.
void TFrmMainORV::createCommandMenus()
{
    // miFileLanguages is created empty here. Only its place in the File menu is set.
    miFile = makeMenu(this, "miFile", "&File");
    miFileLanguages = makeMenu(this, "miFileLanguages", "Languages");
    miFile->addActions({miFileNew, miFileOpen, miFileSave, miFileSaveAs});
    miFile->addSeparator();
    miFile->addMenu(miFileLanguages);
    miFile->addAction(miFileOptions);
    miFile->addSeparator();
    miFile->addAction(miFileExit);

    miView = makeMenu(this, "miView", "&View");
    miView->addActions({miViewTree, miViewMap});
    miView->addSeparator();
    // The tree toolbar's commands, which no other menu offers.
    auto* modes = makeMenu(this, "pmTreeViewmode", QString());
    modes->addActions({tiModeName, tiModeIP, tiModeNameIP, tiModeIPName});
    tiTreeViewmode->setMenu(modes);
    miViewTreeTools = makeMenu(this, "miViewTreeTools", "Tree");
    miViewTreeTools->addActions({tiTreeRefresh, tiTreeExpand, tiTreeCollapse, tiTreeFind});
    miViewTreeTools->addSeparator();
    miViewTreeTools->addActions({tiTreeSortDesc, tiTreeSortAsc, tiTreeViewmode});
    miView->addMenu(miViewTreeTools);
    miView->addSeparator();
    miView->addAction(miViewSynchronize);
    miView->addSeparator();
    miView->addActions({miViewAllMonitorLog, miViewThisMonitorLog, miViewActivityLog, miViewActionLog});
    miView->addSeparator();
    miView->addActions({miViewExportLogToFile, miViewExportLogToHTML, miViewExportLogToXML});

    miNetwork = makeMenu(this, "miNetwork", "&Network");
    // The whole Network menu starts disabled.
    miNetwork->setEnabled(false);
    miNetwork->addActions({miGroupAdd, miGroupRemove, miGroupProp});
    miNetwork->addSeparator();
    miNetwork->addActions({miDeviceAdd, miDeviceRemove, miDeviceProp});

    miMonitor = makeMenu(this, "miMonitor", "&Monitor");
    miMonitor->addActions({miMonitorAdd, miMonitorProp, miMonitorRemove, miMonitorCopy, miMonitorClone, miMonitorSep1,
                           miMonitorCheck, miMonitorCheckAll, miMonitorCheckDead, miMonitorCheckAllDevice,
                           miMonitorCheckAllGroup, miMonitorPause, miMonitorStop});
    miMonitor->addSeparator();
    miMonitor->addActions({miMonitorActionsEnable, miMonitorActionsDisable, miMonitorAddAction});

    miReport = makeMenu(this, "miReport", "&Report");
    // Hiding the menu's own action hides its title in the bar, while the menu still exists.
    miReport->menuAction()->setVisible(false);

    miMap = makeMenu(this, "miMap", "M&ap");
    // Back has its toolbar button and its keys; the menu names them.
    miMap->addAction(tmiPathBack);
    miMap->addSeparator();
    miMap->addActions({miMapArrow, miMapHand, miMapConnectorAdd});
    miMap->addSeparator();
    miMap->addActions({miMapGridShow, miMapGridAlign});

    miTools = makeMenu(this, "miTools", "&Tools");
    miTools->addActions({miToolsScanWizard, miToolsStartQMK});
    miHelp = makeMenu(this, "miHelp", "&Help");
    miHelp->addActions({miHelpContents, miHelpVisit, miHelpCheck});
    miHelp->addSeparator();
    miHelp->addAction(miHelpAbout);
    // The order of this list is the order of the bar. Report stays in it but is hidden.
    for (QMenu* menu : {miFile, miView, miNetwork, miMonitor, miMap, miReport, miTools, miHelp})
        menuBar()->addMenu(menu);

    pmTree = makeMenu(this, "pmTree", QString());
    pmTree->addActions({pmiGroupAdd, pmiGroupRemove, pmiGroupProp});
    pmTree->addSeparator();
    pmTree->addActions({pmiDeviceAdd, pmiDeviceRemove, pmiDeviceProp});
    pmTree->addSeparator();
    pmTree->addAction(pmiMonitorAddT);

    pmMonitors = makeMenu(this, "pmMonitors", QString());
    pmMonitors->addActions({pmiMonitorAdd, pmiMonitorProp, pmiMonitorRemove, pmiMonitorCopy, pmiMonitorSep1,
                            pmiMonitorCheck, pmiMonitorPause, pmiMonitorStop});
    pmMonitors->addSeparator();
    pmMonitors->addActions({pmiMonitorActionsEnable, pmiMonitorActionsDisable, pmiMonitorAddAction});
    pmMonitors->addSeparator();
    pmMonitors->addAction(pmiCopyFromList);

    // createMapCanvas pops this menu up at the canvas's onPopup position.
    pmMap = makeMenu(this, "pmMap", QString());
    pmMap->addActions({pmiMapGroupAdd, pmiMapDeviceAdd, pmiMapRemove, pmiMapProp});

    pmLogging = makeMenu(this, "pmLogging", QString());
    pmLogging->addAction(pmiCopyFromLog);
    pmLogging->addSeparator();
    pmLogging->addActions({pmiExportLogToFile, pmiExportLogToHTML, pmiExportLogToXML});
    pmLogging->addSeparator();
    pmLogging->addAction(pmiClearLog);

    pmColumns = makeMenu(this, "pmColumns", QString());
    // Eleven items, one for each entry of kColumnItems. kColumnNames is read one place ahead, so
    // item 0 ("pmColName") takes kColumnNames[1] and item 10 takes kColumnNames[11].
    for (int i = 0; i < 11; ++i) {
        // Every column item starts marked.
        QAction* item = checkable(makeAction(pmColumns, kColumnItems[i], kColumnNames[i + 1]), true);
        // pmColumnClick is connected directly, with no lambda, and receives triggered's checked
        // argument.
        connect(item, &QAction::triggered, this, &TFrmMainORV::pmColumnClick);
        pmColumns->addAction(item);
        // columnItems_ uses the same index as kColumnItems, so item i stands for kColumnNames[i +
        // 1].
        columnItems_[static_cast<std::size_t>(i)] = item;
    }
}

// Returns the toolbar for the caller to place.
QWidget* TFrmMainORV::createTreeToolbar(QWidget* parent)
{
    tlbTree = new QToolBar(parent);
    tlbTree->setObjectName("tlbTree");
    // The pictures are of a 16-pixel list; the style's larger size would
    // push half the buttons behind the toolbar's extension at the tree's
    // default width. What a new user needs first comes first: adding groups
    // and devices stays in sight when the tree is narrowed further.
    tlbTree->setIconSize(QSize(16, 16));
    // Not in a main window's dock area: a handle would only take room in
    // front of the buttons.
    tlbTree->setMovable(false);
    // Adding groups and devices comes first, so it is the last to drop behind the extension when
    // the tree narrows.
    tlbTree->addActions({tiTreeGroupAdd, tiTreeDeviceAdd, tiTreeScanWizard});
    tlbTree->addSeparator();
    tlbTree->addActions({tiTreeRefresh, tiTreeExpand, tiTreeCollapse, tiTreeFind, tiTreeSortDesc, tiTreeSortAsc});
    tlbTree->addAction(tiTreeViewmode);
    // widgetForAction only returns a button once the action has been added, so this must follow
    // addAction. If the style gives something other than a QToolButton, the cast returns null and
    // the mode is left as it is.
    if (auto* button = qobject_cast<QToolButton*>(tlbTree->widgetForAction(tiTreeViewmode)))
        button->setPopupMode(QToolButton::InstantPopup);
    return tlbTree;
}

// The four selector buttons form an exclusive group, so exactly one stays pressed.
QWidget* TFrmMainORV::createLogSelector(QWidget* parent)
{
    tlbLogSelector = new QToolBar(parent);
    tlbLogSelector->setObjectName("tlbLogSelector");
    tlbLogSelector->addActions({tiAllMonitorLog, tiThisMonitorLog, tiActivityLog, tiActionLog});
    return tlbLogSelector;
}

// Each set call picks one picture out of a list by index. It must run after the actions and menus
// exist.
void TFrmMainORV::applyMenuImages()
{
    // An index beyond the list's end is skipped. A short or empty image list leaves items without
    // a picture instead of reading past the end.
    const auto set = [](const std::vector<QIcon>& list, std::size_t index, std::initializer_list<QAction*> items) {
        if (index < list.size())
            for (QAction* item : items)
                item->setIcon(list[index]);
    };
    set(imgMainMenu16_, 0, {miFileNew});
    set(imgMainMenu16_, 1, {miFileOpen});
    set(imgMainMenu16_, 2, {miFileSave});
    set(imgMainMenu16_, 3, {miFileOptions});
    set(imgMainMenu16_, 4, {miFileExit});
    set(imgMainMenu16_, 5, {miViewTree});
    set(imgMainMenu16_, 6, {miViewMap});
    set(imgMainMenu16_, 7, {miGroupAdd, pmiGroupAdd, pmiMapGroupAdd});
    set(imgMainMenu16_, 8, {miDeviceAdd, pmiDeviceAdd, pmiMapDeviceAdd});
    set(imgMainMenu16_, 9, {miMonitorAdd, pmiMonitorAdd, pmiMonitorAddT});
    set(imgMainMenu16_, 10, {miMonitorRemove, pmiMonitorRemove});
    set(imgMainMenu16_, 11, {miMonitorCheck, pmiMonitorCheck});
    set(imgMainMenu16_, 12, {miMonitorPause, pmiMonitorPause});
    set(imgMainMenu16_, 13, {miMonitorStop, pmiMonitorStop});
    set(imgMainMenu16_, 14, {miToolsScanWizard});
    set(imgMainMenu16_, 15, {miToolsStartQMK});
    // The Map menu's items show their toolbar buttons' pictures, so "Draw
    // connectors" and "Show grid" do not share one.
    set(imgListMap32_, 2, {miMapArrow});
    set(imgListMap32_, 4, {miMapConnectorAdd});
    set(imgListMap32_, 6, {miMapGridShow});
    set(imgMainMenu16_, 17, {miMapGridAlign});
    set(imgMainMenu16_, 18, {miHelpContents});
    set(imgMainMenu16_, 19, {miHelpCheck});
    set(imgMainMenu16_, 20, {miHelpVisit});
    set(imgMainMenu16_, 22, {miHelpAbout});
    set(imgMainMenu16_, 23, {miFileSaveAs});
    set(imgMainMenu16_, 24, {pmiCopyFromLog, pmiCopyFromList});
    // The order matters: the i-th action gets the i-th picture. tiTreeRefresh takes index 0 and
    // tiTreeScanWizard index 9, so reordering this list changes pictures, not actions.
    const std::initializer_list<QAction*> treeTools = {tiTreeRefresh, tiTreeExpand, tiTreeCollapse,
                                                        tiTreeFind, tiTreeSortDesc, tiTreeSortAsc,
                                                        tiTreeViewmode, tiTreeGroupAdd, tiTreeDeviceAdd,
                                                        tiTreeScanWizard};
    // Counts picture indices in step with the list.
    std::size_t i = 0;
    for (QAction* item : treeTools)
        set(imgListTreeTool16_, i++, {item});
    // All monitors: the eye, which blinks on new records; this monitor: a list.
    set(imlLogType16_, 0, {tiAllMonitorLog});
    set(imlLogType16_, 3, {tiThisMonitorLog});
    set(imlLogType16_, 4, {tiActivityLog});
    set(imlLogType16_, 5, {tiActionLog});
    set(imgListMap32_, 2, {tmiArrow});
    set(imgListMap32_, 4, {tmiConnectorAdd});
    set(imgListMap32_, 6, {tmiGridShow});
    set(imgListMap32_, 8, {tmiGridAlign});
    set(imgListMap32_, 10, {tmiPathBack});
    set(imgDevMap16_, 0, {tiGroupM});
    // The type stored on each button decides its picture.
    for (QAction* item : mapDeviceButtons_) {
        // Read back from the data set in createCommandActions.
        const int type = item->data().toInt();
        // The list holds the arrow between the remote host and the modem.
        set(imgDevMap16_, static_cast<std::size_t>(type < kFirstOtherDevice ? type + 1 : type + 2), {item});
    }
    // Commands the image lists hold no picture for.
    const auto picture = [](const char* name, std::initializer_list<QAction*> items) {
        // One icon is fetched per call and shared by all the items listed.
        const QIcon icon = OrvIcons::icon(name, 16);
        for (QAction* item : items)
            item->setIcon(icon);
    };
    // A submenu's menuAction is the item that shows it in the parent menu, so that is where its
    // picture goes.
    picture("QPL_LANGUAGES", {miFileLanguages->menuAction()});
    picture("QPL_TREE_TOOLS", {miViewTreeTools->menuAction()});
    picture("QPL_VIEW_SYNCHRONIZE", {miViewSynchronize});
    picture("QPL_EXPORT_TEXT", {miViewExportLogToFile, pmiExportLogToFile});
    picture("QPL_EXPORT_HTML", {miViewExportLogToHTML, pmiExportLogToHTML});
    picture("QPL_EXPORT_XML", {miViewExportLogToXML, pmiExportLogToXML});
    picture("QPL_CONTROL_CLEAR", {pmiClearLog});
    picture("QPL_TREE_GROUP_REMOVE", {miGroupRemove, pmiGroupRemove});
    picture("QPL_TREE_GROUP_PROP", {miGroupProp, pmiGroupProp});
    picture("QPL_TREE_DEVICE_REMOVE", {miDeviceRemove, pmiDeviceRemove});
    picture("QPL_TREE_DEVICE_PROP", {miDeviceProp, pmiDeviceProp});
    // The map pop-up's Remove and Properties have pictures of their own, different from the
    // tree's.
    picture("QPL_REMOVE", {pmiMapRemove});
    picture("QPL_PROPERTIES", {pmiMapProp});
    picture("QPL_MONITOR_PROP", {miMonitorProp, pmiMonitorProp});
    picture("QPL_MONITOR_CHECK_ALL", {miMonitorCheckAll});
    picture("QPL_MONITOR_ACTIONS_ENABLE", {miMonitorActionsEnable, pmiMonitorActionsEnable});
    picture("QPL_MONITOR_ACTIONS_DISABLE", {miMonitorActionsDisable, pmiMonitorActionsDisable});
    picture("QPL_MONITOR_ACTION_ADD", {miMonitorAddAction, pmiMonitorAddAction});
    // The log pages look in the menu as they do in the selector.
    set(imlLogType16_, 0, {miViewAllMonitorLog});
    set(imlLogType16_, 3, {miViewThisMonitorLog});
    set(imlLogType16_, 4, {miViewActivityLog});
    set(imlLogType16_, 5, {miViewActionLog});
    set(imgDevMap16_, 9, {tiOtherDevicesM});
    set(imlTrayMenu16_, 0, {pmiTrayShow});
    set(imlTrayMenu16_, 1, {pmiTrayWizard});
    set(imlTrayMenu16_, 2, {pmiTrayOtherPC});
    set(imlTrayMenu16_, 3, {pmiTrayOptions});
    set(imlTrayMenu16_, 4, {pmiTrayHelp});
    set(imlTrayMenu16_, 5, {pmiTrayAbout});
    set(imlTrayMenu16_, 6, {pmiTrayExit});
}

// Wires commands, keys, context menus and the log timer to the window's handlers. It dereferences
// every action and view named here, so it runs after they are created.
void TFrmMainORV::connectCommands()
{
    // Wraps a parameterless member handler. The lambda takes no arguments, so triggered's checked
    // flag is dropped.
    const auto on = [this](QAction* item, void (TFrmMainORV::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    // Keys are set up before the connections, which are independent of them.
    bindViewKeys();
    on(miFileNew, &TFrmMainORV::miFileNewClick);
    on(miFileOpen, &TFrmMainORV::miFileOpenClick);
    on(miFileSave, &TFrmMainORV::miFileSaveClick);
    on(miFileSaveAs, &TFrmMainORV::miFileSaveAsClick);
    on(miFileOptions, &TFrmMainORV::miFileOptionsClick);
    // The tray menu's Options runs the same handler as File > Options.
    on(pmiTrayOptions, &TFrmMainORV::miFileOptionsClick);
    on(miFileExit, &TFrmMainORV::miFileExitClick);
    // One connection for the whole group. The handler receives whichever item was triggered.
    connect(languageItems_, &QActionGroup::triggered, this, &TFrmMainORV::miFileLanguagesClick);

    on(miViewTree, &TFrmMainORV::miViewTreeClick);
    on(miViewMap, &TFrmMainORV::miViewMapClick);
    // toggled also fires when the mark is changed in code, so syncViews_ follows every change, not
    // just clicks.
    connect(miViewSynchronize, &QAction::toggled, this, [this](bool checked) { syncViews_ = checked; });

    // Toolbar, main menu, tree pop-up and map pop-up all add a group through miGroupAddClick.
    for (QAction* item : {miGroupAdd, tiTreeGroupAdd, pmiGroupAdd, pmiMapGroupAdd})
        on(item, &TFrmMainORV::miGroupAddClick);
    for (QAction* item : {miGroupRemove, pmiGroupRemove})
        on(item, &TFrmMainORV::miGroupRemoveClick);
    for (QAction* item : {miGroupProp, pmiGroupProp})
        on(item, &TFrmMainORV::miGroupPropClick);
    for (QAction* item : {miDeviceAdd, tiTreeDeviceAdd, pmiDeviceAdd, pmiMapDeviceAdd})
        on(item, &TFrmMainORV::miDeviceAddClick);
    for (QAction* item : {miDeviceRemove, pmiDeviceRemove})
        on(item, &TFrmMainORV::miDeviceRemoveClick);
    for (QAction* item : {miDeviceProp, pmiDeviceProp})
        on(item, &TFrmMainORV::miDevicePropClick);
    // Only the tray item is connected to pmiTrayOtherPCClick.
    on(pmiTrayOtherPC, &TFrmMainORV::pmiTrayOtherPCClick);

    for (QAction* item : {miMonitorAdd, pmiMonitorAdd, pmiMonitorAddT})
        on(item, &TFrmMainORV::miMonitorAddClick);
    for (QAction* item : {miMonitorRemove, pmiMonitorRemove})
        on(item, &TFrmMainORV::miMonitorRemoveClick);
    for (QAction* item : {miMonitorProp, pmiMonitorProp})
        on(item, &TFrmMainORV::miMonitorPropClick);
    for (QAction* item : {miMonitorCheck, pmiMonitorCheck})
        on(item, &TFrmMainORV::miMonitorCheckClick);
    // Check all has a main-menu item only.
    on(miMonitorCheckAll, &TFrmMainORV::miMonitorCheckAllClick);
    for (QAction* item : {miMonitorPause, pmiMonitorPause})
        on(item, &TFrmMainORV::miMonitorPauseClick);
    for (QAction* item : {miMonitorStop, pmiMonitorStop})
        on(item, &TFrmMainORV::miMonitorStopClick);
    // The same setActionsEnabled serves both menus, with the flag fixed by each item.
    for (QAction* item : {miMonitorActionsEnable, pmiMonitorActionsEnable})
        connect(item, &QAction::triggered, this, [this] { setActionsEnabled(true); });
    for (QAction* item : {miMonitorActionsDisable, pmiMonitorActionsDisable})
        connect(item, &QAction::triggered, this, [this] { setActionsEnabled(false); });
    for (QAction* item : {miMonitorAddAction, pmiMonitorAddAction})
        on(item, &TFrmMainORV::miMonitorAddActionClick);

    // Menu, tree toolbar and tray all start the same wizard.
    for (QAction* item : {miToolsScanWizard, tiTreeScanWizard, pmiTrayWizard})
        on(item, &TFrmMainORV::miToolsScanWizardClick);
    // The tray menu's Help opens what Help > Contents opens.
    for (QAction* item : {miHelpContents, pmiTrayHelp})
        on(item, &TFrmMainORV::miHelpContentsClick);
    on(miHelpVisit, &TFrmMainORV::miHelpVisitClick);
    on(miHelpAbout, &TFrmMainORV::miHelpAboutClick);
    on(pmiTrayAbout, &TFrmMainORV::miHelpAboutClick);

    // Modes 0 to 3 follow the order of the modes menu.
    const std::pair<QAction*, int> modes[] = {{tiModeName, 0}, {tiModeIP, 1}, {tiModeNameIP, 2}, {tiModeIPName, 3}};
    // A structured binding cannot be captured by name before C++20, so item and mode are copied
    // into new names.
    for (const auto& [item, mode] : modes)
        connect(item, &QAction::triggered, this, [this, item = item, mode = mode] { setCaptionMode(item, mode); });
    on(tiTreeFind, &TFrmMainORV::tiTreeFindClick);
    // The Asc button passes true and the Desc button false.
    connect(tiTreeSortAsc, &QAction::triggered, this, [this] { sortTree(true); });
    connect(tiTreeSortDesc, &QAction::triggered, this, [this] { sortTree(false); });
    on(tiTreeRefresh, &TFrmMainORV::tiTreeRefreshClick);
    // Connected straight to the view's slot. Expanding hides nothing, so no hand-over is needed.
    connect(tiTreeExpand, &QAction::triggered, trvNet, &QTreeView::expandAll);
    // A node hidden by a collapse hands the selection to the outermost
    // collapsed group it lies in, the one shown, so that the commands and
    // keys act on what is shown.
    const auto keepCurrentShown = [this] {
        // For a device inside group B inside group A: with A collapsed, the loop passes B
        // (expanded), then sets shown to A. With only B collapsed, shown stops at B.
        QModelIndex shown = trvNet->currentIndex();
        // The loop does not stop at the first collapsed group. Each collapsed one further up
        // replaces it, so the outermost one wins.
        for (QModelIndex up = shown.parent(); up.isValid(); up = up.parent())
            if (!trvNet->isExpanded(up))
                shown = up;
        // The current index is set only when it actually moves, which avoids a needless
        // current-changed signal.
        if (shown != trvNet->currentIndex())
            trvNet->setCurrentIndex(shown);
    };
    // The lambda is captured by value, so the same hand-over serves this command and the collapsed
    // signal.
    connect(tiTreeCollapse, &QAction::triggered, this, [this, keepCurrentShown] {
        // One hand-over for the whole command, straight to the outermost
        // group: the view signals each group it closes, and a hand-over at
        // each signal would climb one group at a time.
        {
            // Blocks every signal of the view, collapsed included, only inside this scope. They
            // are back on before the single hand-over.
            const QSignalBlocker quiet(trvNet);
            trvNet->collapseAll();
        }
        keepCurrentShown();
    });
    // A single group closed by hand gets the same hand-over.
    connect(trvNet, &QTreeView::collapsed, this, keepCurrentShown);
    connect(trvNet, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The node under the mouse becomes the selected one, as a left click
        // would make it, so the menu acts on what was clicked.
        const QModelIndex index = trvNet->indexAt(at);
        // A click on empty space keeps the current selection.
        if (index.isValid())
            trvNet->setCurrentIndex(index);
        // The position is in viewport coordinates, so it is mapped from the viewport, not from the
        // view.
        pmTree->popup(trvNet->viewport()->mapToGlobal(at));
    });
    // The double click's index is not passed on. trvNetDblClick works from the current selection.
    connect(trvNet, &QTreeView::doubleClicked, this, [this] { trvNetDblClick(); });
    connect(lstMonitors, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmMonitors->popup(lstMonitors->viewport()->mapToGlobal(at)); });
    // A double click in the monitor list opens the same dialog as Monitor properties.
    connect(lstMonitors, &QTreeView::doubleClicked, this, [this] { miMonitorPropClick(); });

    // Each View menu page item shows its page through showLogPage.
    const std::pair<QAction*, int> pages[] = {{miViewAllMonitorLog, mainwindow::PageAllMonitors},
                                              {miViewThisMonitorLog, mainwindow::PageThisMonitor},
                                              {miViewActivityLog, mainwindow::PageActivity},
                                              {miViewActionLog, mainwindow::PageActions}};
    for (const auto& [item, page] : pages)
        connect(item, &QAction::triggered, this, [this, page = page] { showLogPage(page); });
    // The selector buttons go through one handler, which is given the button pressed.
    for (QAction* item : {tiAllMonitorLog, tiThisMonitorLog, tiActivityLog, tiActionLog})
        connect(item, &QAction::triggered, this, [this, item] { tiAllMonitorLogClick(item); });
    // tmrLogging's timeout drives tmrLoggingTimer.
    connect(tmrLogging, &QTimer::timeout, this, &TFrmMainORV::tmrLoggingTimer);
    on(pmiCopyFromLog, &TFrmMainORV::pmiCopyFromLogClick);
    on(pmiCopyFromList, &TFrmMainORV::pmiCopyFromListClick);
    on(pmiClearLog, &TFrmMainORV::pmiClearLogClick);
    // exportLog's argument follows the captions: 0 for text, 1 for HTML, 2 for XML.
    for (QAction* item : {miViewExportLogToFile, pmiExportLogToFile})
        connect(item, &QAction::triggered, this, [this] { exportLog(0); });
    for (QAction* item : {miViewExportLogToHTML, pmiExportLogToHTML})
        connect(item, &QAction::triggered, this, [this] { exportLog(1); });
    for (QAction* item : {miViewExportLogToXML, pmiExportLogToXML})
        connect(item, &QAction::triggered, this, [this] { exportLog(2); });
    // The policy is set here so that a right click raises customContextMenuRequested instead of
    // the list's default handling.
    for (QTreeWidget* list : {lstAllMonitorLog, lstThisMonitorLog, lstActionLog}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // The list is captured so the menu opens under the list that was clicked.
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { pmLogging->popup(list->viewport()->mapToGlobal(at)); });
    }
}
