/*
 * Sends a balloon to the session bus's notification service without blocking and keeps the id the
 * service answers with. Each later call passes that id as the id to replace, so a new notification
 * takes the last one's place. The first call passes 0 and so asks for a new one.
 */
#include "views/DesktopNotifier.h"

#include "common/ProductName.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {
const char kService[] = "org.freedesktop.Notifications";
const char kPath[] = "/org/freedesktop/Notifications";
}

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {}

bool DesktopNotifier::notify(const QString& summary, const QString& body, int milliseconds)
{
    if (!bus_.isConnected())
        return false;
    QDBusConnectionInterface* daemon = bus_.interface();
    // Notification daemons are often started on demand by the bus.
    if (!daemon || (!daemon->isServiceRegistered(kService).value() && !daemon->activatableServiceNames().value().contains(kService)))
        return false;
    // The service's name and its interface name are the same string in the freedesktop
    // notification interface.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
    // Arguments in Notify's order: app name, id to replace, no icon, summary, body, no actions, no
    // hints, and the time-out, where e.g. 0 ms becomes -1 (the server's own time).
    call << QString(kProductName) << lastId_ << QString() << summary << body << QStringList() << QVariantMap()
         << (milliseconds > 0 ? milliseconds : -1);
    // Asynchronous: a daemon that hangs must not hold up the window.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The watcher is parented to this object, so it goes with it if no answer comes; an error
    // reply leaves lastId_ unchanged.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid())
            lastId_ = reply.value();
        w->deleteLater();
    });
    return true;
}
