/*
 * Runs Samba's `net rpc` commands against one remote host and turns their text output into service
 * states, service lists, control results and registry values. `run` is the single path to `net`:
 * it writes the credentials to a temporary file, builds the arguments with `arguments`, spawns
 * `net` with input from /dev/null and both outputs on pipes, reads both until they close or the
 * time-out passes, then reaps the child. The parsers are static and work on a `NetOutput` alone,
 * so they can be fed recorded output. `failureText` and `reasonOf` turn a failed run into a
 * message. The port each new object uses comes from a process-wide atomic set by `setDefaultPort`.
 */
#include "platform/SambaNet.h"

#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/SystemErrorText.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's environment list, which childEnvironment copies entry by entry for net.
extern char** environ;

namespace platform {

namespace {

// The credentials file lives only for one run of `net`.
class AuthFile
{
public:
    // Creates the file under TMPDIR, or under /tmp when TMPDIR is unset or empty, from a template
    // ending in XXXXXX. It then writes the whole text, looping because write may store fewer bytes
    // than asked or be interrupted by a signal (EINTR, retried).
    explicit AuthFile(const std::string& text)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/orv-net-XXXXXX";
        // The user's alone (0600), whatever access list the folder would give.
        const int fd = createPrivateTemporary(name);
        if (fd < 0)
            throw std::runtime_error("The credentials file cannot be made: " + errnoText(errno));
        // path_ is set as soon as the file exists; the destructor removes the file by this name.
        path_ = name;
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A zero-byte write would loop for ever, so it counts as a failure too; errno is saved
            // before close can change it.
            if (n <= 0) {
                const int e = errno;
                ::close(fd);
                throw std::runtime_error("The credentials file cannot be written: " + errnoText(e));
            }
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    }
    // Removes the file when the object goes, so the credentials stay on disk only while the owning
    // run holds it.
    ~AuthFile()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    AuthFile(const AuthFile&) = delete;
    AuthFile& operator=(const AuthFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Strips leading and trailing backslashes, so \\server becomes server; a host made of backslashes
// alone gives an empty name, which run refuses.
std::string bareHost(const std::string& host)
{
    const size_t first = host.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    const size_t last = host.find_last_not_of('\\');
    return host.substr(first, last - first + 1);
}

// `net`'s messages in English whatever the user's locale, so they can be read.
std::vector<std::string> childEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        // LANG= and LANGUAGE= are tested apart because, with the '=' included, neither is a prefix
        // of the other; the LC_ALL=C appended afterwards overrides whatever is left.
        if (entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("LC_ALL=C");
    return env;
}

// Splits at line feeds and drops one trailing carriage return per line. Text ending in a line feed
// yields a last empty line, and empty text yields one empty line, because start 0 is not past size
// 0 and so one pass runs.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

// What `net` said on its error output (else its output), one line per
// message joined by "; ": its reason for a failure.
std::string reasonOf(const NetOutput& output)
{
    // Tries the error output first, then the standard output, and keeps at most three non-blank
    // lines, each trimmed of leading blanks.
    for (const std::string* text : {&output.err, &output.out}) {
        std::string reason;
        int count = 0;
        for (const std::string& line : lines(*text)) {
            const size_t first = line.find_first_not_of(" \t");
            // Samba's memory checker may add its own complaint; it is no reason.
            if (first == std::string::npos || count == 3 || line.rfind("Freed frame ", 0) == 0)
                continue;
            reason += (count++ ? "; " : "") + line.substr(first);
        }
        if (!reason.empty())
            return reason;
    }
    // Neither stream held a usable line, so only the exit code is left to report.
    return "net ended with exit code " + std::to_string(output.exitCode) + " and no message.";
}

// Read once by each constructor: a change made after an object exists does not reach that object.
std::atomic<int> defaultPort{0};

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

SambaNet::SambaNet(std::string host, std::string user, std::string password)
    : host_(bareHost(host)), user_(std::move(user)), password_(std::move(password)), port_(defaultPort.load())
{
}

void SambaNet::setDefaultPort(int port)
{
    defaultPort = port;
}

// A user written as domain, backslash, name is split at the first backslash, so CORP\bob gives
// username = bob and domain = CORP; without a backslash no domain line is written.
std::string SambaNet::authFileText() const
{
    std::string user = user_;
    std::string domain;
    const size_t slash = user.find('\\');
    if (slash != std::string::npos) {
        domain = user.substr(0, slash);
        user = user.substr(slash + 1);
    }
    std::string text = "username = " + user + "\npassword = " + password_ + "\n";
    if (!domain.empty())
        text += "domain = " + domain + "\n";
    return text;
}

// For the command rpc service status, no port, no credentials file and the name Spooler, the
// result is rpc service status -S host -N -- Spooler; a port above 0 adds -p and the port before
// the credentials.
std::vector<std::string> SambaNet::arguments(const std::vector<std::string>& command, const std::vector<std::string>& names,
                                             const std::string& authFile) const
{
    std::vector<std::string> args = command;
    args.push_back("-S");
    args.push_back(host_);
    if (port_ > 0) {
        args.push_back("-p");
        args.push_back(std::to_string(port_));
    }
    if (authFile.empty()) {
        args.push_back("-N");
    } else {
        args.push_back("-A");
        args.push_back(authFile);
    }
    // Names come from the monitor after "--": one beginning with "-" is a
    // name, never an option of net.
    if (!names.empty()) {
        args.push_back("--");
        args.insert(args.end(), names.begin(), names.end());
    }
    return args;
}

NetOutput SambaNet::run(const std::vector<std::string>& command, const std::vector<std::string>& names) const
{
    // Checked before any file is made, since a line break in either field would start another line
    // of the credentials file.
    if (host_.empty())
        throw std::runtime_error("No computer is named.");
    for (const std::string* s : {&user_, &password_})
        if (s->find_first_of("\r\n") != std::string::npos)
            throw std::runtime_error("A user name or password with a line break cannot be passed to net.");

    // Held until run returns or throws, so the file exists for the whole time net can read it,
    // including the wait for the child.
    std::unique_ptr<AuthFile> auth;
    if (hasCredentials())
        auth = std::make_unique<AuthFile>(authFileText());
    std::vector<std::string> args = arguments(command, names, auth ? auth->path() : std::string());
    args.insert(args.begin(), "net");
    // argv points into the strings of args and envp into those of env, so both vectors must stay
    // alive and unchanged until posix_spawnp has used them.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2], errPipe[2];
    // Both pipes are close-on-exec, so net gets only the ends that the dup2 actions place on
    // descriptors 1 and 2.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("net cannot be started: " + errnoText(errno));
    FileDescriptor outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("net cannot be started: " + errnoText(errno));
    FileDescriptor errRead(errPipe[0]), errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // `net` must never wait for a password typed on a terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "net", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("net cannot be started: " + errnoText(spawned)
                                 + " (Samba's net comes with the package samba-common-bin).");
    // The parent gives up its write ends here; while it held them, the reads below would never see
    // end of file after net exits.
    outWrite.reset();
    errWrite.reset();

    NetOutput output;
    // The time-out covers the whole exchange, not each poll: the remaining wait is recomputed from
    // the deadline on every pass.
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    bool outOpen = true, errOpen = true, timedOut = false;
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        // A stream already closed is given fd -1, which poll ignores, so only the open pipes are
        // watched.
        pollfd fds[2] = {{outOpen ? outRead.get() : -1, POLLIN, 0}, {errOpen ? errRead.get() : -1, POLLIN, 0}};
        const int r = ::poll(fds, 2, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR also lead to a read, whose zero or error result marks that
            // stream closed.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                (i == 0 ? output.out : output.err).append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                (i == 0 ? outOpen : errOpen) = false;
        }
    }
    // A killed child is still reaped by the waitpid below before the time-out is thrown.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
    {
        char text[96];
        std::snprintf(text, sizeof text, "net did not answer within %.1f s and was stopped.",
                      static_cast<double>(timeout_.count()) / 1000.0);
        throw std::runtime_error(text);
    }
    // A child ended by a signal has no exit code and is reported as -1.
    output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

ServiceRunState SambaNet::serviceState(const std::string& service) const
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    // The exit code is not looked at here: a state line decides, and without one net's reason is
    // thrown.
    return parseServiceStatus(run({"rpc", "service", "status"}, {service}));
}

std::vector<ServiceEntry> SambaNet::services() const
{
    const NetOutput output = run({"rpc", "service", "list"}, {});
    if (output.exitCode != 0)
        throw std::runtime_error(failureText(output));
    return parseServiceList(output);
}

std::vector<ServiceEntry> SambaNet::parseServiceList(const NetOutput& output)
{
    std::vector<ServiceEntry> entries;
    for (const std::string& line : lines(output.out)) {
        // Quotes close the line; a line without them (a heading, a
        // notice) is no service.
        const size_t open = line.find('"');
        // The opening quote must not be the last character, so a lone quote is skipped. For
        // example, Spooler followed by blanks and "Print Spooler" gives the name Spooler and the
        // display name Print Spooler.
        if (open == std::string::npos || line.size() < open + 2 || line.back() != '"')
            continue;
        std::string name = line.substr(0, open);
        const size_t end = name.find_last_not_of(" \t");
        if (end == std::string::npos)
            continue;
        name.erase(end + 1);
        const size_t start = name.find_first_not_of(" \t");
        name.erase(0, start);
        // A name is one word: a line of prose that happens to end in a
        // quote is not an entry.
        if (name.find_first_of(" \t") != std::string::npos)
            continue;
        entries.push_back({name, line.substr(open + 1, line.size() - open - 2)});
    }
    return entries;
}

RegistryValue SambaNet::registryValue(const std::string& root, const std::string& subkey, const std::string& field) const
{
    // An empty subkey names the root itself; otherwise root and subkey are joined with one
    // backslash.
    const std::string key = subkey.empty() ? root : root + "\\" + subkey;
    return parseRegistryValue(run({"rpc", "registry", "getvalue"}, {key, field}));
}

std::string SambaNet::stateWordOf(const NetOutput& output)
{
    // "<name> service is <state>." comes first, before the configuration.
    const std::string marker = " service is ";
    for (const std::string& line : lines(output.out)) {
        const size_t at = line.find(marker);
        // For "Spooler service is running." the text between the marker and the final period,
        // running, is returned, and the first matching line wins.
        if (at == std::string::npos || line.empty() || line.back() != '.')
            continue;
        return line.substr(at + marker.size(), line.size() - at - marker.size() - 1);
    }
    return {};
}

ServiceRunState SambaNet::parseServiceStatus(const NetOutput& output)
{
    const std::string state = stateWordOf(output);
    if (state.empty())
        throw std::runtime_error(reasonOf(output));
    if (state == "running")
        return ServiceRunState::Running;
    if (state == "paused")
        return ServiceRunState::Paused;
    if (state == "stopped")
        return ServiceRunState::Stopped;
    return ServiceRunState::Pending;  // the four pending states and "Unknown State [n]"
}

RegistryValue SambaNet::parseRegistryValue(const NetOutput& output)
{
    RegistryValue value;
    // Output that does not begin with the type line counts as a failure even with exit code 0.
    // Only a registry_queryvalue failure becomes an outcome; anything else throws.
    if (output.exitCode != 0 || output.out.rfind("Type       = ", 0) != 0) {
        const std::string all = output.err + output.out;
        const size_t at = all.find("registry_queryvalue failed: ");
        if (at == std::string::npos)
            throw std::runtime_error(reasonOf(output));
        // The key opened; only the value is wanting.
        const std::string reason = all.substr(at);
        // Windows answers a missing value with its error 2, which net names
        // NT_STATUS_NO_SUCH_DEVICE after its own translation.
        value.outcome = contains(reason, "NT_STATUS_NO_SUCH_DEVICE") || contains(reason, "OBJECT_NAME_NOT_FOUND")
                || contains(reason, "WERR_FILE_NOT_FOUND") || contains(reason, "WERR_BADFILE")
            ? RegistryValue::Missing
            : RegistryValue::Unreadable;
        return value;
    }
    const std::vector<std::string> ls = lines(output.out);
    // ls[0] exists and is the type line, since the output was checked to start with it.
    value.type = ls[0].substr(std::strlen("Type       = "));
    value.outcome = RegistryValue::Found;
    const std::string valuePrefix = "Value      = ";
    const size_t valueAt = output.out.find(valuePrefix);
    if (value.type == "REG_DWORD" && valueAt != std::string::npos) {
        // net prints the DWORD as a signed decimal.
        const long long n = std::strtoll(output.out.c_str() + valueAt + valuePrefix.size(), nullptr, 10);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(static_cast<uint32_t>(n)));
        value.text = hex;
    } else if ((value.type == "REG_SZ" || value.type == "REG_EXPAND_SZ") && valueAt != std::string::npos) {
        // The string may hold line breaks and quotes: it runs to the last quote.
        const size_t start = valueAt + valuePrefix.size() + 1;
        // start skips the opening quote after the prefix. end is the last quote in the whole
        // output, and the text is empty when no quote follows start.
        const size_t end = output.out.rfind('"');
        value.text = end != std::string::npos && end >= start ? output.out.substr(start, end - start) : std::string();
    } else if (value.type == "REG_MULTI_SZ") {
        const char* sep = "";
        for (const std::string& line : ls) {
            if (line.rfind("Value[", 0) != 0)
                continue;
            // For Value[0] = "a b" the text after the five characters of the marker and before the
            // final quote, a b, is taken.
            const size_t open = line.find("] = \"");
            if (open == std::string::npos || line.back() != '"')
                continue;
            value.text += sep + line.substr(open + 5, line.size() - open - 6);
            // Strings after the first are preceded by a backslash and n, two characters, not a
            // line break.
            sep = "\\n";
        }
    } else {
        // net shows only the size of binary data and nothing of other types.
        value.outcome = RegistryValue::Unreadable;
    }
    return value;
}

std::string SambaNet::failureText(const NetOutput& output)
{
    struct Known
    {
        const char* code;
        const char* text;
    };
    // The texts the share connection of the checks gives for the same causes.
    static const Known kKnown[] = {
        {"NT_STATUS_LOGON_FAILURE", "Logon failure: unknown user name or bad password."},
        {"NT_STATUS_WRONG_PASSWORD", "Logon failure: unknown user name or bad password."},
        {"NT_STATUS_NO_SUCH_USER", "Logon failure: unknown user name or bad password."},
        {"NT_STATUS_ACCOUNT_DISABLED", "Logon failure: account currently disabled."},
        {"NT_STATUS_ACCESS_DENIED", "Access is denied."},
        {"WERR_ACCESS_DENIED", "Access is denied."},
        {"NT_STATUS_CONNECTION_REFUSED", "The network path was not found."},
        {"NT_STATUS_HOST_UNREACHABLE", "The network path was not found."},
        {"NT_STATUS_NETWORK_UNREACHABLE", "The network path was not found."},
        {"NT_STATUS_IO_TIMEOUT", "The network path was not found."},
        {"NT_STATUS_BAD_NETWORK_NAME", "The network name cannot be found."},
        {"WERR_SERVICE_DOES_NOT_EXIST", "The specified service does not exist as an installed service."},
        {"WERR_SERVICE_ALREADY_RUNNING", "An instance of the service is already running."},
        {"WERR_SERVICE_NOT_ACTIVE", "The service has not been started."},
        {"WERR_SERVICE_CANNOT_ACCEPT_CTRL", "The service cannot accept control messages at this time."},
        {"WERR_SERVICE_DISABLED", "The service cannot be started, either because it is disabled or because it "
                                  "has no enabled devices associated with it."},
        {"WERR_SHUTDOWN_IN_PROGRESS", "A system shutdown is in progress."},
    };
    const std::string all = output.err + "\n" + output.out;
    // Codes are tried in table order, not in the order they appear in the output, and only the
    // first occurrence of each code is tested.
    for (const Known& k : kKnown) {
        const size_t at = all.find(k.code);
        // Whole names only: NT_STATUS_ACCESS_DENIED is no prefix of another.
        if (at != std::string::npos) {
            const size_t end = at + std::strlen(k.code);
            // A code followed by a letter, digit or underscore is part of a longer name and does
            // not match.
            if (end == all.size() || !(std::isalnum(static_cast<unsigned char>(all[end])) || all[end] == '_'))
                return k.text;
        }
    }
    // No known code was found, so net's own lines are used through reasonOf.
    return reasonOf(output);
}

namespace {

// Shared by the control requests: a non-zero exit code becomes a failureText exception, and a zero
// one returns nothing.
void runOrThrow(const SambaNet& net, const std::vector<std::string>& command, const std::vector<std::string>& names)
{
    const NetOutput output = net.run(command, names);
    if (output.exitCode != 0)
        throw std::runtime_error(SambaNet::failureText(output));
}

} // namespace

std::string SambaNet::serviceStateWord(const std::string& service) const
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    const NetOutput output = run({"rpc", "service", "status"}, {service});
    const std::string state = stateWordOf(output);
    // Both a zero exit code and a state line are required here, unlike parseServiceStatus, which
    // ignores the exit code.
    if (output.exitCode != 0 || state.empty())
        throw std::runtime_error(failureText(output));
    return state;
}

void SambaNet::stopService(const std::string& service) const
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    runOrThrow(*this, {"rpc", "service", "stop"}, {service});
}

void SambaNet::startService(const std::string& service) const
{
    if (service.empty())
        throw std::runtime_error("No service name is given.");
    runOrThrow(*this, {"rpc", "service", "start"}, {service});
}

void SambaNet::shutdown(const std::string& message, int seconds, bool reboot, bool force) const
{
    // With reboot, force and 60 seconds this gives rpc shutdown -r -f -t 60 -C and the message. A
    // negative delay is sent as 0, and since no names are passed no "--" is added.
    std::vector<std::string> command = {"rpc", "shutdown"};
    if (reboot)
        command.push_back("-r");
    if (force)
        command.push_back("-f");
    command.push_back("-t");
    command.push_back(std::to_string(seconds < 0 ? 0 : seconds));
    command.push_back("-C");
    command.push_back(message);
    runOrThrow(*this, command, {});
}

} // namespace platform
