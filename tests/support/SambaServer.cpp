#include "SambaServer.h"

#include "RunCommand.h"
#include "ServerProcess.h"
#include "platform/AtomicFile.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

bool accepts(const std::string& address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

SambaServer::SambaServer() : SambaServer(Options{}) {}

SambaServer::SambaServer(const Options& options)
{
    if (::access("/usr/sbin/smbd", X_OK) != 0 || ::access("/usr/bin/pdbedit", X_OK) != 0) {
        why_ = "smbd or pdbedit is not installed (packages samba, samba-common-bin)";
        return;
    }
    const std::string base = dir_.path();
    for (const char* sub : {"share", "private", "lock", "state", "cache", "pid", "ncalrpc", "log"})
        std::filesystem::create_directories(base + "/" + sub);
    // The anonymous user of the public share is the guest account (nobody),
    // which must reach the share's folder.
    namespace fs = std::filesystem;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                           | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(base, open);
    fs::permissions(base + "/share", open);
    port_ = ServerProcess::freePort();
    const std::string conf = base + "/smb.conf";
    {
        std::ofstream out(conf);
        out << "[global]\n"
            << "  workgroup = ORVTEST\n"
            << "  netbios name = ORVPEER\n"
            << "  server role = standalone server\n"
            << "  smb ports = " << port_ << "\n"
            << "  interfaces = " << options.address << "\n"
            << "  bind interfaces only = yes\n"
            << "  disable netbios = yes\n"
            << "  map to guest = never\n"
            << "  private dir = " << base << "/private\n"
            << "  lock directory = " << base << "/lock\n"
            << "  state directory = " << base << "/state\n"
            << "  cache directory = " << base << "/cache\n"
            << "  pid directory = " << base << "/pid\n"
            << "  ncalrpc dir = " << base << "/ncalrpc\n"
            // Unset, "logging" sends every error to the machine's syslog as
            // well as to the log file (smbd itself writes to its stdout).
            << "  logging = file\n"
            << "  syslog only = no\n"
            << "  log file = " << base << "/log/%m.log\n"
            << "  passdb backend = tdbsam:" << base << "/private/passdb.tdb\n"
            << "  load printers = no\n"
            << "  disable spoolss = yes\n"
            << options.globalLines
            << "[" << kShare << "]\n"
            << "  path = " << base << "/share\n"
            << "  read only = yes\n"
            << "  valid users = " << kUser << "\n"
            << "[" << kPublicShare << "]\n"
            << "  path = " << base << "/share\n"
            << "  read only = yes\n"
            << "  guest ok = yes\n"
            << options.shareLines;
    }
    const std::string password = std::string(kPassword) + "\n" + kPassword + "\n";
    const CommandResult added = runCommand("/usr/bin/pdbedit -a -t -u " + std::string(kUser) + " -s " + shellQuote(conf)
                                               + " >/dev/null 2>&1",
                                           password);
    if (added.status != 0) {
        why_ = "pdbedit could not add the test account";
        return;
    }

    // smbd's helpers outlive it for a moment; as their subreaper this process
    // reaps them too.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::string log = base + "/smbd.out";
    // A process group of its own: smbd signals its whole group when it ends
    // a client's process, which must never reach the test.
    std::vector<std::string> args = {"/usr/sbin/smbd", "--foreground", "--debug-stdout", "-d", "1", "-s", conf};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        // Ended with the test even when the test dies (a sanitizer's abort):
        // an orphaned server would keep its port and folder.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::dup2(in, 0) < 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid_ < 0) {
        pid_ = -1;
        why_ = "smbd could not be started";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts(options.address, port_)) {
            ready_ = true;
            return;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(log);
    why_ = "smbd did not come up: " + std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<pid_t> SambaServer::processesOf(const std::string& folder)
{
    std::vector<pid_t> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and the read: its entry
        // then reads as nothing.
        std::string cmdline;
        if (!platform::readWholeFile(entry.path() / "cmdline", cmdline))
            continue;
        if (cmdline.find(folder + "/") != std::string::npos)
            out.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return out;
}

SambaServer::~SambaServer()
{
    if (pid_ > 0) {
        ::killpg(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // The helpers smbd started run in sessions of their own and outlive it
    // (samba-dcerpcd waits for clients that never come): each is ended by
    // name of this server's folder, killed if it has not gone after a
    // while, and reaped when it was handed to this process (its subreaper).
    const auto start = std::chrono::steady_clock::now();
    bool killed = false;
    for (;;) {
        const std::vector<pid_t> left = processesOf(dir_.path());
        if (left.empty())
            break;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited > std::chrono::seconds(10))
            break;
        const bool hard = waited > std::chrono::seconds(3);
        for (pid_t p : left) {
            if (!killed || hard)
                ::kill(p, hard ? SIGKILL : SIGTERM);
            int status = 0;
            ::waitpid(p, &status, WNOHANG);
        }
        killed = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string SambaServer::file(const std::string& name) const
{
    return dir_.path() + "/share/" + name;
}

void SambaServer::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}
