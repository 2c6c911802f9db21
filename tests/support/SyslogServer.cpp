/*
 * Starts rsyslogd from a generated configuration in its own temporary folder and waits up to 15 s
 * for its input socket file to appear. When the program exits or never gets there, why() reports
 * the program's own output. The destructor sends SIGTERM and reaps the process, and waitFor()
 * polls the files it writes.
 */
#include "SyslogServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// socket_ is built from dir_, which is declared first and so already exists here.
SyslogServer::SyslogServer() : socket_(dir_.file("log.sock"))
{
    if (::access("/usr/sbin/rsyslogd", X_OK) != 0) {
        why_ = "rsyslogd is not installed (package rsyslog)";
        return;
    }
    const std::string base = dir_.path();
    // rsyslogd hands its own messages (start, stop, errors) to the
    // machine's /dev/log unless told to process them itself: here they go
    // to a file of their own, apart from what the tests log.
    dir_.write("rsyslog.conf",
               "global(workDirectory=\"" + base + "\" processInternalMessages=\"on\")\n"
               "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
               "input(type=\"imuxsock\" Socket=\"" + socket_ + "\")\n"
               "if $inputname == \"rsyslogd\" then {\n"
               "  action(type=\"omfile\" file=\"" + base + "/rsyslogd.log\")\n"
               "  stop\n"
               "}\n"
               "template(name=\"priorities\" type=\"string\""
               " string=\"%syslogfacility-text%.%syslogseverity-text% %syslogtag%%msg%\\n\")\n"
               "*.* action(type=\"omfile\" file=\"" + base + "/syslog\" template=\"RSYSLOG_TraditionalFileFormat\")\n"
               "*.* action(type=\"omfile\" file=\"" + base + "/priorities\" template=\"priorities\")\n");
    const std::string conf = dir_.file("rsyslog.conf");
    const std::string pidFile = dir_.file("rsyslogd.pid");
    // With -n, rsyslogd stays in the foreground, so pid_ is the daemon itself and can be signalled
    // and waited for.
    pid_ = ::fork();
    if (pid_ == 0) {
        // Ends with the test even when the test dies.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Standard output and error go to rsyslogd.out, which is quoted on failure; exit code 127
        // marks a child that could not set this up or exec.
        const int out = ::open((base + "/rsyslogd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
            ::_exit(127);
        ::execl("/usr/sbin/rsyslogd", "rsyslogd", "-n", "-f", conf.c_str(), "-i", pidFile.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid_ < 0) {
        why_ = "rsyslogd could not be started";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::access(socket_.c_str(), F_OK) == 0) {
            ready_ = true;
            return;
        }
        // An early exit clears pid_, so the destructor neither signals nor waits on a process
        // already reaped.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached after an exit or at the deadline; after the deadline pid_ stays set, so the
    // destructor still stops the process.
    std::ifstream in(base + "/rsyslogd.out");
    why_ = "rsyslogd did not come up: " + std::string(std::istreambuf_iterator<char>(in), {});
}

SyslogServer::~SyslogServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string SyslogServer::waitFor(const std::string& file, const std::string& text) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string content;
    // The whole file is reread on each pass, and a missing file reads as empty; the last content
    // is returned even when the text never came.
    do {
        std::ifstream in(dir_.file(file));
        content.assign(std::istreambuf_iterator<char>(in), {});
        if (content.find(text) != std::string::npos)
            return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return content;
}
