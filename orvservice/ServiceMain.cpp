#include "orvservice/ServiceMain.h"

#include "orvservice/ReportMessage.h"

#include "platform/SystemErrorText.h"
#include "platform/WindowChannel.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <climits>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const char kMainWindowClass[] = "TFrmMainORV";
// How long a window may take to answer the close request.
constexpr long long kWindowAnswerMs = 2000;
milliseconds waitSetting(const char* name, milliseconds fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0)
        return fallback;
    return milliseconds(value);
}

std::string durationText(milliseconds d)
{
    return d.count() % 1000 == 0 ? std::to_string(d.count() / 1000) + " s" : std::to_string(d.count()) + " ms";
}

// systemd's stop is SIGTERM; SIGHUP (the terminal of a run by hand went
// away) and SIGINT take the same path, so that orv is never left behind
// without the service that watches it.
sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// The service's environment, less what concerns only orvservice and
// systemd: orv must not speak for the service.
std::vector<char*> childEnvironment()
{
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "NOTIFY_SOCKET=", 14) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    return env;
}

} // namespace

ServiceMain::Waits ServiceMain::waitsFromEnvironment()
{
    Waits waits;
    waits.close = waitSetting("ORV_SERVICE_CLOSE_WAIT_MS", waits.close);
    waits.kill = waitSetting("ORV_SERVICE_KILL_WAIT_MS", waits.kill);
    waits.watch = std::max(waitSetting("ORV_SERVICE_WATCH_MS", waits.watch), milliseconds(1));
    return waits;
}

ServiceMain::ServiceMain(std::string orvPath, Waits waits) : orvPath_(std::move(orvPath)), waits_(waits) {}

int ServiceMain::run()
{
    // An inherited "ignore" would have the kernel reap orv before we learn
    // how it ended.
    std::signal(SIGCHLD, SIG_DFL);
    // Blocked before orv starts, so that a stop coming at once waits in the
    // signalfd instead of ending us with orv left behind.
    const sigset_t set = stopSignals();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    signals_ = platform::FileDescriptor(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals_.valid()) {
        ReportMessage("Cannot take the stop signal: " + platform::errnoText(errno));
        return 1;
    }

    if (const int error = RunProgram()) {
        ReportMessage("Cannot start " + orvPath_ + ": " + platform::errnoText(error));
        return 1;
    }
    // glibc 2.36's <sys/pidfd.h> lacks C linkage for C++: the system call.
    pidfd_ = platform::FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));

    if (const int r = sd_notify(0, "READY=1"); r < 0) {
        ReportMessage("Cannot tell systemd that the service runs: " + platform::errnoText(-r));
        ServiceCtrlHandler();
        return 1;
    }

    for (;;) {
        pollfd fds[2] = {{signals_.get(), POLLIN, 0}, {pidfd_.get(), POLLIN, 0}};
        const int ready = ::poll(fds, pidfd_.valid() ? 2 : 1, static_cast<int>(std::min<long long>(waits_.watch.count(), INT_MAX)));
        if (ready < 0 && errno != EINTR) {
            ReportMessage("Cannot watch orv: " + platform::errnoText(errno));
            ServiceCtrlHandler();
            return 1;
        }
        if (childEnded())
            return ReportStopped(false);
        if (ready > 0 && (fds[0].revents & POLLIN))
            return ServiceCtrlHandler();
    }
}

int ServiceMain::RunProgram()
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // orv gets the signals we hold back for ourselves, at their defaults.
    sigset_t none;
    sigemptyset(&none);
    const sigset_t defaults = stopSignals();
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = orvPath_;
    std::string serviceSwitch = "-service";
    char* argv[] = {program.data(), serviceSwitch.data(), nullptr};
    std::vector<char*> env = childEnvironment();
    const int error = ::posix_spawn(&pid_, orvPath_.c_str(), nullptr, &attributes, argv, env.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        pid_ = -1;
    return error;
}

int ServiceMain::ServiceCtrlHandler()
{
    sd_notify(0, "STOPPING=1");
    if (!childEnded()) {
        // orv's ordinary close path; while it has no window yet (starting
        // up), SIGTERM takes the same path. The close wait begins with the
        // request: a window that does not answer spends it, and the figure
        // in the message below stays the real one.
        const auto requested = Clock::now();
        const int answerWait = static_cast<int>(std::min<long long>(waits_.close.count(), kWindowAnswerMs));
        if (!platform::sendWindowRequest(kMainWindowClass, "close", answerWait))
            ::kill(pid_, SIGTERM);
        const auto left = waits_.close - std::chrono::duration_cast<milliseconds>(Clock::now() - requested);
        if (!waitForEnd(std::max(left, milliseconds(0)))) {
            ::kill(pid_, SIGKILL);
            if (!waitForEnd(waits_.kill)) {
                ReportMessage("orv (process " + std::to_string(pid_) + ") did not end within " +
                              durationText(waits_.kill) + " of being killed");
                return 1;
            }
            ReportMessage("orv did not end within " + durationText(waits_.close) +
                          " of the close request and was killed");
            return 1;
        }
    }
    return ReportStopped(true);
}

int ServiceMain::ReportStopped(bool stopping) const
{
    if (WIFEXITED(status_)) {
        const int code = WEXITSTATUS(status_);
        if (code == 0)
            return 0;
        ReportMessage("orv ended with exit code " + std::to_string(code));
        return 1;
    }
    const int signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    // Ended by the SIGTERM the stop sent it: what the stop asked for.
    if (stopping && signal == SIGTERM)
        return 0;
    ReportMessage("orv ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")");
    return 1;
}

bool ServiceMain::childEnded()
{
    if (ended_)
        return true;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            ended_ = true;
            return true;
        }
        if (r < 0 && errno == EINTR)
            continue;
        return false;
    }
}

bool ServiceMain::waitForEnd(milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (childEnded())
            return true;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd {pidfd_.get(), POLLIN, 0};
        ::poll(&fd, pidfd_.valid() ? 1 : 0, static_cast<int>(std::min(left, waits_.watch).count()));
    }
}
