/*
 * Sends synthetic mouse events straight to one widget through sendEvent, which delivers them
 * synchronously. Every event carries the script's own pointing device, and the higher-level
 * gestures are built from press, move and release.
 */
#include "qt/MouseScript.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

void MouseScript::send(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys)
{
    // A press or double click holds its button. A release or move holds none, even while a button
    // is down in a gesture.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), target_->mapToGlobal(QPointF(at)), button, held, keys, &mouse_);
    QCoreApplication::sendEvent(target_, &event);
}

void MouseScript::click(Qt::MouseButton button, QPoint at)
{
    press(button, at);
    release(button, at);
}

void MouseScript::doubleClick(Qt::MouseButton button, QPoint at)
{
    // Press, release, double click, release: the double-click event stands in for the second
    // press.
    click(button, at);
    send(QEvent::MouseButtonDblClick, button, at);
    release(button, at);
}

void MouseScript::gesture(Qt::MouseButton button, QPoint from, QPoint to)
{
    press(button, from);
    move(to);
    release(button, to);
}
