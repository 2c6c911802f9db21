// The main window's tray icon: hiding to it, coming back from it, balloons.
#include "forms/TFrmMainORV.h"

#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/MainWindowParts.h"
#include "forms/UserPrompts.h"

#include <QApplication>



void TFrmMainORV::hideToTray()
{
    // Where the desktop has no tray a hidden window could never come back:
    // it goes to the task bar instead.
    if (!trayAvailable_()) {
        showMinimized();
        return;
    }
    trayIcon_->setVisible(true);
    hide();
}

void TFrmMainORV::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Trigger)
        return;
    const bool minTray = options_.getBool("min_tray");
    if (minTray && isVisible() && !isMinimized()) {
        hideToTray();
        return;
    }
    showRequest();
}

void TFrmMainORV::pmiTrayShowClick()
{
    showRequest();
}

void TFrmMainORV::pmiTrayMinimizeClick()
{
    hideToTray();
}

void TFrmMainORV::showRequest()
{
    if (closed_)
        return;
    // Back in the state it had: a maximised window hidden to the tray comes
    // back maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (!isVisible())
        show();
    trayIcon_->setVisible(options_.getBool("tray_icon"));
    raise();
    activateWindow();
    // A dialog open over the window comes forward with it and keeps the
    // keys: above it, the window would hide the one thing that takes input.
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != this) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void TFrmMainORV::showBalloon(const QString& title, const QString& text, int icon, int milliseconds)
{
    trayIcon_->showMessage(title, text, static_cast<QSystemTrayIcon::MessageIcon>(icon), milliseconds);
}

void TFrmMainORV::onUpdateResult(int status, bool quiet)
{
    const QString title = OrvStrings::kProductName;
    if (status == 0 && !quiet)
        prompts().showMessage(this, UserPrompts::Icon::Critical, OrvStrings::kProductName, text("UpdateConnectionError"));
    else if (status == 1 && !quiet)
        prompts().showMessage(this, UserPrompts::Icon::Information, OrvStrings::kProductName, text("UpdateNoUpdates"));
    else if (status == 2 && quiet) {
        showBalloon(title, qt(text("MainUpdateAvailable")), QSystemTrayIcon::Information, 100000);
        trayTag_ = 1;
    }
}
