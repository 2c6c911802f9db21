/*
 * Runs the update task's version check or setup download on an ACE worker thread. svc() picks the
 * mode, and both fetchLatestVersion() and downloadUpdate() go through connectAndSend() and
 * receive() on the one shared stream_. Each run's outcome goes into status_ and the guarded text
 * fields before close() posts the run's last message. stop() may come from another thread at any
 * time: it sets stopping_, ends a pending name lookup and shuts the socket down under streamLock_,
 * so the worker's waits end early. A download goes into a private temporary folder, with its
 * detached signature fetched beside it and checked by gpgv against the keyring; a failed or
 * stopped download removes that folder.
 */
#include "update/LNCheckUpdate.h"

#include "common/LCError.h"
#include "common/LCMaintainLog.h"
#include "common/ProductName.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/HostAddress.h"
#include "platform/ProgramFolder.h"
#include "platform/StoppableConnect.h"
#include "update/UpdateAddresses.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

// The process's environment, handed unchanged to the spawned gpgv.
extern char** environ;

namespace {

// Size of each receive buffer, of one header line and of the request text; a request that does not
// fit is refused.
constexpr size_t kPiece = 10240;

// The code of a status line "HTTP/1.x nnn ..."; -1 when it is none.
int statusCode(const std::string& line)
{
    // Example: for "HTTP/1.1 200 OK" the prefix matches and the first space is at index 8, so
    // from_chars reads "200" from index 9 and stops at the next space.
    if (line.compare(0, 5, "HTTP/") != 0)
        return -1;
    const size_t space = line.find(' ');
    if (space == std::string::npos)
        return -1;
    int code = -1;
    const char* first = line.data() + space + 1;
    const char* last = line.data() + line.size();
    auto [end, ec] = std::from_chars(first, last, code);
    // Exactly three digits must follow the first space, so "HTTP/1.0 2000" and "HTTP/1.0 OK" both
    // give -1.
    if (ec != std::errc() || end - first != 3)
        return -1;
    return code;
}

// host[:port] of an absolute http address; the port 80 unless given.
bool splitAddress(const std::string& address, std::string& host, unsigned short& port, std::string& path)
{
    static const std::string scheme = "http://";
    if (address.compare(0, scheme.size(), scheme) != 0)
        return false;
    const size_t hostStart = scheme.size();
    const size_t slash = address.find('/', hostStart);
    const std::string authority = address.substr(hostStart, slash == std::string::npos ? std::string::npos : slash - hostStart);
    path = slash == std::string::npos ? "/" : address.substr(slash);
    // rfind takes the last colon. With no colon, substr(0, npos) keeps the whole authority as the
    // host.
    const size_t colon = authority.rfind(':');
    host = authority.substr(0, colon);
    port = 80;
    if (colon != std::string::npos) {
        unsigned value = 0;
        const char* first = authority.data() + colon + 1;
        const char* last = authority.data() + authority.size();
        auto [end, ec] = std::from_chars(first, last, value);
        // The port must be digits up to the end and within 1..65535, so "h:", "h:0" and "h:70000"
        // each fail the whole split.
        if (ec != std::errc() || end != last || value == 0 || value > 65535)
            return false;
        port = static_cast<unsigned short>(value);
    }
    return !host.empty();
}

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A write interrupted by a signal is retried; any other zero or negative count ends in an
        // LCError, so a short write never passes silently.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw LCError("can not write file");
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// A new file that no one else made or links to, in a folder of our own,
// that nobody else may change before its signature is checked.
platform::FileDescriptor createDownloadFile(const std::string& path, mode_t mode)
{
    platform::FileDescriptor fd(platform::createPrivate(path, O_WRONLY, mode));
    // The LCError reaches svc(), which fails the run and removes the download folder.
    if (!fd.valid())
        throw LCError("can not open file");
    return fd;
}

} // namespace

// timeout_ bounds the lookup, the connect, the send and every receive alike.
LNCheckUpdate::LNCheckUpdate(Receiver receiver, ACE_Time_Value timeout)
    : receiver_(std::move(receiver)), timeout_(timeout)
{
}

LNCheckUpdate::~LNCheckUpdate()
{
    // stop() comes first so that a worker blocked in a lookup, connect or receive returns; wait()
    // then joins it before the members it uses are destroyed.
    stop();
    wait();
}

int LNCheckUpdate::start()
{
    // Once stopped, the task starts no more runs. Without the force flag, activate() returns 1
    // while a thread of this task is still counted.
    if (stopping_.load())
        return 1;
    return activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, 1, 0);
}

void LNCheckUpdate::stop()
{
    // The flag is set first so the worker sees it at its next receive or connect slice.
    stopping_.store(true);
    // Ends a wait for the name server.
    lookup_.stop();
    // Taking the lock means the worker cannot close or replace the handle between the check and
    // shutdown().
    std::lock_guard<std::mutex> hold(streamLock_);
    // Wakes a receive waiting on the socket; the worker closes it.
    if (stream_.get_handle() != ACE_INVALID_HANDLE)
        ::shutdown(stream_.get_handle(), SHUT_RDWR);
}

namespace {

std::mutex& lookupHookLock()
{
    // A function-local static is built on first use, so setLookup() works before any task exists.
    static std::mutex lock;
    return lock;
}

LNCheckUpdate::Lookup& lookupHook()
{
    static LNCheckUpdate::Lookup hook;
    return hook;
}

// Between two looks at the stop flag while a connect is under way.
constexpr int kConnectSliceMsec = 100;

} // namespace

void LNCheckUpdate::setLookup(Lookup lookup)
{
    std::lock_guard<std::mutex> hold(lookupHookLock());
    lookupHook() = std::move(lookup);
}

std::string LNCheckUpdate::systemLookup(const std::string& host)
{
    return platform::firstIPv4Address(host);
}

std::string LNCheckUpdate::resolve(const std::string& host)
{
    Lookup lookup;
    {
        std::lock_guard<std::mutex> hold(lookupHookLock());
        // The hook is copied under its lock and called outside it, so a slow lookup never holds up
        // setLookup().
        lookup = lookupHook();
    }
    // An empty hook falls back to systemLookup; an empty result becomes the one LCError.
    const std::string address =
        lookup_.run(host, std::chrono::milliseconds(timeout_.msec()), lookup ? lookup : &LNCheckUpdate::systemLookup);
    if (address.empty())
        throw LCError("can not set address");
    return address;
}

bool LNCheckUpdate::connectStoppable(ACE_SOCK_Stream& stream, const ACE_INET_Addr& server)
{
    // connectWithin gets the server's IPv4 address, the run's time-out and a stop test with a 100
    // ms slice; with the default 10 s time-out, stopping_ is checked about 100 times.
    platform::FileDescriptor connected(platform::connectWithin(
        *static_cast<const sockaddr_in*>(server.get_addr()), std::chrono::milliseconds(timeout_.msec()),
        [this] { return stopping_.load(); }, std::chrono::milliseconds(kConnectSliceMsec)));
    if (!connected.valid())
        return false;
    // The connect ran non-blocking, so the flag is cleared here and later send_n and recv calls
    // wait with their own time-outs.
    const int flags = ::fcntl(connected.get(), F_GETFL);
    if (flags == -1 || ::fcntl(connected.get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        return false;
    // Ownership passes to the stream only after both fcntl calls succeed.
    stream.set_handle(connected.release());
    return true;
}

void LNCheckUpdate::setCurrentVersion(const std::string& version)
{
    std::lock_guard<std::mutex> hold(fieldLock_);
    currentVersion_ = version;
}

std::string LNCheckUpdate::currentVersion() const
{
    // Each text is copied out under fieldLock_, so the GUI thread never reads one while the worker
    // writes it.
    std::lock_guard<std::mutex> hold(fieldLock_);
    return currentVersion_;
}

std::string LNCheckUpdate::latestVersion() const
{
    std::lock_guard<std::mutex> hold(fieldLock_);
    return latestVersion_;
}

std::string LNCheckUpdate::setupPath() const
{
    std::lock_guard<std::mutex> hold(fieldLock_);
    return setupPath_;
}

std::string LNCheckUpdate::failure() const
{
    std::lock_guard<std::mutex> hold(fieldLock_);
    return failure_;
}

int LNCheckUpdate::svc()
{
    // The mode is read once, so a setDownloadMode() during a run affects only the next run.
    const bool download = downloadMode_.load();
    const int message = download ? WM_UPDATE_DOWNLOADED : WM_UPDATE_CHECKED;
    // kRunning marks a run under way; the final status is stored only at the end.
    status_.store(kRunning);
    int result = kFailed;
    try {
        if (download) {
            // Cleared only for downloads, so a version check leaves the last download's refusal
            // readable.
            signatureRefused_.store(false);
            result = downloadUpdate();
        } else {
            result = fetchLatestVersion();
        }
        // This line is reached only without an exception, so a success clears the previous
        // failure's text.
        std::lock_guard<std::mutex> hold(fieldLock_);
        failure_.clear();
    } catch (const LCError& error) {
        // A throw can leave the stream open between connectAndSend() and closeStream(), so it is
        // closed here.
        closeStream();
        // A failed or stopped download leaves neither setup nor signature behind.
        if (download)
            removeDownload();
        fail(error.message());
        result = kFailed;
    }
    // The status is stored before the message, so a receiver that reads status() when the message
    // arrives sees this run's result. svc() itself returns 0.
    status_.store(result);
    lastMessage_.store(message);
    return 0;
}

// exchange(0) sends each run's message at most once. Posting it here instead of from svc() lets
// the receiver's handler call start() successfully.
int LNCheckUpdate::close(u_long flags)
{
    // 0: the end of a thread of activate(), which ACE no longer counts.
    if (flags == 0)
        if (const int message = lastMessage_.exchange(0); message != 0)
            post(message);
    return 0;
}

void LNCheckUpdate::fail(const std::string& text)
{
    {
        std::lock_guard<std::mutex> hold(fieldLock_);
        failure_ = text;
    }
    // Each failure is also logged at error level with a timestamp.
    ORV_LOG(LM_ERROR, ACE_TEXT("%T  Update: %C\n"), text.c_str());
}

void LNCheckUpdate::post(int message, int64_t wParam, int64_t lParam)
{
    // With no receiver, every message, progress included, is dropped.
    if (receiver_)
        receiver_(message, wParam, lParam);
}

int LNCheckUpdate::fetchLatestVersion()
{
    // The whole page, status line and headers included, up to kPageCap bytes; the status check and
    // the marker search both run on this text.
    const std::string page = httpGet(UpdateAddresses::kVersionPage, kPageCap);
    const size_t lineEnd = page.find('\n');
    // Example: for "HTTP/1.1 404 Not Found\r\n..." the check fails, and the error quotes the line
    // up to its first carriage return or newline.
    if (statusCode(page.substr(0, lineEnd)) != 200)
        throw LCError("version page not available: " + page.substr(0, std::min(lineEnd, page.find('\r'))));
    std::string version;
    if (!parseLatestVersion(page, version))
        throw LCError("can not extract last version from page");
    std::lock_guard<std::mutex> hold(fieldLock_);
    // Storing latestVersion_ and comparing with currentVersion_ happen under one lock, so a
    // concurrent setCurrentVersion() lands either wholly before or wholly after.
    latestVersion_ = version;
    // Compared as text: the server names the one version to run.
    return version == currentVersion_ ? kNoNewer : kNewer;
}

bool LNCheckUpdate::parseLatestVersion(const std::string& page, std::string& version)
{
    const std::string marker = std::string("/") + UpdateAddresses::kVersionMarker;
    const size_t at = page.find(marker);
    if (at == std::string::npos)
        return false;
    // Example: a page holding "/" + kVersionMarker + "=1.2.3/x" gives from just past the first
    // slash; slash is the next "/", rfind('=') finds the "=" before it, and the version is
    // "1.2.3".
    const size_t from = at + 1;
    const size_t slash = page.find('/', from);
    if (slash == std::string::npos)
        return false;
    const size_t equals = page.rfind('=', slash);
    // An "=" that appears only before the marker lies below from and is refused.
    if (equals == std::string::npos || equals < from)
        return false;
    version = page.substr(equals + 1, slash - equals - 1);
    return true;
}

std::string LNCheckUpdate::serverAddress(const std::string& address)
{
    const char* server = std::getenv("ORV_UPDATE_SERVER");
    if (!server || !*server)
        return address;
    static const std::string scheme = "http://";
    if (address.compare(0, scheme.size(), scheme) != 0)
        return address;
    const size_t slash = address.find('/', scheme.size());
    return scheme + server + (slash == std::string::npos ? std::string("/") : address.substr(slash));
}

void LNCheckUpdate::connectAndSend(const std::string& stored)
{
    // The override applies on every call, so it reaches the signature address too.
    const std::string address = serverAddress(stored);
    std::string host, path;
    unsigned short port = 80;
    ACE_INET_Addr server;
    if (!splitAddress(address, host, port, path))
        throw LCError("can not set address");
    const std::string ip = resolve(host);
    if (server.set(port, ip.c_str()) != 0)
        throw LCError("can not set address");
    {
        // The connect uses a local stream, so stream_ only ever holds a connected handle, set
        // under streamLock_.
        ACE_SOCK_Stream stream;
        // A connect bounded like every other wait, so a silent server
        // cannot hold the worker, and given up once stopped.
        if (!connectStoppable(stream, server))
            throw LCError("can not connect");
        std::lock_guard<std::mutex> hold(streamLock_);
        stream_.set_handle(stream.get_handle());
        // If stop() looked at stream_ before this assignment, it found no handle; this second look
        // at stopping_ shuts the new socket so the next receive returns at once.
        if (stopping_.load())
            ::shutdown(stream_.get_handle(), SHUT_RDWR);
    }
    char request[kPiece];
    // The request line carries the full absolute address. With HTTP/1.0 the server closes the
    // connection after the body, and that close ends the receive loops.
    const int length = std::snprintf(request, sizeof request, "GET %s HTTP/1.0\r\nUser-Agent: %s\r\n\r\n",
                                     address.c_str(), kProductName);
    // A negative length, or one that fills the buffer, means the text was cut, so nothing is sent.
    if (length < 0 || static_cast<size_t>(length) >= sizeof request)
        throw LCError("can not send request");
    // send_n keeps sending until every byte is out or timeout_ passes.
    if (stream_.send_n(request, static_cast<size_t>(length), &timeout_) != length)
        throw LCError("can not send request");
}

void LNCheckUpdate::closeStream()
{
    std::lock_guard<std::mutex> hold(streamLock_);
    // The lock keeps stop() from shutting down a handle while it is being closed.
    stream_.close();
}

size_t LNCheckUpdate::receive(char* buffer, size_t capacity)
{
    // A stop is checked before every receive, so even a byte-by-byte header read ends at its next
    // byte.
    if (stopping_.load())
        return 0;
    const ssize_t n = stream_.recv(buffer, capacity, &timeout_);
    // A close, an error and a time-out all come back as 0; callers judge the outcome by the data
    // they got.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

std::string LNCheckUpdate::httpGet(const std::string& address, size_t cap)
{
    connectAndSend(address);
    std::string result;
    char piece[kPiece];
    while (result.size() < cap) {
        // Each receive asks for no more than what is left of cap, so a longer answer is cut rather
        // than refused.
        const size_t n = receive(piece, std::min(sizeof piece, cap - result.size()));
        if (n == 0)
            break;
        result.append(piece, n);
    }
    closeStream();
    return result;
}

size_t LNCheckUpdate::readLine(char* buffer, size_t capacity)
{
    // Example: for "Content-Length: 42\r\n" the loop stops at the newline with count 19; the
    // carriage return is dropped, leaving 18, and 19 is returned.
    size_t count = 0;
    while (count < capacity) {
        char byte = 0;
        if (receive(&byte, 1) == 0)
            break;
        if (byte == '\n')
            break;
        buffer[count++] = byte;
    }
    const size_t read = count;
    if (count > 0 && buffer[count - 1] == '\r')
        --count;
    // When the line fills capacity, the last byte gives way to the terminator and the newline
    // stays unread for the next call. An empty line "\r\n" returns 1 with an empty text.
    buffer[std::min(count, capacity - 1)] = '\0';
    return read;
}

std::string LNCheckUpdate::temporaryFolder()
{
    // The first non-empty variable wins; downloadUpdate() appends a trailing slash if one is
    // missing.
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "/tmp";
}

std::string LNCheckUpdate::keyringPath()
{
    const char* keyring = std::getenv("ORV_UPDATE_KEYRING");
    if (keyring && *keyring)
        return keyring;
    return platform::programFolder() + "/" + UpdateAddresses::kKeyringFile;
}

void LNCheckUpdate::removeDownload()
{
    std::string folder;
    {
        std::lock_guard<std::mutex> hold(fieldLock_);
        // The folder is taken out under the lock and removed outside it; setupPath() reads empty
        // from here on. Removal errors are ignored, so having nothing to remove is not a failure.
        folder.swap(setupFolder_);
        setupPath_.clear();
    }
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

int LNCheckUpdate::downloadUpdate()
{
    // A new download replaces what an earlier one left.
    removeDownload();
    connectAndSend(UpdateAddresses::kSetupAddress);

    char line[kPiece];
    uint64_t expected = 0;
    bool first = true;
    int code = -1;
    for (;;) {
        const size_t read = readLine(line, sizeof line);
        // An empty line ends the headers; a read of 0 means the connection ended before that.
        if (read == 0 || line[0] == '\0')
            break;
        // The first line is the status line, and only its code is kept.
        if (first) {
            code = statusCode(line);
            first = false;
            continue;
        }
        static const char name[] = "content-length:";
        // Header names match regardless of case, and leading blanks are skipped, so
        // "content-length:   1234" gives 1234. Unparsable digits give 0, and a later header of the
        // same name overrides an earlier one.
        if (::strncasecmp(line, name, sizeof name - 1) == 0) {
            const char* digits = line + sizeof name - 1;
            while (*digits == ' ' || *digits == '\t')
                ++digits;
            uint64_t value = 0;
            auto [end, ec] = std::from_chars(digits, digits + std::strlen(digits), value);
            expected = ec == std::errc() && end != digits ? value : 0;
        }
    }
    if (code != 200)
        throw LCError("setup not available: status " + std::to_string(code));
    // The body's end is measured against this length, so a missing or zero length is refused.
    if (expected == 0)
        throw LCError("can not get size of update file");

    std::string folder = temporaryFolder();
    if (folder.back() != '/')
        folder += '/';
    folder += "orvanta-update-XXXXXX";
    // The user's alone, whatever access list the temporary folder gives.
    if (platform::makePrivateTemporaryFolder(folder) != 0)
        throw LCError("can not open file");
    // The folder and path are recorded before any byte is written, so a failure from here on lets
    // removeDownload() find the folder.
    const std::string path = folder + "/" + UpdateAddresses::kSetupFile;
    {
        std::lock_guard<std::mutex> hold(fieldLock_);
        setupFolder_ = folder;
        setupPath_ = path;
    }

    uint64_t received = 0;
    {
        // The setup gets the owner's execute permission; the signature, at 0600, does not.
        platform::FileDescriptor file = createDownloadFile(path, 0700);
        char piece[kPiece];
        // One byte past the announced size tells an overlong body.
        while (received <= expected) {
            // Example: with expected 25000 and received 20480, it asks for min(10240, 4521) = 4521
            // bytes. If all of them arrive, received becomes 25001 and the file is refused.
            const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof piece, expected + 1 - received));
            const size_t n = receive(piece, want);
            if (n == 0)
                break;
            writeAll(file.get(), piece, n);
            received += n;
            // Progress is posted per piece: wParam carries the bytes so far, lParam the announced
            // total.
            post(WM_UPDATE_PROGRESS, static_cast<int64_t>(received), static_cast<int64_t>(expected));
        }
    }
    closeStream();
    // The stop test comes before the size test, so a stopped download is reported as stopped, not
    // as corrupted.
    if (stopping_.load())
        throw LCError("download stopped");
    if (received != expected)
        throw LCError("update file is corrupted");

    // A second connection fetches the setup's address plus ".sig", at most kSignatureCap bytes.
    const std::string answer = httpGet(std::string(UpdateAddresses::kSetupAddress) + ".sig", kSignatureCap);
    const size_t headerEnd = answer.find("\r\n\r\n");
    // A bad status and an answer with no blank line after its headers both count as a refused
    // signature.
    if (statusCode(answer.substr(0, answer.find('\n'))) != 200 || headerEnd == std::string::npos) {
        signatureRefused_.store(true);
        throw LCError("no signature for the setup");
    }
    const std::string signaturePath = path + ".sig";
    {
        platform::FileDescriptor file = createDownloadFile(signaturePath, 0600);
        // The body is everything after the first blank line.
        writeAll(file.get(), answer.data() + headerEnd + 4, answer.size() - headerEnd - 4);
    }
    const std::string refused = verifySignature(path, signaturePath, keyringPath());
    if (!refused.empty()) {
        signatureRefused_.store(true);
        throw LCError("signature refused: " + refused);
    }
    return kDownloaded;
}

std::string LNCheckUpdate::verifySignature(const std::string& file, const std::string& signature,
                                           const std::string& keyring)
{
    // A missing keyring or signature is reported by name before gpgv starts.
    if (::access(keyring.c_str(), R_OK) != 0)
        return "no keyring " + keyring;
    if (::access(signature.c_str(), R_OK) != 0)
        return "no signature " + signature;
    // A home of its own: nothing of the user's GnuPG set-up takes part.
    std::string home = "/tmp/orvanta-gpgv-XXXXXX";
    if (platform::makePrivateTemporaryFolder(home) != 0)
        return "can not make a folder for gpgv";
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child, except where dup2 places the write end on
    // its standard output and standard error.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ::rmdir(home.c_str());
        return "can not start gpgv";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    // --status-fd 1 sends the "[GNUPG:]" status lines into the same pipe as gpgv's messages; "--"
    // ends the options, so a path starting with "-" is not taken for one.
    std::vector<std::string> args = {"/usr/bin/gpgv", "--homedir", home, "--status-fd", "1",
                                      "--keyring", keyring, "--", signature, file};
    std::vector<char*> argv;
    // argv points into args, so args must outlive posix_spawn.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char piece[4096];
        for (;;) {
            const ssize_t n = ::read(pipeFds[0], piece, sizeof piece);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            output.append(piece, static_cast<size_t>(n));
        }
    }
    ::close(pipeFds[0]);
    int waitStatus = 0;
    // waitpid is retried after a signal, and only when the spawn succeeded, since pid has no
    // meaning otherwise.
    if (spawned == 0)
        while (::waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
        }
    std::error_code ignored;
    // The private home is removed whether gpgv ran or not.
    std::filesystem::remove_all(home, ignored);
    if (spawned != 0)
        return "can not start gpgv";
    const bool valid = output.find("[GNUPG:] VALIDSIG ") != std::string::npos;
    // Both are required, exit status 0 and a VALIDSIG status line; either one alone is refused.
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0 && valid)
        return "";
    // gpgv's own words, first line, say why.
    std::string reason;
    size_t start = 0;
    // Example: for output "[GNUPG:] ERRSIG ...\ngpgv: ...\n" the status line is skipped and "gpgv:
    // ..." is returned.
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string text = output.substr(start, end - start);
        if (text.compare(0, 9, "[GNUPG:] ") != 0 && !text.empty()) {
            reason = text;
            break;
        }
        start = end + 1;
    }
    return reason.empty() ? "gpgv did not accept the signature" : reason;
}
