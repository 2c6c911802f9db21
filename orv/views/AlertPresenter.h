// Shows the alert actions' message boxes and balloons on the GUI thread for
// the action threads that ask. An asking thread waits for its box to be
// closed (for a balloon: until it is up), but never past shutdown(), which
// the main window calls before it waits for the action threads to end: a box
// left open cannot keep the program from exiting. A balloon goes to the tray
// icon, or, without one, to the desktop's notifications. Made and destroyed on the GUI thread by the main
// window, which outlives every action thread; showMessage and showBalloon
// from any thread. Lock: lock_ guards the requests and the closing flag; a
// leaf, never held while a box is shown.
#pragma once

#include "model/LNUserAlerts.h"

#include <QObject>
#include <QString>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

class DesktopNotifier;
class QMessageBox;

class AlertPresenter final : public QObject, public LNUserAlerts
{
    Q_OBJECT
public:
    // Shows one balloon at the tray icon; false when there is no tray icon
    // to show it at. Called on the GUI thread only.
    using BalloonShower = std::function<bool(const QString& title, const QString& text, int icon, int milliseconds)>;

    // Balloons that no tray icon shows go to `notifier` (not owned; may be
    // null: then they have no desktop).
    explicit AlertPresenter(BalloonShower balloon, DesktopNotifier* notifier = nullptr, QObject* parent = nullptr);
    ~AlertPresenter() override;

    int showMessage(const std::string& title, const std::string& text, int icon) override;
    int showBalloon(const std::string& title, const std::string& text, int icon, std::int64_t milliseconds) override;

    // No one can close a box (a service on a desktop nobody sees): every box
    // is answered MessageNoDesktop at once. GUI thread, before the first box.
    void setNoDesktop(bool value);

    // GUI thread: every waiting thread goes on at once with MessageAbandoned,
    // every box still open is closed, and later requests are refused.
    void shutdown();
    bool closing() const;
    // Boxes on screen now (GUI thread).
    int openBoxes() const;

private:
    struct Request
    {
        bool done = false;
        int result = MessageAbandoned;
    };

    // GUI thread: puts the box up and notes which request it answers.
    void present(const QString& title, const QString& text, int icon, std::shared_ptr<Request> request);
    // GUI thread: the tray icon, else the notifier; one step, so no other
    // balloon comes between the tray's tag and its balloon.
    int balloon(const QString& title, const QString& text, int icon, std::int64_t milliseconds);
    // Runs `step` on the GUI thread and waits for its answer, or for shutdown.
    int ask(const std::function<void(std::shared_ptr<Request>)>& step, int abandoned);
    void finish(const std::shared_ptr<Request>& request, int result);

    BalloonShower balloon_;
    DesktopNotifier* notifier_;
    bool noDesktop_ = false;                        // guarded by lock_
    mutable std::mutex lock_;
    std::condition_variable answered_;
    bool closing_ = false;                          // guarded by lock_
    std::list<std::shared_ptr<Request>> waiting_;   // guarded by lock_
    std::list<QPointer<QMessageBox>> boxes_;        // GUI thread only
};
