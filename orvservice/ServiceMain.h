// Runs orv as the service systemd started: starts "orv -service", tells
// systemd it is ready, watches orv, and on SIGTERM closes it in order (the
// close request to its main window, then SIGTERM, then SIGKILL). One
// thread, the program's main thread; nothing is shared, so nothing is
// locked: SIGTERM (and SIGHUP and SIGINT, which stop alike) arrives through
// a signalfd, orv's end through a pidfd. run() leaves them blocked: a
// second stop signal must not end the process before it has reported how
// orv ended.
#pragma once

#include "platform/FileDescriptor.h"

#include <chrono>
#include <string>
#include <sys/types.h>

class ServiceMain
{
public:
    struct Waits
    {
        std::chrono::milliseconds close {25000};  // for orv to end after the close request
        std::chrono::milliseconds kill {5000};    // for orv to end after SIGKILL
        // How often orv is looked at when no pidfd tells of its end.
        std::chrono::milliseconds watch {500};
    };
    // The defaults, or the milliseconds in ORV_SERVICE_CLOSE_WAIT_MS,
    // ORV_SERVICE_KILL_WAIT_MS and ORV_SERVICE_WATCH_MS.
    static Waits waitsFromEnvironment();

    ServiceMain(std::string orvPath, Waits waits);
    ServiceMain(const ServiceMain&) = delete;
    ServiceMain& operator=(const ServiceMain&) = delete;

    // Until orv has ended; the exit code: 0 when a stop closed orv or orv
    // ended by itself with 0, otherwise 1 with the reason on standard error.
    int run();

private:
    // Starts orv with the argument vector {orv, "-service"}; 0 or an errno.
    int RunProgram();
    // systemd's stop: closes orv and waits, as far as it must, to kill it.
    int ServiceCtrlHandler();
    // orv has ended: its end as the exit code, with the reason when it failed.
    int ReportStopped(bool stopping) const;

    bool childEnded();
    bool waitForEnd(std::chrono::milliseconds limit);

    const std::string orvPath_;
    const Waits waits_;
    platform::FileDescriptor signals_;
    platform::FileDescriptor pidfd_;  // invalid on a kernel without pidfds: then orv is polled
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};
