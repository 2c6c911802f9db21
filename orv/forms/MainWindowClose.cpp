// How the main window closes: hidden to the tray, kept open, or for good,
// with the engine stopped and the model released in that order.
#include "forms/TFrmMainORV.h"

#include "forms/ActivityPage.h"

#include "views/EngineMessageSink.h"
#include "forms/IcmpModule.h"
#include "views/OrvStrings.h"
#include "common/LCError.h"
#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "forms/MainWindowParts.h"
#include "forms/TFrmUpdate.h"
#include "forms/UserPrompts.h"
#include "logs/LCActionLog.h"
#include "logs/LCMonitorLog.h"
#include "views/TrayAnimation.h"
#include "model/LNAction.h"
#include "model/LNTextMeasurer.h"
#include "model/LNTreeInterface.h"
#include "model/LNUserAlerts.h"
#include "monitoring/LEReactorFactory.h"
#include "monitoring/QplAoProxy.h"
#include "project/QplProject.h"
#include "views/AlertPresenter.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreeOperations.h"
#include "views/LNTreePresenter.h"
#include "views/MapCanvas.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QThread>
#include <QTimer>

#include <ace/OS_NS_sys_time.h>
#include <ace/Thread_Manager.h>
#include <ace/Time_Value.h>

#include <chrono>
#include <exception>
#include <string>
#include <thread>
#include <vector>


namespace {

// How long the engine gets between its stop request and the loop's end.
constexpr auto kEnginePause = std::chrono::milliseconds(100);
// How long the close waits for the threads the program started (the actions
// have been told to end; checks that cannot stop are left behind by the
// engine and are not among them).
constexpr int kThreadWaitSeconds = 5;
// How often a close that waits for the dialogs' loops looks again, and for
// how long at most (a modal dialog shown without a loop of its own).
constexpr int kDialogLoopPollMs = 10;
constexpr int kDialogLoopPolls = 500;

std::vector<QDialog*> shownModalDialogs(const QWidget* except = nullptr)
{
    std::vector<QDialog*> shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window);
            dialog != nullptr && dialog != except && dialog->isVisible() && dialog->isModal())
            shown.push_back(dialog);
    return shown;
}

// Sees every window shown: a modal dialog shown while no other is writes
// down the loop level it is shown from (a dialog's exec shows it before its
// own loop starts).
class DialogLoopWatch final : public QObject
{
public:
    DialogLoopWatch(QObject* owner, int& baseLevel) : QObject(owner), baseLevel_(baseLevel)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched);
                dialog != nullptr && dialog->isModal() && shownModalDialogs(dialog).empty())
                baseLevel_ = QThread::currentThread()->loopLevel();
        return false;
    }

private:
    int& baseLevel_;
};

} // namespace

void TFrmMainORV::closeRequest()
{
    // Under the service nobody can bring a hidden window back: its stop must
    // end the program, or every stop would end in a kill that loses the logs.
    if (options_.getBool("is_service"))
        exitRequested_ = true;
    close();
}

void TFrmMainORV::terminationRequest()
{
    exitRequested_ = true;
    // The close is under way and waits for the user (the save question, or
    // the file chooser of the save asked for): a close request now would be
    // dropped, and the program would stay until someone answers. A
    // termination ends it instead: what waits is cancelled, the project is
    // not saved, and the close goes on from where it waited.
    if (closing_) {
        terminatedWhileClosing_ = true;
        for (QDialog* dialog : shownModalDialogs())
            dialog->reject();
        return;
    }
    close();
}

void TFrmMainORV::miFileExitClick()
{
    exitRequested_ = true;
    close();
}

void TFrmMainORV::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    if (closing_) {  // a second request while the save question is up
        event->ignore();
        return;
    }
    // Whatever fails in the close, it is said and the window stays
    // closable: the next Exit, "close" or termination signal runs it anew.
    CloseAction action = CloseAction::None;
    std::string failure;
    closing_ = true;
    terminatedWhileClosing_ = false;
    try {
        action = formClose();
    } catch (const LCError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    closing_ = false;
    if (!failure.empty()) {
        ORV_LOG(LM_ERROR, ACE_TEXT("%T  The close failed: %C\n"), failure.c_str());
        if (!options_.getBool("is_service"))
            prompts().showMessage(this, UserPrompts::Icon::Warning, OrvStrings::kProductName,
                                  "The program could not close: " + failure);
    }
    if (action != CloseAction::Free) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
    emit finished();
}

TFrmMainORV::CloseAction TFrmMainORV::formClose()
{
    if (options_.getBool("min_close") && !exitRequested_) {
        hideToTray();
        return CloseAction::Hide;
    }
    if (closeAfterDialogs())
        return CloseAction::None;
    monitorLog_.save(0);
    // The question only when there is something to save: a close right
    // after start or after a save loses nothing.
    if (!options_.getBool("is_service") && askSaveOnExit_ && project_ && project_->hasUnsavedChanges()) {
        const UserPrompts::Answer answer =
            prompts().askYesNoCancel(this, OrvStrings::kProductName, text("MainWantToSaveProjectExit"));
        if (answer == UserPrompts::Answer::Cancel && !terminatedWhileClosing_)
            return CloseAction::None;
        // A save that failed or was cancelled keeps the window and the
        // project: the user has been told why and may save elsewhere.
        if (answer == UserPrompts::Answer::Yes && project_->save() != QplProject::Done && !terminatedWhileClosing_)
            return CloseAction::None;
        if (terminatedWhileClosing_)
            ORV_LOG(LM_NOTICE, ACE_TEXT("%T  A termination came while the close waited for an answer; the project is not saved\n"));
    }
    saveOptions();
    // No box, sound or other waiting action may hold up the wait for the
    // action threads below.
    LNAction::raiseClosing();
    alerts_->shutdown();
    // A running download ends now instead of holding up the wait for the
    // program's threads; what it fetched is not installed.
    if (updateWindow_)
        updateWindow_->stopTask();
    stopEngine(true);
    for (QTimer* timer : {tmrCheckMonitors, tmrEyeWink, tmrLogging, tmrMain, tmrMaintain, tmrUpdate})
        timer->stop();
    // No record comes after this: what is still held for the log files goes
    // in now, or is said lost with its count (in the status bar, and under
    // the service on standard error, which its journal keeps).
    monitorLog_.close();
    actionLog_.close();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Finish monitoring kernel\n"));
    releaseModel();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Finish network project: tree and map\n"));
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Save program options\n"));
    LNUserAlerts::install(nullptr);
    // A check left running may be inside the library.
    if (LEReactorFactory::checks_left_behind() == 0)
        icmpModule_.unload();
    trayAnimation_->setRunning(false);
    trayIcon_->hide();
    ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Finish program\n"));
    ORV_LOG(LM_INFO, ACE_TEXT("<<\n\n"));
    return CloseAction::Free;
}

void TFrmMainORV::watchDialogLoops()
{
    new DialogLoopWatch(this, dialogBaseLevel_);
}

bool TFrmMainORV::closeAfterDialogs()
{
    const std::vector<QDialog*> open = shownModalDialogs();
    // A dialog without a loop of its own (the update window) holds no
    // handler up: the close runs at once.
    if (open.empty() || dialogBaseLevel_ < 0 || QThread::currentThread()->loopLevel() <= dialogBaseLevel_)
        return false;
    for (QDialog* dialog : open)
        dialog->reject();
    closeOnceAt(dialogBaseLevel_, kDialogLoopPolls);
    return true;
}

void TFrmMainORV::closeOnceAt(int loopLevel, int polls)
{
    QTimer::singleShot(kDialogLoopPollMs, this, [this, loopLevel, polls] {
        if (QThread::currentThread()->loopLevel() > loopLevel && polls > 0)
            closeOnceAt(loopLevel, polls - 1);
        else
            close();
    });
}

void TFrmMainORV::stopEngine(bool waitForThreads)
{
    if (!engineProxy_)
        return;
    // For good: every monitor leaves the engine first, so one whose check
    // cannot stop is kept with its device when the model goes (the check
    // may still write into them). A restart's callers have done so.
    if (waitForThreads && treeInterface_ && treeInterface_->engine() == engineProxy_.get())
        treeInterface_->stopAllMonitors();
    engineProxy_->stop_engine();
    std::this_thread::sleep_for(kEnginePause);
    engineProxy_->stop_scheduler();
    if (treeInterface_)
        treeInterface_->setEngine(nullptr);
    engineProxy_.reset();  // waits for the engine thread
    engineSink_.reset();
    if (waitForThreads) {
        ACE_Time_Value until = ACE_OS::gettimeofday() + ACE_Time_Value(kThreadWaitSeconds);
        if (ACE_Thread_Manager::instance()->wait(&until) == -1)
            ORV_LOG(LM_NOTICE, ACE_TEXT("%T  Threads still run after %d s; the program ends without them\n"),
                    kThreadWaitSeconds);
    }
}

void TFrmMainORV::releaseModel()
{
    language_.setMainWindowCallbacks({}, {});
    treeOperations_.reset();
    // The canvas and the strip outlive the model: they let go of it first.
    if (pbxMap)
        pbxMap->setPresenter(nullptr);
    if (activityPage_)
        activityPage_->release();
    mapPresenter_.reset();
    treePresenter_.reset();
    project_.reset();
    treeInterface_.reset();
    LNTextMeasurer::install(nullptr);
}

void TFrmMainORV::restartEngine()
{
    if (!engineProxy_)
        return;
    stopEngine(false);
    startEngine();
    if (treeInterface_)
        treeInterface_->setEngine(engineProxy_.get());
}
