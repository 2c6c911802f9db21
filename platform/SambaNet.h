// Asks a remote Windows computer for a service's state or a registry value
// through Samba's `net rpc`, the counterpart of the service control manager
// and the remote registry. The credentials go to `net` in a temporary file of
// mode 0600 (`-A`), never on its command line; `net` runs through posix_spawn
// with an argument vector, in the C locale, and is killed when it outlasts the
// time-out. Any thread; an object is used by one thread at a time.
#pragma once

#include "platform/SystemdServiceState.h"

#include <chrono>
#include <string>
#include <vector>

namespace platform {

struct NetOutput
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A registry value as `net rpc registry getvalue` shows it, in the text form
// the registry check compares: a DWORD as "0x%x", a string as stored, a
// multi-string's strings joined by backslash and "n".
struct RegistryValue
{
    enum Outcome {
        Found,
        Missing,     // the key has no such value
        Unreadable,  // the value exists, but its data does not reach us
    };
    Outcome outcome = Missing;
    std::string type;  // "REG_SZ", ...
    std::string text;
};

class SambaNet
{
public:
    // `host` as the device gives it: a name or address, with or without the
    // backslashes of a UNC root. Credentials are used only when both are given.
    SambaNet(std::string host, std::string user, std::string password);

    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Test seam: the SMB port every later object asks (0: net's own choice),
    // so a test can talk to an smbd of its own on a loopback port.
    static void setDefaultPort(int port);

    // Throw std::runtime_error with `net`'s own reason when the computer,
    // the service or the key cannot be reached.
    ServiceRunState serviceState(const std::string& service) const;
    // `root` is one of the five root key names, `subkey` may be empty.
    RegistryValue registryValue(const std::string& root, const std::string& subkey, const std::string& field) const;

    // The arguments after "net" for a command's words, with the credentials
    // file named (or "-N" when there are no credentials), then "--" and the
    // names it is about (service, key, value); seen by tests.
    std::vector<std::string> arguments(const std::vector<std::string>& command, const std::vector<std::string>& names,
                                       const std::string& authFile) const;
    // The credentials file's text.
    std::string authFileText() const;
    bool hasCredentials() const { return !user_.empty() && !password_.empty(); }

    // Runs `net` with the command about `names`; throws when it cannot be
    // started or outlasts the time-out.
    NetOutput run(const std::vector<std::string>& command, const std::vector<std::string>& names) const;

    static ServiceRunState parseServiceStatus(const NetOutput& output);
    static RegistryValue parseRegistryValue(const NetOutput& output);

private:
    std::string host_;
    std::string user_;
    std::string password_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(30)};
    int port_ = 0;
};

} // namespace platform
