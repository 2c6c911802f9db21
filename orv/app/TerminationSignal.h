// Turns SIGTERM into a Qt signal on the GUI thread, so that a termination
// takes the main window's close path instead of ending the process on the
// spot. The handler only writes one byte into a pipe (all it may safely do);
// a socket notifier reads it on the GUI thread. One object per process, made
// by the program entry on the GUI thread.
#pragma once

#include <QObject>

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
