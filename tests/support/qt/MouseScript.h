// Mouse events sent straight to one widget, as the window system delivers
// them (a double click replaces the second press), each with its button, for
// tests of custom-painted surfaces. GUI thread.
#pragma once

#include <QEvent>
#include <QPoint>
#include <QPointingDevice>

class QWidget;

class MouseScript
{
public:
    explicit MouseScript(QWidget* target) : target_(target) {}

    void send(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier);
    void press(Qt::MouseButton button, QPoint at) { send(QEvent::MouseButtonPress, button, at); }
    void move(QPoint at) { send(QEvent::MouseMove, Qt::NoButton, at); }
    void release(Qt::MouseButton button, QPoint at) { send(QEvent::MouseButtonRelease, button, at); }
    void click(Qt::MouseButton button, QPoint at);
    void doubleClick(Qt::MouseButton button, QPoint at);
    // Press, one move, release.
    void gesture(Qt::MouseButton button, QPoint from, QPoint to);

private:
    QWidget* target_;
    // A mouse of the script's own: the application's default one outlives
    // the application object at exit.
    QPointingDevice mouse_{"test mouse", 1, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                           QInputDevice::Capability::Position, 1, 3};
};
