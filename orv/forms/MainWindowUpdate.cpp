// The main window's side of the update check: the Help menu's check, the
// one quiet check of the update timer, the balloons that lead to the update
// window, and the install that ends the program; and the dialog windows
// the program hands over.
#include "forms/TFrmMainORV.h"

#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "forms/MainWindowParts.h"
#include "forms/TFrmOptions.h"
#include "forms/TFrmUpdate.h"
#include "project/QplProject.h"

#include <QAction>
#include <QTimer>


void TFrmMainORV::setDialogWindows(const OrvDialogs::Windows& windows)
{
    if (ownDialogs_)
        ownDialogs_->setWindows(windows);
    if (windows.options)
        connect(windows.options, &TFrmOptions::optionsApplied, this, [this] { applyOptions(false); });
}

void TFrmMainORV::setUpdateWindow(TFrmUpdate* window)
{
    updateWindow_ = window;
    if (!window)
        return;
    connect(window, &TFrmUpdate::updateChecked, this,
            [this, window] { onUpdateResult(window->updateTask().status(), window->quiet()); });
    connect(window, &TFrmUpdate::downloadCompleted, this, [this] {
        showBalloon(OrvStrings::kProductName, qt(text("MainDownloadComplete")), QSystemTrayIcon::Information,
                    100000);
        trayTag_ = 1;
    });
    connect(window, &TFrmUpdate::installRequested, this, &TFrmMainORV::installUpdate);
    connect(window, &QObject::destroyed, this, [this] { updateWindow_ = nullptr; });
}

void TFrmMainORV::connectUpdateCommands()
{
    connect(miHelpCheck, &QAction::triggered, this, &TFrmMainORV::miHelpCheckClick);
    connect(tmrUpdate, &QTimer::timeout, this, &TFrmMainORV::tmrUpdateTimer);
    connect(trayIcon_, &QSystemTrayIcon::messageClicked, this, &TFrmMainORV::trayIconBalloonClick);
}

void TFrmMainORV::miHelpCheckClick()
{
    // Asked for once: no quiet check follows any more.
    tmrUpdate->stop();
    if (!updateWindow_)
        return;
    if (updateWindow_->downloading()) {
        updateWindow_->open();
        return;
    }
    updateWindow_->startCheck(false);
}

void TFrmMainORV::tmrUpdateTimer()
{
    if (!updateWindow_) {
        tmrUpdate->stop();
        return;
    }
    // A check from the menu still runs: try again at the next tick.
    if (updateWindow_->isBusy())
        return;
    updateWindow_->startCheck(true);
    tmrUpdate->stop();
}

void TFrmMainORV::trayIconBalloonClick()
{
    // Only the update balloons lead anywhere; an action's balloon does not.
    if (trayTag_ != 1 || !updateWindow_ || updateWindow_->isVisible())
        return;
    showRequest();
    updateWindow_->open();
}

void TFrmMainORV::installUpdate()
{
    // The question of File > Exit, but only when there is something to lose.
    askSaveOnExit_ = project_ && project_->hasUnsavedChanges();
    exitRequested_ = true;
    close();
    // Kept running (the user cancelled): later closes are ordinary ones.
    if (!closed_) {
        askSaveOnExit_ = true;
        exitRequested_ = false;
    }
}
