// Which of the main window's commands are enabled or shown: by view, by the
// element selected in the tree or on the map, and by the run state of the
// selected monitors.
#include "forms/TFrmMainORV.h"

#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreePresenter.h"

#include <QAction>
#include <QMenu>

namespace {

// Each action in the list gets the same enabled state, so one call can cover a command's main-menu
// item and its popup twin together.
void enable(std::initializer_list<QAction*> items, bool on)
{
    for (QAction* item : items)
        item->setEnabled(on);
}

// Visibility differs from enabling: a hidden action drops out of its menu, while a disabled one
// stays there greyed.
void setShown(std::initializer_list<QAction*> items, bool on)
{
    for (QAction* item : items)
        item->setVisible(on);
}

} // namespace

// The Monitor and Map menus trade places with the view, so exactly one of the two is visible at a
// time.
void TFrmMainORV::updateViewMenus()
{
    miMonitor->menuAction()->setVisible(!mapViewShown_);
    miMap->menuAction()->setVisible(mapViewShown_);
    // The tree's own commands (find, sort, refresh, captions) work on the
    // tree: over the map they would pick and change what nobody sees.
    if (miViewTreeTools)
        miViewTreeTools->menuAction()->setEnabled(!mapViewShown_);
}

// A check may start in any run state except while one is already running; a null monitor, such as
// a row without one, gives false.
bool TFrmMainORV::canCheckMonitor(const LNMonitor* monitor)
{
    return monitor && monitor->runState() != RunChecking;
}

// Only a scheduled monitor can be paused; a paused or checking one cannot.
bool TFrmMainORV::canPauseMonitor(const LNMonitor* monitor)
{
    return monitor && monitor->runState() == RunScheduled;
}

// Stopping works from the scheduled or the paused state, but not while a check runs.
bool TFrmMainORV::canStopMonitor(const LNMonitor* monitor)
{
    return monitor && (monitor->runState() == RunScheduled || monitor->runState() == RunPaused);
}

// Each command is enabled when at least one selected monitor allows it. For example, a scheduled
// row plus a checking row enables Check, Pause and Stop, all three coming from the scheduled row.
void TFrmMainORV::updateMonitorCommands()
{
    if (!treePresenter_)
        return;
    // An empty list gives no rows even if a selection is left over, so every row command ends up
    // disabled.
    const std::vector<int> rows = treePresenter_->listModel()->size() > 0 ? selectedRows() : std::vector<int>();
    bool check = false;
    bool pause = false;
    bool stop = false;
    for (int row : rows) {
        const LNMonitor* monitor = monitorAt(row);
        check = check || canCheckMonitor(monitor);
        pause = pause || canPauseMonitor(monitor);
        stop = stop || canStopMonitor(monitor);
    }
    // Without a selected row these have nothing to work on.
    enable({miMonitorRemove, pmiMonitorRemove, miMonitorSep1, pmiMonitorSep1, miMonitorActionsEnable,
            pmiMonitorActionsEnable, miMonitorActionsDisable, pmiMonitorActionsDisable, miMonitorAddAction,
            pmiMonitorAddAction},
           !rows.empty());
    // Check all walks every row of the list, selected or not: a group just
    // filled by the wizard is checked without first picking a row.
    enable({miMonitorCheckAll}, treePresenter_->listModel()->size() > 0);
    // Properties opens a single monitor, so it needs exactly one selected row.
    enable({miMonitorProp, pmiMonitorProp}, rows.size() == 1);
    enable({miMonitorCheck, pmiMonitorCheck}, check);
    enable({miMonitorPause, pmiMonitorPause}, pause);
    enable({miMonitorStop, pmiMonitorStop}, stop);
    // The panel copies the enabled states set just above, so it must be refreshed after them.
    refreshMonitorPanel();
}

// The menus follow the kind of element. With none, the network and monitor menus close. A group
// opens its commands by type and by depth, and a device opens the device and monitor-adding
// commands. Any other kind returns early, leaving both the menus and the list as they were.
void TFrmMainORV::updateElementMenus(LNElement* element)
{
    const std::initializer_list<QAction*> groupAdd = {miGroupAdd, pmiGroupAdd, tiTreeGroupAdd};
    const std::initializer_list<QAction*> monitorMenu = {miMonitorAdd,    miMonitorProp,  miMonitorRemove,
                                                         miMonitorSep1,   miMonitorCheck, miMonitorPause,
                                                         miMonitorStop};
    const std::initializer_list<QAction*> monitorPopup = {pmiMonitorAdd,   pmiMonitorProp,  pmiMonitorRemove,
                                                          pmiMonitorSep1,  pmiMonitorCheck, pmiMonitorPause,
                                                          pmiMonitorStop};
    // Nothing selected on the map: the group it shows. The tree's commands
    // never act on the map's group.
    if (!element && mapPresenter_ && mapViewShown_)
        element = mapPresenter_->shownGroup();
    // Without an element the monitor list is not refreshed either, because this branch returns
    // before the last step.
    if (!element) {
        miNetwork->setEnabled(false);
        enable(groupAdd, false);
        miMonitor->setEnabled(false);
        enable(monitorMenu, false);
        enable({pmiMonitorCheck, pmiMonitorPause, pmiMonitorStop}, false);
        return;
    }
    if (element->kind() == ElementGroup) {
        const auto* group = static_cast<const LNGroup*>(element);
        const int t = group->groupType();
        const bool s = group->hasSubgroups();
        pmiGroupAdd->setVisible(t == GroupOfGroups);
        tiTreeGroupAdd->setEnabled(t == GroupOfGroups);
        setShown({pmiGroupRemove, pmiGroupProp}, true);
        // A group of groups takes devices only while it has no subgroups: GroupOfGroups with s
        // true gives false, and GroupOfDevices always gives true.
        const bool devicesMayCome = t == GroupOfDevices || (t == GroupOfGroups && !s);
        pmiDeviceAdd->setVisible(devicesMayCome);
        tiTreeDeviceAdd->setEnabled(devicesMayCome);
        setShown({pmiDeviceRemove, pmiDeviceProp, pmiMonitorAddT}, false);
        // Only a group below depth 0 can be removed, edited or given devices. At depth 0 these are
        // all disabled, even when pmiDeviceAdd was made visible above.
        if (treeInterface_ && treeInterface_->depthOf(group->id()) != 0) {
            enable({miGroupRemove, miGroupProp, pmiGroupRemove, pmiGroupProp}, true);
            if ((t == GroupOfGroups || t == GroupOfDevices) && !s)
                enable({miDeviceAdd, pmiDeviceAdd, tiTreeDeviceAdd}, true);
            enable({miDeviceRemove, miDeviceProp, pmiDeviceRemove, pmiDeviceProp}, false);
        } else {
            enable({miGroupRemove, miGroupProp, pmiGroupRemove, pmiGroupProp, miDeviceAdd, miDeviceRemove,
                    miDeviceProp, pmiDeviceAdd, pmiDeviceRemove, pmiDeviceProp, tiTreeDeviceAdd},
                   false);
        }
        // The network and group-add commands are switched off here and switched back on below for
        // every type except the colour view, so this order must stay.
        miNetwork->setEnabled(false);
        enable(groupAdd, false);
        // The list shows the monitors of every device below the group: the
        // menu stays open for what works on the list's rows (Check all, and
        // the row commands once rows are selected); only adding needs a
        // device.
        miMonitor->setEnabled(true);
        // Only the monitor popup's Add comes back, and only for a group of monitors; the main
        // menu's Add stays off for every group.
        enable(monitorMenu, false);
        enable(monitorPopup, false);
        if (t != GroupColourView) {
            miNetwork->setEnabled(true);
            if (t == GroupOfGroups)
                enable(groupAdd, true);
            if (t == GroupOfMonitors)
                pmiMonitorAdd->setEnabled(true);
        }
    } else if (element->kind() == ElementDevice) {
        miNetwork->setEnabled(true);
        enable({miGroupAdd, tiTreeGroupAdd, miGroupRemove, miGroupProp}, false);
        setShown({pmiGroupAdd, pmiGroupRemove, pmiGroupProp}, false);
        enable({pmiGroupAdd, pmiGroupRemove, pmiGroupProp}, false);
        enable({miDeviceAdd, tiTreeDeviceAdd, miDeviceRemove, miDeviceProp}, true);
        setShown({pmiDeviceAdd, pmiDeviceRemove, pmiDeviceProp, pmiMonitorAddT}, true);
        enable({pmiDeviceAdd, pmiDeviceRemove, pmiDeviceProp, pmiMonitorAddT}, true);
        miMonitor->setEnabled(true);
        enable({miMonitorAdd, pmiMonitorAdd}, true);
        enable({miMonitorProp, miMonitorRemove, miMonitorSep1, miMonitorCheck, miMonitorPause, miMonitorStop,
                pmiMonitorProp, pmiMonitorRemove, pmiMonitorSep1, pmiMonitorCheck, pmiMonitorPause,
                pmiMonitorStop},
               false);
    } else {
        // Elements that are neither groups nor devices leave every menu and the list untouched.
        return;
    }
    // The list is refilled only in tree view. At start-up monitorListAtShow_ leaves the filling to
    // the first showing, so the list is not built twice.
    if (!mapViewShown_ && treePresenter_ && !monitorListAtShow_)
        treePresenter_->showMonitorsOf(element->id());
}

// Every map popup entry is hidden and the element commands disabled first, then reopened according
// to what is selected. The order of tests matters: an element first, then a connector, then the
// shown group when nothing is selected.
void TFrmMainORV::updateMapMenus()
{
    setShown({pmiMapGroupAdd, pmiMapDeviceAdd, pmiMapRemove, pmiMapProp}, false);
    enable({miGroupRemove, miGroupProp, miDeviceAdd, miDeviceRemove, miDeviceProp}, false);
    if (!mapPresenter_)
        return;
    if (mapPresenter_->isGroupSelected() || mapPresenter_->isDeviceSelected() || mapPresenter_->isNodeSelected()) {
        pmiMapRemove->setVisible(true);
        // A selected node can be removed but has no properties.
        pmiMapProp->setVisible(!mapPresenter_->isNodeSelected());
        if (mapPresenter_->isGroupSelected()) {
            enable({miGroupRemove, miGroupProp, miGroupAdd}, true);
            pmiMapGroupAdd->setVisible(true);
        } else if (mapPresenter_->isDeviceSelected()) {
            enable({miDeviceRemove, miDeviceProp, miDeviceAdd}, true);
            pmiMapDeviceAdd->setVisible(true);
        }
    } else if (mapPresenter_->hasSelectedConnector()) {
        pmiMapRemove->setVisible(true);
    } else if (LNElement* shown = mapPresenter_->shownGroup(); shown && shown->kind() == ElementGroup) {
        const auto* group = static_cast<const LNGroup*>(shown);
        // The group with id 1 only offers adding a group; devices and the main menu's commands
        // stay off for it.
        if (group->id() == 1) {
            pmiMapGroupAdd->setVisible(true);
        } else {
            if (!group->hasSubgroups()) {
                miDeviceAdd->setEnabled(true);
                pmiMapDeviceAdd->setVisible(true);
            }
            if (group->groupType() == GroupOfGroups) {
                miGroupAdd->setEnabled(true);
                pmiMapGroupAdd->setVisible(true);
            }
        }
    }
    // The toolbar's add buttons copy the popup entries' visibility, so this must come after every
    // setVisible call above.
    tiGroupM->setEnabled(pmiMapGroupAdd->isVisible());
    for (QAction* button : mapDeviceButtons_)
        button->setEnabled(pmiMapDeviceAdd->isVisible());
    tiOtherDevicesM->setEnabled(pmiMapDeviceAdd->isVisible());
}
