// Turns SIGTERM into a Qt signal on the GUI thread, so that a termination
// takes the main window's close path instead of ending the process on the
// spot. The handler only writes one byte into a pipe (all it may safely do);
// a socket notifier reads it on the GUI thread. One object per process, made
// by the program entry on the GUI thread.
#pragma once

#include <QObject>

class QEvent;
class QSocketNotifier;

class TerminationSignal final : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    // Restores the default action and closes the pipe.
    ~TerminationSignal() override;

    bool installed() const { return notifier_ != nullptr; }
    // Whether a SIGTERM arrived that the GUI thread has not taken yet: work
    // that keeps the event loop waiting (a project's load) asks, and ends
    // early. Leaves the request for the event loop.
    static bool pending();

signals:
    void terminationRequested();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

// A SIGTERM that comes while the program starts, before the main window
// takes the signal itself (a box of the start, "Project parsing failed",
// waits for its answer): the request is kept, the box open is answered as
// by Escape, and so is each one opened after it, until the window stands
// and the request is handed over. GUI thread; lives beside its signal.
class StartTermination final : public QObject
{
public:
    explicit StartTermination(TerminationSignal& signal);
    ~StartTermination() override;

    // Whether a request came; from now on the window takes the signal.
    bool handOver();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take();

    bool requested_ = false;
    bool filtering_ = false;
};
