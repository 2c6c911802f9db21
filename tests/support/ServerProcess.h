// A real server program that a test starts on loopback ports: spawned with
// its output in a log file, ready once its ports accept connections, ended
// (SIGTERM, then SIGKILL) and reaped by the destructor. Test thread only.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class ServerProcess
{
public:
    // Starts `argv` (argv[0] a full path) and waits until every port in
    // `ports` accepts a connection on 127.0.0.1, or the program has ended,
    // or 60 s have passed.
    ServerProcess(const std::vector<std::string>& argv, const std::vector<std::uint16_t>& ports, const std::string& logFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ready() const { return ready_; }
    // What the program wrote so far, to explain a failed start.
    std::string log() const;

    // A loopback port for a server that binds it itself, reserved for this
    // test process until it ends: taken from below the kernel's range of
    // ephemeral ports (so no outgoing connection and no server bound to port
    // 0 can take it first) and claimed with a lock file that every test
    // process honours (so no other test's server gets it). 0 when none.
    static std::uint16_t freePort();
    static bool haveProgram(const std::string& path);
    // Debian's own Python has the module (the server libraries are Debian
    // packages, not in any other Python the machine may carry).
    static bool havePythonModule(const std::string& module);
    static const char* python() { return "/usr/bin/python3"; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string logFile_;
};
