#include "views/MapCanvas.h"

#include "forms/PlainTips.h"
#include "model/LNElement.h"
#include "model/LNEnums.h"
#include "views/LNMapPresenter.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent)
{
    // Moves without a button show the pointer's position and hover lines.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The map's pop-up follows the right button's press on the canvas; the
    // main window's own menu must not show instead.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // A click makes the map the view that Delete and the other keys act on.
    setFocusPolicy(Qt::StrongFocus);
}

void MapCanvas::setMapSize(int width, int height)
{
    resize(std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide));
}

int MapCanvas::snap(int value) const
{
    if (!presenter_ || !presenter_->snapToGrid())
        return value;
    const double step = presenter_->gridStep();
    return static_cast<int>(std::nearbyint(value / step) * step);
}

Qt::MouseButton MapCanvas::buttonOf(Qt::MouseButton button)
{
    // Any further button acts as the left one.
    return button == Qt::RightButton || button == Qt::MiddleButton ? button : Qt::LeftButton;
}

void MapCanvas::pbxMapMouseDown(Qt::MouseButton button, bool shift, int x, int y)
{
    (void)shift;
    if (!presenter_)
        return;
    if (button == Qt::MiddleButton && !presenter_->middleButtonLines())
        return;
    if (button == Qt::RightButton)
        presenter_->deselectAllBut(0);
    mapRightPressed = false;
    x = snap(x);
    y = snap(y);
    mapClickX = x;
    mapClickY = y;
    presenter_->setMouseButton(button);
    presenter_->pickConnector(x, y);
    LNElement* element = presenter_->press(x, y, connectorMode);
    if (onPressed)
        onPressed(element);
    if (presenter_->middleButtonLines() ? button == Qt::MiddleButton : (connectorMode && button != Qt::RightButton))
        presenter_->beginLine(x, y);
    if (mapDoubleClicked) {
        mapDoubleClicked = false;
        mapDragging = false;
    } else {
        mapDragging = true;
    }
    if (button == Qt::RightButton) {
        mapRightPressed = true;
        mapRightHeld = true;
    }
}

void MapCanvas::pbxMapMouseMove(bool shift, int x, int y)
{
    (void)shift;
    if (!presenter_)
        return;
    x = snap(x);
    y = snap(y);
    if (mapDragging) {
        const Qt::MouseButton button = presenter_->mouseButton();
        const bool middle = presenter_->middleButtonLines();
        if (middle ? button == Qt::MiddleButton : (button != Qt::RightButton && connectorMode))
            presenter_->trackLine(x, y);
        if (middle ? button == Qt::LeftButton : (button != Qt::RightButton && !connectorMode)) {
            presenter_->drag(x, y);
            presenter_->rubberBand(x, y);
        }
    }
    if (mapRightHeld)
        presenter_->press(x, y, connectorMode);
    presenter_->hoverConnectors(x, y, mapRightHeld);
    if (onStatus)
        onStatus(QStringLiteral("X = %1; Y = %2;").arg(x).arg(y));
}

void MapCanvas::pbxMapMouseUp(Qt::MouseButton button, bool shift, int x, int y)
{
    (void)shift;
    if (!presenter_)
        return;
    if (button == Qt::MiddleButton && !presenter_->middleButtonLines())
        return;
    x = snap(x);
    y = snap(y);
    if (onReleased)
        onReleased();
    mapDragging = false;
    std::string refusal;
    if (presenter_->middleButtonLines() ? button == Qt::MiddleButton : (connectorMode && button != Qt::RightButton))
        refusal = presenter_->endLine(x, y);
    presenter_->endMouse(mapRightPressed);
    mapRightHeld = false;
    // The refusal's box runs its own loop: the press is over before it shows,
    // so a move under the box drags nothing and draws no line.
    if (!refusal.empty() && onRefused)
        onRefused(QString::fromStdString(refusal));
}

void MapCanvas::pbxMapDblClick()
{
    if (!presenter_)
        return;
    const int id = presenter_->selectedId();
    LNElement* selected = nullptr;
    if (id != 0 && (selected = presenter_->elementAtId(id)) != nullptr && selected->kind() == ElementDevice) {
        mapDoubleClicked = true;
        if (onDeviceProperties)
            onDeviceProperties(selected);
    } else if (selected && selected->kind() == ElementGroup) {
        presenter_->enterSelectedGroup();
        if (onGroupEntered)
            onGroupEntered();
    }
}

bool MapCanvas::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    // A caption the map shows cut has the whole name as its tooltip.
    const auto* help = static_cast<QHelpEvent*>(event);
    PlainTips::show(help->globalPos(), presenter_ ? presenter_->cutCaptionAt(help->pos().x(), help->pos().y()) : QString(),
                    this);
    return true;
}

void MapCanvas::paintEvent(QPaintEvent* event)
{
    // Only the part asked for: the scroller shows a little of a map that
    // may be far larger than any image.
    QPainter p(this);
    if (!presenter_) {
        p.fillRect(event->rect(), Qt::white);
        return;
    }
    presenter_->paintMap(p, event->rect());
}

void MapCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = buttonOf(event->button());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    pbxMapMouseDown(button, shift, at.x(), at.y());
    if (button != Qt::RightButton || !presenter_ || !onPopup)
        return;
    // The pop-up opens on the press, as the desktop's other menus do, and
    // takes the rest of the click: a menu opened on the release was shut
    // again at once by what the window system still had to deliver. The
    // gesture ends here, so the commands follow what the press picked.
    pbxMapMouseUp(button, shift, at.x(), at.y());
    onPopup(at);
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    pbxMapMouseMove(event->modifiers() & Qt::ShiftModifier, at.x(), at.y());
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = buttonOf(event->button());
    // A right click whose press opened the pop-up has ended already.
    if (button == Qt::RightButton && onPopup)
        return;
    pbxMapMouseUp(button, event->modifiers() & Qt::ShiftModifier, at.x(), at.y());
}

// Enter does what a double click does: a device's properties, or into the
// group selected. No press follows it, so the next press may drag.
void MapCanvas::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        pbxMapDblClick();
        mapDoubleClicked = false;
        return;
    }
    QWidget::keyPressEvent(event);
}

// Qt delivers the second press as a double click: the double click runs
// first, then the press, which then knows not to start a drag. A double
// click that entered a group ends there: its press would pick, and its
// move drag, whatever lies at the same spot inside the group.
void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int shown = presenter_ ? presenter_->shownGroupId() : 0;
    pbxMapDblClick();
    if (presenter_ && presenter_->shownGroupId() != shown)
        return;
    mousePressEvent(event);
}
