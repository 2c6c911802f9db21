// The main window's map view: the canvas in its scroller and the hooks that
// answer its gestures, the map toolbar (tools, grid, device and group
// buttons, Back) and the map pop-up's Remove and Properties. Also the
// activity page's history strip, which draws like the map: an image the
// window shows and a click that picks from it.
#include "forms/TFrmMainORV.h"

#include "forms/ElidedLabel.h"
#include "forms/MainWindowParts.h"
#include "forms/UserPrompts.h"
#include "views/OrvStrings.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreeOperations.h"
#include "views/MapCanvas.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

using mainwindow::makeAction;
using mainwindow::EventHook;

} // namespace

void TFrmMainORV::createMapCanvas()
{
    sbxMapScroller = new QScrollArea(pnlMap);
    sbxMapScroller->setObjectName("sbxMapScroller");
    pbxMap = new MapCanvas;
    pbxMap->setObjectName("pbxMap");
    sbxMapScroller->setWidget(pbxMap);
    new EventHook(sbxMapScroller->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::Resize)
            sbxMapScrollerResize();
        return false;
    });

    pbxMap->onPressed = [this](LNElement* element) { updateElementMenus(element); };
    pbxMap->onReleased = [this] { updateMapMenus(); };
    pbxMap->onStatus = [this](const QString& status) { lblStatus->setText(status); };
    // Said in a box: the status line is taken by the pointer's place at the
    // next move.
    pbxMap->onRefused = [this](const QString& why) {
        prompts_->showMessage(this, UserPrompts::Icon::Information, OrvStrings::kProductName, why.toStdString());
    };
    pbxMap->onDeviceProperties = [this](LNElement* device) {
        if (treeOperations_)
            treeOperations_->deviceProperties(static_cast<LNDevice*>(device));
    };
    pbxMap->onGroupEntered = [this] {
        showMapPath();
        showMapContent();
        // Nothing is selected inside the group entered: the commands act on
        // the group shown, as after Back.
        updateElementMenus(nullptr);
        updateMapMenus();
    };
    pbxMap->onPopup = [this](QPoint at) { pmMap->popup(pbxMap->mapToGlobal(at)); };
}

void TFrmMainORV::connectMapCommands()
{
    connect(miMapArrow, &QAction::triggered, this, [this] { miMapArrowClick(); });
    connect(tmiArrow, &QAction::triggered, this, [this] { miMapArrowClick(); });
    connect(miMapConnectorAdd, &QAction::triggered, this, [this] { miMapConnectorAddClick(); });
    connect(tmiConnectorAdd, &QAction::triggered, this, [this] { miMapConnectorAddClick(); });
    // Both items of a pair are checkable: the one clicked has its new mark.
    for (QAction* item : {miMapGridShow, tmiGridShow})
        connect(item, &QAction::triggered, this, [this](bool checked) { miMapGridShowClick(checked); });
    for (QAction* item : {miMapGridAlign, tmiGridAlign})
        connect(item, &QAction::triggered, this, [this](bool checked) { miMapGridAlignClick(checked); });
    connect(pmiMapRemove, &QAction::triggered, this, [this] { pmiMapRemoveClick(); });
    connect(pmiMapProp, &QAction::triggered, this, [this] { pmiMapPropClick(); });
    connect(tmiPathBack, &QAction::triggered, this, [this] { tmiPathBackClick(); });
    connect(tiGroupM, &QAction::triggered, this, [this] { tiGroupMClick(); });
    for (QAction* button : mapDeviceButtons_)
        connect(button, &QAction::triggered, this, [this, button] { mapAddDevice(button->data().toInt()); });
}

void TFrmMainORV::mapAddDevice(int deviceType)
{
    if (!treeOperations_ || !mapPresenter_)
        return;
    treeOperations_->addDevice(mapPresenter_->shownGroup(), deviceType, pbxMap->mapClickX, pbxMap->mapClickY);
    showDeviceCount();
}

void TFrmMainORV::tiGroupMClick()
{
    if (!treeOperations_ || !mapPresenter_)
        return;
    treeOperations_->addGroup(mapPresenter_->shownGroup(), pbxMap->mapClickX, pbxMap->mapClickY);
    showDeviceCount();
}

void TFrmMainORV::miMapArrowClick()
{
    miMapArrow->setChecked(true);
    tmiArrow->setChecked(true);
    miMapConnectorAdd->setChecked(false);
    tmiConnectorAdd->setChecked(false);
    if (!mapPresenter_ || !mapPresenter_->middleButtonLines())
        pbxMap->connectorMode = false;
}

void TFrmMainORV::miMapConnectorAddClick()
{
    miMapConnectorAdd->setChecked(true);
    tmiConnectorAdd->setChecked(true);
    miMapArrow->setChecked(false);
    tmiArrow->setChecked(false);
    pbxMap->connectorMode = true;
}

void TFrmMainORV::miMapGridShowClick(bool shown)
{
    miMapGridShow->setChecked(shown);
    tmiGridShow->setChecked(shown);
    if (!shown) {
        // Snapping to a grid nobody sees would only puzzle.
        miMapGridAlign->setChecked(false);
        tmiGridAlign->setChecked(false);
    }
    if (mapPresenter_) {
        mapPresenter_->setGridShown(shown);
        if (!shown)
            mapPresenter_->alignToGrid(false);
    }
    pbxMap->update();
}

void TFrmMainORV::miMapGridAlignClick(bool align)
{
    miMapGridAlign->setChecked(align);
    tmiGridAlign->setChecked(align);
    miMapGridShow->setChecked(true);
    tmiGridShow->setChecked(true);
    if (mapPresenter_)
        mapPresenter_->alignToGrid(align);
    pbxMap->update();
}

void TFrmMainORV::pmiMapRemoveClick()
{
    if (!treeOperations_ || !mapPresenter_)
        return;
    LNElement* selected = mapPresenter_->selectedElement();
    if (mapPresenter_->isNodeSelected())
        treeOperations_->removeMapNode();
    else if (mapPresenter_->isDeviceSelected())
        treeOperations_->removeDevice(static_cast<LNDevice*>(selected));
    else if (mapPresenter_->isGroupSelected())
        treeOperations_->removeGroup(static_cast<LNGroup*>(selected));
    else
        mapPresenter_->removeSelectedConnector();
    showDeviceCount();
    updateMapMenus();
}

void TFrmMainORV::pmiMapPropClick()
{
    if (!treeOperations_ || !mapPresenter_)
        return;
    LNElement* selected = mapPresenter_->selectedElement();
    // Only a device or a group has properties; with nothing selected (or a
    // node) there is no group to open the dialog on.
    if (mapPresenter_->isDeviceSelected())
        treeOperations_->deviceProperties(static_cast<LNDevice*>(selected));
    else if (mapPresenter_->isGroupSelected())
        treeOperations_->groupProperties(static_cast<LNGroup*>(selected));
}

void TFrmMainORV::tmiPathBackClick()
{
    if (!mapPresenter_)
        return;
    mapPresenter_->leaveGroup();
    showMapPath();
    showMapContent();
    // The commands now act on the group shown, nothing being selected.
    updateElementMenus(nullptr);
    updateMapMenus();
}

void TFrmMainORV::showMapContent()
{
    if (!mapPresenter_)
        return;
    QScrollBar* across = sbxMapScroller->horizontalScrollBar();
    QScrollBar* down = sbxMapScroller->verticalScrollBar();
    const QRect inView(QPoint(across->value(), down->value()), sbxMapScroller->viewport()->size());
    const QRect content = mapPresenter_->shownContentBounds();
    if (inView.contains(content))
        return;
    // From the content's top left corner, with a little ground around it;
    // an empty group shows the map's origin.
    const int margin = 10;
    across->setValue(content.isEmpty() ? 0 : content.left() - margin);
    down->setValue(content.isEmpty() ? 0 : content.top() - margin);
}

void TFrmMainORV::setMapPathText(const QString& path)
{
    lblPath->setText(path);
    lblPath->setVisible(!path.isEmpty());
}

void TFrmMainORV::showMapPath()
{
    const std::string path = mapPresenter_ ? mapPresenter_->pathText(shownPart) : std::string();
    // Only the map shows its path: a group entered or left while the tree
    // is shown leaves the status bar to the tree.
    setMapPathText(mapViewShown_ ? qt(path) : QString());
    tmiPathBack->setEnabled(!path.empty());
}

void TFrmMainORV::sbxMapScrollerResize()
{
    if (mapPresenter_)
        mapPresenter_->setVisibleSize(sbxMapScroller->viewport()->width(), sbxMapScroller->viewport()->height());
}
