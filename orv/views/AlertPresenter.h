// Shows the alert actions' message boxes and tray balloons on the GUI
// thread for the action threads that ask. An asking thread waits for its box
// to be closed, but never past shutdown(), which the main window calls before
// it waits for the action threads to end: a box left open cannot keep the
// program from exiting. Made and destroyed on the GUI thread by the main
// window, which outlives every action thread; showMessage and showBalloon
// from any thread. Lock: lock_ guards the requests and the closing flag; a
// leaf, never held while a box is shown.
#pragma once

#include "model/LNUserAlerts.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

class QMessageBox;

class AlertPresenter final : public QObject, public LNUserAlerts
{
    Q_OBJECT
public:
    // Shows one balloon; called on the GUI thread only.
    using BalloonShower = std::function<void(const QString& title, const QString& text, int icon, int milliseconds)>;

    explicit AlertPresenter(BalloonShower balloon, QObject* parent = nullptr);
    ~AlertPresenter() override;

    int showMessage(const std::string& title, const std::string& text) override;
    void showBalloon(const std::string& title, const std::string& text, int icon, int milliseconds) override;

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
    void present(const QString& title, const QString& text, std::shared_ptr<Request> request);
    void finish(const std::shared_ptr<Request>& request, int result);

    BalloonShower balloon_;
    mutable std::mutex lock_;
    std::condition_variable answered_;
    bool closing_ = false;                          // guarded by lock_
    std::list<std::shared_ptr<Request>> waiting_;   // guarded by lock_
    std::list<QPointer<QMessageBox>> boxes_;        // GUI thread only
};
