/*
 * Builds a fake proc tree and a utmp file in a temporary folder; settings() points the performance
 * reader at both and takes no pause between processor samples.
 */
#include "ProcFixture.h"

#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <utmp.h>

namespace {

utmp record(short type, pid_t pid, const char* user, const char* line)
{
    utmp r;
    std::memset(&r, 0, sizeof r);
    r.ut_type = type;
    r.ut_pid = pid;
    // Names are cut to their field's size less one, so the zeroed record keeps a terminating zero.
    std::strncpy(r.ut_user, user, sizeof r.ut_user - 1);
    std::strncpy(r.ut_line, line, sizeof r.ut_line - 1);
    return r;
}

} // namespace

ProcFixture::ProcFixture() : root_(dir_.file("proc"))
{
    ::mkdir(root_.c_str(), 0755);
    // "self" and "sys" are folders with names that are not numbers, and "7777" below is a plain
    // file, so a reader must check what each entry is.
    for (const char* sub : {"1", "42", "4242", "self", "sys"})
        ::mkdir((root_ + "/" + sub).c_str(), 0755);
    dir_.write("proc/7777", "a file, not a process");
    writeMeminfo("MemTotal:        8388608 kB\nMemFree:          524288 kB\nMemAvailable:    2097152 kB\n"
                 "Buffers:          100000 kB\nCached:          1000000 kB\nSwapTotal:       1048576 kB\n"
                 "SwapFree:         524288 kB\n");
    writeStat("cpu  100 0 100 800 0 0 0 0 0 0\n");

    // Besides the boot and login records there are three user sessions: processes 42 and 4242 have
    // folders above, and 999 has none. The dead record for 4242 is on pts/3, not on the line of
    // its session.
    const utmp records[] = {
        record(BOOT_TIME, 0, "reboot", "~"),
        record(LOGIN_PROCESS, 1, "LOGIN", "tty1"),
        record(USER_PROCESS, 42, "alice", "pts/0"),
        record(USER_PROCESS, 999, "bob", "pts/1"),
        record(USER_PROCESS, 4242, "alice", "pts/2"),
        record(DEAD_PROCESS, 4242, "", "pts/3"),
    };
    std::ofstream out(dir_.file("utmp"), std::ios::binary);
    // The records are written back to back as raw structures, the layout of a utmp file.
    out.write(reinterpret_cast<const char*>(records), sizeof records);
}

void ProcFixture::writeStat(const std::string& text) const
{
    dir_.write("proc/stat", text);
}

void ProcFixture::writeMeminfo(const std::string& text) const
{
    dir_.write("proc/meminfo", text);
}

platform::HostPerformanceSettings ProcFixture::settings() const
{
    platform::HostPerformanceSettings s;
    s.procRoot = root_;
    s.utmpPath = dir_.file("utmp");
    s.sampleInterval = std::chrono::milliseconds(0);
    return s;
}
