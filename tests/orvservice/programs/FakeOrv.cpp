// Stands in for orv under the service program, behaving as FAKE_ORV_MODE
// says, and writes what happened to it into FAKE_ORV_RECORD, one line each:
// "args <its arguments>", "notify <set|unset>", then "close" or "term" as
// they come, and "exit <monotonic ns>" just before it exits by itself.
//   close     listens on the main window's socket; "close" ends it with 0
//   term      no socket; SIGTERM ends it with 0
//   stubborn  listens and answers "close", but neither it nor SIGTERM ends it
//   deaf      takes the first request on the window's socket without an
//             answer, recording "request <monotonic ns>"; SIGTERM does not
//             end it
//   exit:N    exits with N after FAKE_ORV_DELAY_MS (default 0)
//   signal    ends itself by SIGKILL
#include "platform/WindowChannel.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

int recordFd = -1;

// Async-signal-safe: also written from the SIGTERM handler.
void record(const char* line)
{
    if (recordFd >= 0 && ::write(recordFd, line, std::strlen(line)) < 0)
        ::_exit(120);
}

void onTerm(int)
{
    record("term\n");
    ::_exit(0);
}

void recordTime(const char* what)
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string line = std::string(what) + " " +
                             std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
    record(line.c_str());
}

void exitNow(int code)
{
    recordTime("exit");
    ::_exit(code);
}

int listenOnWindowSocket()
{
    const std::string path = platform::windowChannelPath("TFrmMainORV");
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        ::_exit(121);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 4) != 0)
        ::_exit(122);
    return fd;
}

// Answers requests for ever; a "close" is recorded and, when `closes`, ends
// the program.
[[noreturn]] void serve(int listener, bool closes)
{
    for (;;) {
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            continue;
        char buffer[64] = {};
        const ssize_t got = ::recv(peer, buffer, sizeof(buffer) - 1, 0);
        if (got > 0 && std::strncmp(buffer, "close\n", 6) == 0) {
            record("close\n");
            ::send(peer, "ok\n", 3, MSG_NOSIGNAL);
            ::close(peer);
            if (closes)
                exitNow(0);
            continue;
        }
        ::close(peer);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* path = std::getenv("FAKE_ORV_RECORD"))
        recordFd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    std::string args = "args";
    for (int i = 1; i < argc; ++i)
        args += std::string(" ") + argv[i];
    record((args + "\n").c_str());
    record(std::getenv("NOTIFY_SOCKET") ? "notify set\n" : "notify unset\n");

    const char* modeText = std::getenv("FAKE_ORV_MODE");
    const std::string mode = modeText ? modeText : "close";
    if (mode == "close")
        serve(listenOnWindowSocket(), true);
    if (mode == "term") {
        std::signal(SIGTERM, onTerm);
        for (;;)
            ::pause();
    }
    if (mode == "stubborn") {
        std::signal(SIGTERM, SIG_IGN);
        serve(listenOnWindowSocket(), false);
    }
    if (mode == "deaf") {
        std::signal(SIGTERM, SIG_IGN);
        const int peer = ::accept(listenOnWindowSocket(), nullptr, nullptr);
        char buffer[64] = {};
        if (peer >= 0 && ::recv(peer, buffer, sizeof(buffer) - 1, 0) > 0)
            recordTime("request");
        for (;;)
            ::pause();
    }
    if (mode.rfind("exit:", 0) == 0) {
        const char* delay = std::getenv("FAKE_ORV_DELAY_MS");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::atoi(delay) : 0));
        exitNow(std::atoi(mode.c_str() + 5));
    }
    if (mode == "signal")
        ::kill(::getpid(), SIGKILL);
    return 125;
}
