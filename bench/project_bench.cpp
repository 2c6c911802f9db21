// Measures the whole program on a large project: writes a project of N TCP
// port monitors against the benchmarks' loopback server, runs the built
// "orv -service" on it in a program folder of its own (offscreen, no
// display), waits until every monitor has a result, then stops it with
// SIGTERM, as the service program does, and times the close.
//
//   project_bench --monitors N [--per-device M] [--per-group D] [--interval S]
//                 [--timeout S] [--limit S] [--ports P] [--hosts H] [--keep 1]
//
// The devices' addresses are H loopback addresses (127.0.0.1, 127.0.0.2, ...;
// by default one for each device, as each device of a real project is a
// host of its own), taken in turn; the server listens on each of them.
// The program says when every monitor has a result through its start-up
// notice switch ORV_REPORT_ALL_CHECKED (one line on its standard error).
// The last line is
//   all_checked_s=… close_s=… peak_rss_mb=…
// all_checked_s: from starting the program until every monitor had a result
// (the project's open and the engine's start included); close_s: from
// SIGTERM until the process had ended; peak_rss_mb: the program's peak
// resident memory. A figure the run did not reach prints as -1.
#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options
{
    int monitors = 50000;
    int perDevice = 10;
    int perGroup = 100;
    int interval = 60;
    int timeout = 10;
    int limit = 300;
    int keep = 0;
    int ports = 10;
    int hosts = 0;  // 0: one for each device
};

bool parse(int argc, char** argv, Options& o)
{
    return bench::parseIntOptions(argc, argv,
                                  {{"--monitors", &o.monitors},
                                   {"--per-device", &o.perDevice},
                                   {"--per-group", &o.perGroup},
                                   {"--interval", &o.interval},
                                   {"--timeout", &o.timeout},
                                   {"--limit", &o.limit},
                                   {"--ports", &o.ports},
                                   {"--hosts", &o.hosts},
                                   {"--keep", &o.keep, true}});
}

// Groups of devices below the network root, devices of `perDevice` monitors,
// ids counted up from the first free one. A device's monitors check the
// server's ports in turn, as a host's monitors check its services; the
// devices take the `hosts` addresses in turn.
bool writeProject(const fs::path& file, const Options& o, int hosts, const std::vector<int>& ports, int& devices)
{
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">\n";
    int id = 5;
    int made = 0;
    devices = 0;
    for (int group = 1; made < o.monitors; ++group) {
        out << "  <Group id=\"" << id++ << "\" xpos=\"" << 10 + (group % 20) * 80 << "\" ypos=\"" << 10 + (group / 20) * 90
            << "\" name=\"Rack " << group << "\" descr=\"\" groupType=\"1\">\n";
        for (int d = 0; d < o.perGroup && made < o.monitors; ++d) {
            ++devices;
            out << "    <Device id=\"" << id++ << "\" xpos=\"" << 10 + (d % 20) * 80 << "\" ypos=\"" << 10 + (d / 20) * 90
                << "\" cnnCount=\"0\" devType=\"0\" name=\"host-" << devices
                << "\" autoResolve=\"0\" ipAddress=\"" << bench::LoopbackServer::loopbackAddress((devices - 1) % hosts)
                << "\" descr=\"\">\n";
            for (int m = 0; m < o.perDevice && made < o.monitors; ++m, ++made)
                out << "      <Monitor id=\"" << id++ << "\" name=\"port " << made + 1
                    << "\" descr=\"\" type=\"TCP\" interval=\"" << o.interval << "\" timeout=\"" << o.timeout
                    << "\" state=\"1\">\n        <Probe serverPort=\"" << ports[static_cast<size_t>(m) % ports.size()] << "\" />\n      </Monitor>\n";
            out << "    </Device>\n";
        }
        out << "  </Group>\n";
    }
    out << "  <Connections />\n</NetProject>\n";
    out.close();
    return static_cast<bool>(out);
}

// Lines of the project's log, and of the logs it was archived to when it
// grew, that tell a check's success.
long successes(const fs::path& folder, const std::string& log)
{
    std::vector<fs::path> files = {folder / log};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "archive", ec))
        files.push_back(entry.path());
    long n = 0;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            n += line.find(": Success.") != std::string::npos;
    }
    return n;
}

bool fileHas(const fs::path& file, const char* text)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o) || o.monitors == 0 || o.perDevice == 0 || o.perGroup == 0 || o.ports < 1) {
        std::fprintf(stderr,
                     "usage: project_bench --monitors N [--per-device M] [--per-group D] [--interval S] [--timeout S] "
                     "[--limit S] [--ports P] [--hosts H] [--keep 1]\n");
        return 2;
    }

    bench::raiseOpenFileLimit();
    const int devices = (o.monitors + o.perDevice - 1) / o.perDevice;
    const int hosts = std::min(o.hosts == 0 ? devices : o.hosts, devices);
    // The server holds a listener per address and port and a socket per
    // connection the program has open (at most LETCPLoad's 4,096 at once):
    // with more hosts than that leaves room for, each host has fewer ports.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const long room = static_cast<long>(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - 4096 - 256;
    if (room < hosts) {
        std::fprintf(stderr, "project_bench: %d hosts need more listeners than the open-file limit (%ld) leaves room for\n",
                     hosts, static_cast<long>(files.rlim_cur));
        return 2;
    }
    const int ports = static_cast<int>(std::min<long>(o.ports, room / hosts));
    if (ports < o.ports)
        std::fprintf(stderr, "project_bench: %d ports for each of %d hosts (open-file limit %ld)\n", ports, hosts,
                     static_cast<long>(files.rlim_cur));
    bench::LoopbackServer server;
    if (server.start(ports, hosts) == 0)
        return 1;

    char pattern[] = "/tmp/project_bench.XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("project_bench: mkdtemp");
        return 1;
    }
    const fs::path top = pattern;
    const fs::path folder = top / "program";
    const fs::path runtime = top / "runtime";
    const fs::path home = top / "home";
    for (const fs::path& p : {folder, runtime, home})
        fs::create_directories(p);
    ::chmod(runtime.c_str(), 0700);
    std::error_code ec;
    // The program folder is the executable's: a copy of its own, so the
    // run writes its options and logs there and not beside the build.
    fs::copy_file(ORV_PROGRAM, folder / "orv", ec);
    fs::create_directories(folder / "languages");
    if (!ec)
        fs::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                      folder / "languages/english.ini", ec);
    if (ec) {
        std::fprintf(stderr, "project_bench: cannot lay out %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    const fs::path project = folder / "bench.xml";
    int written = 0;
    if (!writeProject(project, o, hosts, server.ports(), written)) {
        std::fprintf(stderr, "project_bench: cannot write %s\n", project.c_str());
        return 1;
    }
    {
        std::ofstream config(folder / "config.ini", std::ios::binary);
        config << "[general]\nwelcome=false\ncheck_updates=false\ntray_icon=false\nlast_opened=" << project.string()
               << "\n";
    }
    const fs::path errors = top / "stderr.txt";

    const std::string program = (folder / "orv").string();
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.string(),
                                          "HOME=" + home.string(),
                                          "XDG_CONFIG_HOME=" + home.string(),
                                          "PATH=/usr/bin:/bin",
                                          "QT_QPA_PLATFORM=offscreen",
                                          "ORV_REPORT_ALL_CHECKED=1"};
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == -1) {
        std::perror("project_bench: fork");
        return 1;
    }
    if (child == 0) {
        if (!std::freopen(errors.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
            ::_exit(126);
        char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-service"), nullptr};
        ::execve(args[0], args, envp.data());
        ::_exit(127);
    }

    int status = 0;
    rusage usage{};
    bool ended = false;
    const auto reap = [&] {
        if (!ended && ::wait4(child, &status, WNOHANG, &usage) == child)
            ended = true;
        return ended;
    };
    const bool checked = bench::waitFor([&] { return reap() || fileHas(errors, "all_checked"); },
                                        std::chrono::seconds(o.limit), std::chrono::milliseconds(10)) &&
                         !ended;
    const double allChecked = checked ? seconds(start, Clock::now()) : -1;
    if (!checked)
        std::fprintf(stderr, "project_bench: %s\n",
                     ended ? "the program ended before every monitor had a result" : "not every monitor had a result in time");

    double closeS = -1;
    if (!ended) {
        const auto stop = Clock::now();
        ::kill(child, SIGTERM);
        if (bench::waitFor(reap, std::chrono::seconds(120), std::chrono::milliseconds(1)))
            closeS = seconds(stop, Clock::now());
        else {
            std::fprintf(stderr, "project_bench: no end 120 s after SIGTERM; killed\n");
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
        }
    }
    server.stop();
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    std::printf("monitors=%d devices=%d hosts=%d ports=%d interval_s=%d exit=%d successes=%ld folder=%s\n", o.monitors,
                written, hosts, ports, o.interval, code, successes(folder, "bench.log"),
                o.keep ? top.c_str() : "(removed)");
    std::printf("all_checked_s=%.2f close_s=%.2f peak_rss_mb=%.1f\n", allChecked, closeS,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    if (!o.keep)
        fs::remove_all(top, ec);
    return checked && closeS >= 0 && code == 0 ? 0 : 1;
}
