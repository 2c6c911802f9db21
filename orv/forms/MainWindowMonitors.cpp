// The main window's commands on the monitor list: the engine requests of
// Check, Check all, Pause and Stop, removal, properties, the actions of the
// selected monitors, and the list's selection handler that sets their
// states.
#include "forms/TFrmMainORV.h"

#include "views/NamedQuestion.h"
#include "views/OrvStrings.h"
#include "forms/MainWindowDialogs.h"
#include "forms/UserPrompts.h"
#include "model/LNAction.h"
#include "model/LNEngineFront.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNTreeOperations.h"
#include "views/LNTreePresenter.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>

#include <algorithm>


// Rows come back in ascending order whatever order the user selected them in, so rows.front() is
// the lowest selected row. Without a selection model the result is empty.
std::vector<int> TFrmMainORV::selectedRows() const
{
    std::vector<int> rows;
    if (!lstMonitors->selectionModel())
        return rows;
    for (const QModelIndex& index : lstMonitors->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

LNMonitor* TFrmMainORV::monitorAt(int row) const
{
    // A list row holds only a monitor id, which is looked up in the tree again. A row out of
    // range, an id with no element, or an id whose element is not a monitor gives null, so callers
    // skip that row.
    if (!treePresenter_ || !treeInterface_ || row < 0 || row >= treePresenter_->listModel()->size())
        return nullptr;
    LNElement* element = treeInterface_->elementById(treePresenter_->listModel()->at(row).monitorId);
    return element && element->kind() == ElementMonitor ? static_cast<LNMonitor*>(element) : nullptr;
}

LNMonitor* TFrmMainORV::singleSelectedMonitor() const
{
    const std::vector<int> rows = selectedRows();
    // Null when no rows or several rows are selected.
    return rows.size() == 1 ? monitorAt(rows.front()) : nullptr;
}

void TFrmMainORV::forEachListMonitor(bool allRows, void (TFrmMainORV::*request)(LNMonitor*))
{
    // listCommandBusy_ is set for a pass over several rows and for a multiple removal. Until that
    // ends, any further list command returns here at once.
    if (listCommandBusy_ || !treePresenter_ || !treeInterface_ || !treeInterface_->engine())
        return;
    const int count = treePresenter_->listModel()->size();
    const std::vector<int> rows = selectedRows();
    // Every row needs no selection; the selected ones do.
    if (count == 0 || (rows.empty() && !allRows))
        return;
    // A single selected row takes this short path without setting the busy flag.
    if (!allRows && rows.size() == 1) {
        currentItem_ = rows.front();
        if (LNMonitor* monitor = monitorAt(currentItem_))
            (this->*request)(monitor);
        return;
    }
    listCommandBusy_ = true;
    // For example, with five rows and rows 1 and 3 selected, Check visits 1 and 3, while Check all
    // visits 0 to 4 whatever is selected. currentItem_ names each row just before its request
    // runs.
    std::vector<int> visit = rows;
    if (allRows) {
        visit.clear();
        for (int row = 0; row < count; ++row)
            visit.push_back(row);
    }
    for (int row : visit) {
        currentItem_ = row;
        if (LNMonitor* monitor = monitorAt(row))
            (this->*request)(monitor);
    }
    listCommandBusy_ = false;
}

void TFrmMainORV::checkRequest(LNMonitor* monitor)
{
    LNEngineFront* engine = treeInterface_->engine();
    // A stopped monitor is handed to the engine, a scheduled one is checked now, and a paused one
    // is run again.
    switch (monitor->runState()) {
    case RunStopped:
        treeInterface_->addToEngine(monitor, true);
        break;
    case RunScheduled:
        engine->checknow_handler(monitor);
        break;
    case RunPaused:
        engine->run_handler(monitor);
        break;
    default:  // being checked: it reports soon anyway
        break;
    }
}

void TFrmMainORV::pauseRequest(LNMonitor* monitor)
{
    // Only a scheduled monitor can be paused. Paused, stopped and checking monitors are left as
    // they are.
    if (monitor->runState() == RunScheduled)
        treeInterface_->engine()->pause_handler(monitor);
}

void TFrmMainORV::stopRequest(LNMonitor* monitor)
{
    // Out of the engine only: the monitor stays in the project.
    const int state = monitor->runState();
    // A monitor that is stopped or being checked is not handed to remove_handler.
    if (state == RunScheduled || state == RunPaused)
        treeInterface_->engine()->remove_handler(monitor, ElementMonitor);
}

void TFrmMainORV::miMonitorCheckClick()
{
    forEachListMonitor(false, &TFrmMainORV::checkRequest);
}

void TFrmMainORV::miMonitorCheckAllClick()
{
    forEachListMonitor(true, &TFrmMainORV::checkRequest);
}

void TFrmMainORV::miMonitorPauseClick()
{
    forEachListMonitor(false, &TFrmMainORV::pauseRequest);
}

void TFrmMainORV::miMonitorStopClick()
{
    forEachListMonitor(false, &TFrmMainORV::stopRequest);
}

void TFrmMainORV::miMonitorAddClick()
{
    // The counts are shown again only when addMonitor reports success.
    if (treeOperations_ && treeOperations_->addMonitor(selectedTreeElement()))
        showMonitorCounts();
}

void TFrmMainORV::miMonitorRemoveClick()
{
    if (!treePresenter_ || !treeOperations_)
        return;
    MonitorListModel* model = treePresenter_->listModel();
    const std::vector<int> rows = selectedRows();
    if (model->size() == 0 || rows.empty())
        return;
    // The lowest selected row, which is reselected after a single removal. After a multiple
    // removal it is set to -1 so the selection is cleared instead.
    int remembered = rows.front();
    std::vector<std::string> names;
    for (const int row : rows)
        if (const LNMonitor* monitor = monitorAt(row))
            names.push_back(monitor->name());
    // If a single removal is declined, control still falls through below. The counts are shown
    // again and the same row is reselected.
    if (rows.size() == 1) {
        if (prompts().askYesNo(this, OrvStrings::kProductName, namedQuestion(text("MainWantToDelMonitor"), names)))
            if (LNMonitor* monitor = monitorAt(remembered))
                treeOperations_->removeMonitor(monitor, remembered, true);
    } else {
        // Declined: the selection stays as the user made it.
        if (!prompts().askYesNo(this, OrvStrings::kProductName, namedQuestion(text("MainWantToDelMonitors"), names)))
            return;
        // Every removal is asked before the window waits for any: a wait per
        // monitor would hold the window that long for each slow check.
        std::vector<std::pair<LNMonitor*, int>> doomed;
        for (const int row : rows)
            if (LNMonitor* monitor = monitorAt(row))
                doomed.emplace_back(monitor, row);
        // The busy flag keeps every list command out while the removals run.
        listCommandBusy_ = true;
        treeOperations_->removeMonitors(doomed);
        listCommandBusy_ = false;
        remembered = -1;
    }
    showMonitorCounts();
    const int count = model->size();
    if (count == 0)
        return;
    lstMonitors->setFocus();
    QItemSelectionModel* selection = lstMonitors->selectionModel();
    if (remembered < 0) {
        selection->clearSelection();
        return;
    }
    // The remembered row is clamped to the new last row. For example, after removing row 5 of 6,
    // the count is 5 and row min(5, 4) = 4 is selected.
    const QModelIndex row = model->index(std::min(remembered, count - 1), 0);
    selection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFrmMainORV::miMonitorPropClick()
{
    if (!treePresenter_ || !treeOperations_)
        return;
    const std::vector<int> rows = selectedRows();
    if (treePresenter_->listModel()->size() == 0 || rows.empty())
        return;
    const int row = rows.front();
    LNMonitor* monitor = monitorAt(row);
    if (!monitor)
        return;
    const int state = monitor->runState();
    // A monitor in the middle of a check gets no properties dialog.
    if (state == RunChecking)
        return;
    currentItem_ = row;
    // The monitor goes on being checked while its dialog is open: an open
    // dialog must not silence its alerts. Each Apply (and an OK that writes)
    // has the engine rebuild its check from the new settings at once; a
    // stopped monitor stays stopped.
    const int monitorId = monitor->id();
    // The callback finds the monitor again by its id rather than keeping the pointer. A monitor
    // gone by the time of an Apply gives null, and nothing is refreshed.
    treeOperations_->monitorProperties(monitor, row, [this, monitorId] {
        LNEngineFront* engine = treeInterface_ ? treeInterface_->engine() : nullptr;
        auto* edited = treeInterface_ ? dynamic_cast<LNMonitor*>(treeInterface_->elementById(monitorId)) : nullptr;
        if (engine && edited && edited->runState() != RunStopped)
            engine->refresh_handler(edited);
    });
    // currentItem_ again names this row once monitorProperties returns.
    currentItem_ = row;
}

void TFrmMainORV::setActionsEnabled(bool enabled)
{
    if (!treePresenter_)
        return;
    for (int row : selectedRows()) {
        LNMonitor* monitor = monitorAt(row);
        if (!monitor)
            continue;
        // The actions are walked with the monitor's own cursor: firstAction resets it and
        // nextAction moves it. actionCount steps cover each action once, and the cursor is left
        // past the end.
        monitor->firstAction();
        for (int i = 0; i < monitor->actionCount(); ++i) {
            if (LNAction* action = monitor->currentAction())
                action->setEnabled(enabled);
            monitor->nextAction();
        }
    }
}

void TFrmMainORV::miMonitorAddActionClick()
{
    std::vector<LNMonitor*> monitors;
    for (int row : selectedRows())
        if (LNMonitor* monitor = monitorAt(row))
            monitors.push_back(monitor);
    if (!monitors.empty())
        dialogs_->addActions(monitors);
}

void TFrmMainORV::lstMonitorsChange()
{
    // Selecting any row clears the log view of the single monitor, except while a project is
    // loading.
    const std::vector<int> rows = selectedRows();
    if (!rows.empty() && !projectLoading_)
        clearThisMonitorLogView();
    if (!treePresenter_)
        return;
    const bool chosen = !rows.empty() && treePresenter_->listModel()->size() > 0;
    if (chosen) {
        miMonitor->setEnabled(true);
        LNElement* element = selectedTreeElement();
        // With no tree element selected, the element with id 1 decides whether Add is allowed.
        if (!element && treeInterface_)
            element = treeInterface_->elementById(1);
        // Add stays disabled while a group is the tree element, both in the menu and in the popup.
        const bool groupChosen = element && element->kind() == ElementGroup;
        miMonitorAdd->setEnabled(!groupChosen);
        pmiMonitorAdd->setEnabled(!groupChosen);
    }
    // The monitor commands are updated on every selection change, even an empty one.
    updateMonitorCommands();
    if (chosen && !projectLoading_)
        tmrLoggingTimer();
}

bool TFrmMainORV::isMonitorSelected(int monitorId) const
{
    // Id 0 names no monitor and is never selected. dispatchEngineMessage asks this for both ids of
    // each message, to know whether the monitor commands must be updated on the next repaint.
    if (!treePresenter_ || monitorId == 0 || !lstMonitors->selectionModel())
        return false;
    const int row = treePresenter_->listModel()->rowOfMonitor(monitorId);
    return row >= 0 && lstMonitors->selectionModel()->isRowSelected(row, QModelIndex());
}
