// The main window's File, View, Network, Tools and Help commands, the tree
// toolbar (captions, find, sort, refresh) and the tree's events. The work on
// the model is the tree operations'; this file picks the element and keeps
// the window's labels, menus and views in step.
#include "forms/TFrmMainORV.h"

#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "forms/ElidedLabel.h"
#include "forms/MainWindowDialogs.h"
#include "forms/MainWindowParts.h"
#include "forms/UserPrompts.h"
#include "logs/LCActionLog.h"
#include "logs/LCMonitorLog.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "monitoring/QplAoProxy.h"
#include "project/QplProject.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreeOperations.h"
#include "views/MapCanvas.h"
#include "views/LNTreePresenter.h"
#include "views/MonitorListModel.h"
#include "views/NetTreeModel.h"

#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

namespace {

// Sets a flag for the length of a scope, whichever way the scope ends.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

LNElement* TFrmMainORV::selectedTreeElement() const
{
    if (!treePresenter_ || !treeInterface_)
        return nullptr;
    const int id = treePresenter_->selectedElementId();
    return id != 0 ? treeInterface_->elementById(id) : nullptr;
}

LNElement* TFrmMainORV::commandElement() const
{
    if (mapViewShown_)
        return mapPresenter_ ? mapPresenter_->selectedElement() : nullptr;
    return selectedTreeElement();
}

void TFrmMainORV::writeLogs(bool actionLogToo)
{
    monitorLog_.save(0);
    if (actionLogToo)
        actionLog_.save(0);
}

void TFrmMainORV::writeAndClearLogs(bool actionLogToo)
{
    monitorLog_.saveAndClear();
    if (actionLogToo)
        actionLog_.saveAndClear();
}

bool TFrmMainORV::askSaveProject()
{
    switch (prompts().askYesNoCancel(this, OrvStrings::kProductName, text("MainWantToSaveProject"))) {
    case UserPrompts::Answer::Cancel:
        return false;
    case UserPrompts::Answer::Yes:
        // A save that failed or was cancelled keeps the project: replacing
        // it now would lose what the user just asked to keep.
        return project_->save() == QplProject::Done;
    case UserPrompts::Answer::No:
        break;
    }
    return true;
}

void TFrmMainORV::projectReplaced()
{
    setCaption();
    if (mapViewShown_) {
        pbxMap->update();
        updateMapMenus();
        tmiPathBack->setEnabled(false);
    } else {
        trvNet->expandAll();
        treePresenter_->selectNode(0);
    }
    resetColorCounters();
}

void TFrmMainORV::showDeviceCount()
{
    if (treeInterface_)
        lblNodesCount->setText(QString::number(treeInterface_->deviceCount()));
    // Whatever added or removed devices added or removed their monitors:
    // "all" is every monitor of the project, checked or not.
    showMonitorCounts();
}

void TFrmMainORV::miFileNewClick()
{
    if (!project_)
        return;
    writeLogs(true);
    // Only a project with something to lose asks: an unchanged one (opened
    // or saved as it stands) has nothing to save.
    if (project_->hasUnsavedChanges() && !askSaveProject())
        return;
    // The logs' views are emptied only once the project goes: one kept by
    // a Cancel keeps what they show.
    writeAndClearLogs(true);
    {
        FlagScope loading(projectLoading_);
        if (engineProxy_) {
            treeInterface_->stopAllMonitors();
            restartEngine();
        }
        project_->newProject();
    }
    projectReplaced();
    monitorLogPath();
}

void TFrmMainORV::miFileOpenClick()
{
    if (!project_)
        return;
    writeLogs(false);
    {
        FlagScope loading(projectLoading_);
        if (treePresenter_->treeModel()->nodeCount() < 5) {
            if (project_->open(false) != QplProject::Done)
                return;
        } else {
            if (project_->hasUnsavedChanges() && !askSaveProject())
                return;
            // The open takes the old project's monitors out of the engine;
            // the old tree keeps those the engine has not let go of yet
            // until it has, so the restart waits for no check.
            if (project_->open(false) != QplProject::Done)
                return;
            if (engineProxy_) {
                ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Stop monitoring thread\n"));
                restartEngine();
            }
        }
        tmrCheckMonitors->start();
    }
    // Still the old project's files: what came in meanwhile goes there too.
    writeAndClearLogs(false);
    projectReplaced();
    monitorLogPath();
    writeAndClearLogs(true);
}

void TFrmMainORV::miFileSaveClick()
{
    if (!project_)
        return;
    monitorLog_.save(0);
    project_->save();
    setCaption();
}

void TFrmMainORV::miFileSaveAsClick()
{
    if (!project_)
        return;
    writeLogs(false);
    if (project_->saveAs() == QplProject::Done) {
        writeAndClearLogs(false);
        monitorLogPath();
    }
    setCaption();
}

void TFrmMainORV::miFileOptionsClick()
{
    dialogs_->showOptions();
}

void TFrmMainORV::miViewTreeClick()
{
    mapViewShown_ = false;
    updateViewMenus();
    updateElementMenus(nullptr);
    splPanels->show();
    pnlMap->hide();
    miViewTree->setChecked(true);
    miViewMap->setChecked(false);
    // The status bar shows what belongs to the view shown: the map's path
    // and its pointer's place go with the map.
    lblStatus->clear();
    setMapPathText(QString());
    if (syncViews_ && mapPresenter_ && treePresenter_) {
        LNElement* shown = mapPresenter_->shownGroup();
        treePresenter_->expandAndSelect(shown ? shown->id() : 0, mapPresenter_->selectedElement());
    }
    // The commands and keys follow the node the tree shows selected, whether
    // the map moved the selection or left it where it was; the list, filled
    // again for it, keeps the rows it had selected.
    std::vector<int> selectedMonitors;
    for (int row : selectedRows())
        if (const LNMonitor* monitor = monitorAt(row))
            selectedMonitors.push_back(monitor->id());
    trvNet->setFocus();
    trvNetChange();
    if (!treePresenter_)
        return;
    QItemSelectionModel* selection = lstMonitors->selectionModel();
    for (int id : selectedMonitors)
        if (const int row = treePresenter_->findListItem(id); row >= 0)
            selection->setCurrentIndex(treePresenter_->listModel()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TFrmMainORV::miViewMapClick()
{
    mapViewShown_ = true;
    updateViewMenus();
    updateElementMenus(nullptr);
    pnlMap->show();
    splPanels->hide();
    miViewMap->setChecked(true);
    miViewTree->setChecked(false);
    // The keys of the view shown (Delete, Back) act at once.
    pbxMap->setFocus();
    if (!mapPresenter_)
        return;
    if (syncViews_) {
        const LNElement* selected = selectedTreeElement();
        mapPresenter_->showGroupOf(selected ? selected->id() : kNetworkRootId);
    } else {
        pbxMap->update();
    }
    updateMapMenus();
    showMapPath();
    // Following the tree may have changed the group shown.
    if (syncViews_)
        showMapContent();
}

void TFrmMainORV::miGroupAddClick()
{
    if (!treeOperations_)
        return;
    if (mapViewShown_)
        treeOperations_->addGroup(mapPresenter_->shownGroup(), pbxMap->mapClickX, pbxMap->mapClickY);
    else
        treeOperations_->addGroup(selectedTreeElement(), 0, 0);
    showDeviceCount();
}

void TFrmMainORV::miGroupRemoveClick()
{
    LNElement* element = commandElement();
    if (treeOperations_ && isElementKind(element, ElementGroup))
        treeOperations_->removeGroup(static_cast<LNGroup*>(element));
    showDeviceCount();
}

void TFrmMainORV::miGroupPropClick()
{
    LNElement* element = commandElement();
    if (treeOperations_ && isElementKind(element, ElementGroup))
        treeOperations_->groupProperties(static_cast<LNGroup*>(element));
}

void TFrmMainORV::miDeviceAddClick()
{
    if (!treeOperations_)
        return;
    if (mapViewShown_) {
        treeOperations_->addDevice(mapPresenter_->shownGroup(), -1, pbxMap->mapClickX, pbxMap->mapClickY);
    } else {
        LNElement* parent = selectedTreeElement();
        if (parent && !isElementKind(parent, ElementGroup))
            parent = treeInterface_->parentOf(parent);
        // No node selected: nothing to add to (the operation would take a
        // missing parent as "no group" and the device would be lost).
        if (!parent)
            return;
        treeOperations_->addDevice(parent, -1, 0, 0);
    }
    showDeviceCount();
}

void TFrmMainORV::miDeviceRemoveClick()
{
    LNElement* element = commandElement();
    if (treeOperations_ && isElementKind(element, ElementDevice))
        treeOperations_->removeDevice(static_cast<LNDevice*>(element));
    showDeviceCount();
}

void TFrmMainORV::miDevicePropClick()
{
    LNElement* element = commandElement();
    if (treeOperations_ && isElementKind(element, ElementDevice))
        treeOperations_->deviceProperties(static_cast<LNDevice*>(element));
}

void TFrmMainORV::pmiTrayOtherPCClick()
{
    if (!treeOperations_)
        return;
    LNElement* parent = mapViewShown_ ? mapPresenter_->shownGroup() : selectedTreeElement();
    if (parent)
        treeOperations_->addDevice(parent, -1, pbxMap->mapClickX, pbxMap->mapClickY);
    showDeviceCount();
}

void TFrmMainORV::miToolsScanWizardClick()
{
    if (!treeInterface_)
        return;
    const bool treeShown = !mapViewShown_;
    if (!dialogs_->runScanWizard(treeInterface_.get()))
        return;
    if (treeShown)
        miViewTreeClick();
    else
        miViewMapClick();
    treePresenter_->rebuild();
    trvNet->expandAll();
    if (treeShown)
        trvNet->setFocus();
    mapPresenter_->redraw(false);
    showDeviceCount();
}

void TFrmMainORV::miHelpContentsClick()
{
    language_.showHelpTopic("welcome", "");
}

void TFrmMainORV::miHelpVisitClick()
{
    openWebPage(prompts(), this, OrvStrings::kHomePage, text("MainNoBrowser"));
}

void TFrmMainORV::miHelpAboutClick()
{
    dialogs_->showAbout();
}

void TFrmMainORV::setCaptionMode(QAction* item, int mode)
{
    if (!treePresenter_)
        return;
    if (treePresenter_->captionMode() != mode) {
        treePresenter_->setCaptionMode(mode);
        treePresenter_->refreshCaptions();
    }
    // Only this item of the four is marked, also when it was already.
    for (QAction* other : {tiModeName, tiModeIP, tiModeNameIP, tiModeIPName})
        other->setChecked(other == item);
}

void TFrmMainORV::tiTreeFindClick()
{
    if (!treePresenter_)
        return;
    const std::optional<std::string> found = dialogs_->findText();
    if (!found || found->empty())
        return;
    const QString wanted = qt(*found).toLower();
    const std::vector<NetTreeModel::Node*> nodes = treePresenter_->treeModel()->nodesInOrder();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->caption.toLower().contains(wanted)) {
            treePresenter_->selectNode(static_cast<int>(i));
            trvNet->setFocus();
            return;
        }
    }
    prompts().showMessage(this, UserPrompts::Icon::Information, OrvStrings::kProductName,
                          text("MainNothingWasFound"));
}

void TFrmMainORV::sortTree(bool zToA)
{
    if (!treePresenter_)
        return;
    NetTreeModel* model = treePresenter_->treeModel();
    if (model->topLevel().empty())
        return;
    model->sortBelow(model->topLevel().front().get(), [zToA](const QString& a, const QString& b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return zToA ? order > 0 : order < 0;
    });
    treePresenter_->reindexNodes();
}

void TFrmMainORV::tiTreeRefreshClick()
{
    if (!treePresenter_)
        return;
    treePresenter_->rebuild();
    treePresenter_->selectNode(0);
}

void TFrmMainORV::trvNetDblClick()
{
    LNElement* element = selectedTreeElement();
    if (treeOperations_ && isElementKind(element, ElementDevice))
        treeOperations_->deviceProperties(static_cast<LNDevice*>(element));
}
