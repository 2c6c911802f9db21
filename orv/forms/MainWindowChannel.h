// The main window's local socket, named after its window class in the
// user's runtime folder (see platform/WindowChannel.h): it keeps one instance
// of the program and takes requests from outside ("close" from the service
// program and friends, "show" from a second start). A lock file beside the
// socket decides which process is the first, so two starts at the same
// moment cannot both win. GUI thread; made by the program entry before the
// windows and kept until they are gone.
#pragma once

#include "platform/InstanceLock.h"

#include <QObject>
#include <QString>

#include <string>

class QLocalServer;
class QLocalSocket;

class MainWindowChannel final : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kMainWindowClass = "TFrmMainORV";

    // First: this process holds the lock, it is the one instance;
    // Running: another process holds it; Unusable: no runtime folder or lock
    // file, one instance cannot be kept.
    using Claim = InstanceLock::Claim;

    explicit MainWindowChannel(const std::string& windowClass = kMainWindowClass, QObject* parent = nullptr);
    ~MainWindowChannel() override;

    // Takes the instance lock (kept until destruction).
    Claim claim();
    // After a Running claim: the holder's process id, 0 when unknown.
    pid_t holder() const { return lock_.holder(); }
    // Listens on the socket, replacing one left behind by a process that
    // died. Needs a First claim. False when it cannot listen.
    bool listen();
    bool listening() const;

    // A second start's part: asks the running instance to come forward,
    // trying for up to `waitMs` while that one is still starting.
    bool askRunningToShow(int waitMs = 5000) const;

    QString path() const { return path_; }

    // For work that keeps the event loop waiting (a project's load): takes
    // the requests waiting on the socket now, without the loop, and says
    // whether a "close" was among them. Each is answered and signalled as
    // always; the window takes the signals once its loop runs again.
    bool closeWaiting();

signals:
    void closeRequested();
    void showRequested();

private:
    void accept();
    void read(QLocalSocket* socket);

    const std::string windowClass_;
    QString path_;
    InstanceLock lock_;
    QLocalServer* server_ = nullptr;
    bool closeSeen_ = false;
};
