// Asks a remote Windows computer for a service's state or a registry value
// through Samba's `net rpc`, the counterpart of the service control manager
// and the remote registry. The credentials go to `net` in a temporary file of
// mode 0600 (`-A`), never on its command line; `net` runs through posix_spawn
// with an argument vector, in the C locale, and is killed when it outlasts the
// time-out. Any thread; an object is used by one thread at a time.
#pragma once

#include "platform/SystemServices.h"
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

    // The computer's services, as the service pickers list them; throws
    // like serviceState when the computer cannot be asked.
    std::vector<ServiceEntry> services() const;
    // The entries of `net rpc service list`: a line each, the service name,
    // blanks, then the display name in double quotes.
    static std::vector<ServiceEntry> parseServiceList(const NetOutput& output);

    // The arguments after "net" for a command's words, with the credentials
    // file named (or "-N" when there are no credentials), then "--" and the
    // names it is about (service, key, value); seen by tests.
    std::vector<std::string> arguments(const std::vector<std::string>& command, const std::vector<std::string>& names,
                                       const std::string& authFile) const;
    // The credentials file's text.
    std::string authFileText() const;
    bool hasCredentials() const { return !user_.empty() && (!password_.empty() || userWithoutPassword_); }
    // The actions' logon rule: a user with an empty password logs on as that
    // user, where the checks' rule sends no credentials without both.
    void setUserWithoutPassword(bool value) { userWithoutPassword_ = value; }

    // Runs `net` with the command about `names`; throws when it cannot be
    // started or outlasts the time-out.
    NetOutput run(const std::vector<std::string>& command, const std::vector<std::string>& names) const;

    static ServiceRunState parseServiceStatus(const NetOutput& output);

    // The service control and shutdown requests of the restart actions.
    // Each throws std::runtime_error with failureText when net fails.
    // The state as net words it: "running", "stop pending", "stopped", ...
    std::string serviceStateWord(const std::string& service) const;
    void stopService(const std::string& service) const;
    void startService(const std::string& service) const;
    // Restart (or power off) after `seconds`, showing the message.
    void shutdown(const std::string& message, int seconds, bool reboot, bool force) const;
    // The state word of a status answer; empty when there is none.
    static std::string stateWordOf(const NetOutput& output);
    // Why net failed, in Windows' words where net names a status or error
    // Windows has a text for, else net's own reason.
    static std::string failureText(const NetOutput& output);
    static RegistryValue parseRegistryValue(const NetOutput& output);

private:
    std::string host_;
    std::string user_;
    std::string password_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(30)};
    int port_ = 0;
    bool userWithoutPassword_ = false;
};

} // namespace platform
