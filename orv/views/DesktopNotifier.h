// Shows a balloon as a desktop notification (org.freedesktop.Notifications)
// where there is no tray icon to show it at. Each new notification replaces
// the last one it showed, as a tray balloon replaces the one before. GUI
// thread; owned by the main window.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class DesktopNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Hands the notification to the service and returns without waiting for
    // its answer; false when no notification service runs or can be started
    // on the bus. `milliseconds` below 1 asks for the desktop's own time.
    bool notify(const QString& summary, const QString& body, int milliseconds);

    // The id the service gave the last notification; 0 before its answer.
    uint lastId() const { return lastId_; }

private:
    QDBusConnection bus_;
    uint lastId_ = 0;
};
