/*
 * Writes a bus configuration that listens on a socket in its temporary folder and lets anyone own
 * any name. It then starts dbus-daemon with that configuration and takes the first line the daemon
 * prints as the bus address.
 */
#include "PrivateBus.h"

#include "TestSpawn.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

PrivateBus::PrivateBus()
{
    folder_.write("bus.conf",
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:path=" + folder_.file("bus") + "</listen>\n"
                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
                  "</busconfig>\n");
    const std::string config = "--config-file=" + folder_.file("bus.conf");
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return;
    // Killed with the test however it ends. Its complaints about file limits
    // are no business of the test's.
    pid_ = spawnForTest({"dbus-daemon", config, "--nofork", "--print-address"}, nullptr, SpawnStdio{-1, out[1], -1},
                        false, true);
    ::close(out[1]);
    char c;
    // The read stops at the first line break or when the pipe closes; a daemon that never started
    // leaves the address empty.
    while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        address_ += c;
    ::close(out[0]);
}

PrivateBus::~PrivateBus()
{
    // The daemon is ended and then reaped, so it does not outlive the object.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}
