/*
 * Brings up smbd for a test in stages. It checks for the binary and for root, picks a loopback
 * port, and writes a configuration that keeps each Samba directory inside the temporary folder. It
 * then adds the user's password with smbpasswd, spawns smbd and polls until its port accepts. A
 * stage that fails sets why_ and stops, leaving ready_ false. The destructor ends the process
 * group that the spawn started.
 */
#include "SambaServer.h"

#include "RunCommand.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binding port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// closed before returning, and 0 is returned if bind or getsockname fails.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// A completed TCP connect means something listens on the port; the connection is closed at once.
bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

} // namespace

SambaServer::SambaServer()
{
    if (::access("/usr/sbin/smbd", X_OK) != 0) {
        why_ = "smbd is not installed (package samba)";
        return;
    }
    if (::geteuid() != 0) {
        why_ = "smbd needs root";
        return;
    }
    const passwd* pw = ::getpwuid(::geteuid());
    // Falls back to "root" when the password database has no entry for the effective uid.
    user_ = pw ? pw->pw_name : "root";
    port_ = freePort();
    const std::string d = dir_.path();
    // These folders are the ones smb.conf names below, so smbd keeps its databases, locks, pid
    // file and logs inside the temporary folder.
    for (const char* sub : {"private", "lock", "state", "cache", "pid", "log", "share"})
        ::mkdir((d + "/" + sub).c_str(), 0700);
    dir_.write("smb.conf", "[global]\n"
                           "  workgroup = ORVTEST\n"
                           "  netbios name = ORVPEER\n"
                           "  server role = standalone server\n"
                           "  smb ports = " + std::to_string(port_) + "\n"
                           "  interfaces = 127.0.0.1\n"
                           "  bind interfaces only = yes\n"
                           "  private dir = " + d + "/private\n"
                           "  lock directory = " + d + "/lock\n"
                           "  state directory = " + d + "/state\n"
                           "  cache directory = " + d + "/cache\n"
                           "  pid directory = " + d + "/pid\n"
                           "  ncalrpc dir = " + d + "/ncalrpc\n"
                           "  log file = " + d + "/log/%m.log\n"
                           "  passdb backend = tdbsam:" + d + "/private/passdb.tdb\n"
                           "  load printers = no\n"
                           "  disable spoolss = yes\n"
                           "[share]\n"
                           "  path = " + d + "/share\n");
    const std::string conf = dir_.file("smb.conf");
    // With -s, smbpasswd reads the password from standard input, given twice as the new password
    // and its confirmation. The configuration puts the passdb in the private folder.
    const CommandResult added = runCommand("smbpasswd -c " + shellQuote(conf) + " -s -a " + shellQuote(user_) + " 2>&1",
                                           std::string(password()) + "\n" + password() + "\n");
    if (added.status != 0) {
        why_ = "smbpasswd refused: " + added.output;
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // smbd's own output is discarded; its log files go to the log folder named in smb.conf.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // A process group of its own: smbd signals its whole group when it ends,
    // and that must not reach the test.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child lead a new group whose id equals its pid, which the destructor's
    // kill(-pid_) relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    const std::string confArg = "--configfile=" + conf;
    // --foreground keeps the spawned pid as the server that waitpid watches. --no-process-group
    // leaves smbd in the group set by the spawn attributes.
    char* argv[] = {const_cast<char*>("/usr/sbin/smbd"), const_cast<char*>(confArg.c_str()),
                    const_cast<char*>("--foreground"), const_cast<char*>("--no-process-group"), nullptr};
    if (::posix_spawn(&pid_, argv[0], &actions, &attr, argv, environ) != 0)
        pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);

    // smbd opens its port after loading its databases: wait for that, but not
    // for a server that died.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && !accepts(port_) && std::chrono::steady_clock::now() < deadline) {
        // WNOHANG reaps an smbd that has already exited without blocking, so the loop stops
        // instead of waiting out the twenty seconds.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Checked again because the loop also ends at the deadline, where the last connect attempt may
    // not have been made.
    ready_ = pid_ > 0 && accepts(port_);
    if (!ready_)
        why_ = "smbd did not start on port " + std::to_string(port_);
}

SambaServer::~SambaServer()
{
    // The negative pid signals the whole group led by smbd; waitpid then reaps only smbd itself.
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);  // smbd and the workers it forked
        ::waitpid(pid_, nullptr, 0);
    }
}
