/*
 * Connects to one share of another computer through libsmbclient and turns share paths into SMB
 * URLs. The constructor strips the host's backslashes into `server_` and splits "DOMAIN\name" into
 * workgroup and account, then `connect()` builds a context whose user data points back at this
 * object. This is how `LCRemoteResourceAuth::credentials` finds the logon when the library asks
 * for it. `connect()` checks the share with a stat of its URL and records the outcome in `result_`
 * and `errorText_`. `url_of()` and `share_names()` then work through the same context until the
 * destructor frees it under `library_lock()`.
 */
#include "monitoring/LCRemoteResource.h"

#include "common/LCUtils.h"

#include <libsmbclient.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

// Read by each `connect()`, so a change reaches only connections made afterwards.
std::atomic<int> smbPort{0};

// ASCII case folding byte by byte; `url_of()` uses it to accept "SRV" for a server named "srv".
bool equalsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A host name, an IPv4 address or an IPv6 address: nothing that the URL
// parser could take for a user, a password or a path.
bool plainHost(const std::string& host)
{
    if (host.empty())
        return false;
    // ':' lets IPv6 addresses through, while '@', '/', '%' and spaces are rejected, so the host
    // cannot alter the URL's structure.
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_' && c != ':')
            return false;
    return true;
}

// Every byte but a few plain ones as %XX: libsmbclient decodes each part.
std::string encode(const std::string& part)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : part) {
        // '$' stays literal so hidden shares such as "IPC$" keep their name; everything else, a
        // space for one, becomes "%20".
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~' || c == '$') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first, then the low one.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Both separators split and empty parts are dropped, so "\\srv\share\" and "//srv/share" both give
// {"srv", "share"}.
std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

void copyInto(char* buffer, int size, const std::string& text)
{
    // snprintf truncates to size - 1 bytes and always terminates; a null buffer or a size of 0 or
    // less is left alone.
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
}

} // namespace

// libsmbclient asks this for the credentials of every connection it makes.
struct LCRemoteResourceAuth
{
    static void credentials(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize,
                            char* user, int userSize, char* password, int passwordSize)
    {
        // The user data was set by `connect()` to the object whose context is asking.
        const auto* self = static_cast<const LCRemoteResource*>(smbc_getOptionUserData(context));
        if (self == nullptr)
            return;
        if (!self->workgroup_.empty())
            copyInto(workgroup, workgroupSize, self->workgroup_);
        // Without both parts the logon is anonymous: the engine has no
        // process credentials of its own to offer.
        const bool both = !self->user_.empty() && !self->password_.empty();
        // The account is sent without its domain part: "DOM\bob" with a password logs on as "bob"
        // in workgroup "DOM", while "DOM\bob" without a password sends empty user and password.
        copyInto(user, userSize, both ? self->account_ : std::string());
        copyInto(password, passwordSize, both ? self->password_ : std::string());
    }
};

// A timeout of 0 or less falls back to `kDefaultTimeout`.
LCRemoteResource::LCRemoteResource(const std::string& host, const std::string& user, const std::string& password,
                                   const std::string& share, int timeoutSeconds, const std::atomic<bool>* stop)
    : host_(host), user_(user), password_(password), share_(share),
      timeoutSeconds_(timeoutSeconds < 1 ? kDefaultTimeout : timeoutSeconds), stop_(stop)
{
    remoteName_ = make_remote_name(host_, share_);
    // "\\srv\" becomes "srv"; a host of backslashes only leaves `server_` empty, and `connect()`
    // then makes no attempt.
    std::size_t first = host_.find_first_not_of('\\');
    std::size_t last = host_.find_last_not_of('\\');
    if (first != std::string::npos)
        server_ = host_.substr(first, last - first + 1);
    // Only the first backslash splits, so "DOM\bob" gives workgroup "DOM" and account "bob".
    const std::size_t slash = user_.find('\\');
    if (slash != std::string::npos) {
        workgroup_ = user_.substr(0, slash);
        account_ = user_.substr(slash + 1);
    } else {
        account_ = user_;
    }
    // True whenever a context was created, even if the share check then failed, so the destructor
    // frees every context that exists.
    connected_ = connect();
}

LCRemoteResource::~LCRemoteResource()
{
    if (connected_)
        disconnect();
    connected_ = false;
}

// "\\srv\" with "data" gives "\\srv\data", and "srv" gives the same; an empty host gives
// "\\\data".
std::string LCRemoteResource::make_remote_name(const std::string& host, const std::string& share)
{
    std::string name;
    if (host.empty() || host[0] != '\\')
        name += "\\\\";
    name += host;
    if (host.empty() || host.back() != '\\')
        name += "\\";
    name += share;
    return name;
}

const char* LCRemoteResource::climb_text()
{
    return "Access is denied: the path leaves its share.";
}

const char* LCRemoteResource::logon_failure_text()
{
    return "Logon failure: unknown user name or bad password.";
}

std::mutex& LCRemoteResource::library_lock()
{
    static std::mutex lock;
    return lock;
}

void LCRemoteResource::set_port(int port)
{
    smbPort.store(port);
}

int LCRemoteResource::port()
{
    return smbPort.load();
}

bool LCRemoteResource::connect()
{
    // No host: `result_` stays 0 and no context is made.
    if (server_.empty()) {
        result_ = 0;
        return false;
    }
    // Checked before taking the lock, so a rejected name never waits for other threads.
    if (!plainHost(server_)) {
        result_ = EINVAL;
        errorText_ = "The network path was not found.";
        return false;
    }
    std::lock_guard<std::mutex> guard(library_lock());
    if (stop_ != nullptr && stop_->load()) {
        result_ = ECANCELED;
        errorText_ = "The check was stopped.";
        return false;
    }
    context_ = smbc_new_context();
    if (context_ != nullptr) {
        smbc_setOptionUserData(context_, this);
        smbc_setFunctionAuthDataWithContext(context_, &LCRemoteResourceAuth::credentials);
        smbc_setTimeout(context_, timeoutSeconds_ * 1000);
        smbc_setPort(context_, static_cast<uint16_t>(smbPort.load()));
        // A refused logon ends the connection: it is never tried again
        // without credentials.
        smbc_setOptionNoAutoAnonymousLogin(context_, 1);
        smbc_setOptionUseKerberos(context_, 0);
        smbc_setOptionFallbackAfterKerberos(context_, 0);
        smbc_setDebug(context_, 0);
        // errno is saved before `smbc_free_context`, which may overwrite it, and restored for the
        // check below.
        if (smbc_init_context(context_) == nullptr) {
            const int code = errno != 0 ? errno : ENOMEM;
            smbc_free_context(context_, 0);
            context_ = nullptr;
            errno = code;
        }
    }
    if (context_ == nullptr) {
        result_ = errno != 0 ? errno : ENOMEM;
        errorText_ = systemErrorText(result_);
        return false;
    }

    // A share part "." or ".." is refused here; the function returns true because a context now
    // exists and must be freed.
    const std::vector<std::string> shareParts = components(share_);
    for (const std::string& part : shareParts) {
        if (part == "." || part == "..") {
            result_ = EACCES;
            errorText_ = climb_text();
            return true;
        }
    }
    // "a\b" gives two parts and an empty share gives none; both are ENOENT.
    if (shareParts.size() != 1) {
        // No share at all, or one whose name holds a path.
        result_ = ENOENT;
        errorText_ = "The network name cannot be found.";
        return true;
    }
    std::string url;
    // Goes through `url_of()` so the share name is checked and percent-encoded the same way as
    // later paths.
    int code = url_of("\\\\" + server_ + "\\" + share_, url);
    if (code == 0) {
        struct stat info {};
        errno = 0;
        // errno is cleared first so a stale value is not taken for this failure; EIO stands in
        // when the call sets none.
        if (smbc_getFunctionStat(context_)(context_, url.c_str(), &info) != 0)
            code = errno != 0 ? errno : EIO;
    }
    result_ = code;
    if (code == 0) {
        errorText_.clear();
    } else if (code == EACCES || code == EPERM) {
        // Refused: either the logon or this share. The IPC$ share takes every
        // user who may log on, so a refusal there too was the logon's.
        struct stat info {};
        errno = 0;
        // Probed only after EACCES or EPERM on the share itself.
        const std::string ipc = "smb://" + server_ + "/IPC$";
        const bool ipcRefused = smbc_getFunctionStat(context_)(context_, ipc.c_str(), &info) != 0
                                && (errno == EACCES || errno == EPERM);
        errorText_ = ipcRefused ? logon_failure_text() : systemErrorText(code);
    } else if (code == ENOENT) {
        errorText_ = "The network name cannot be found.";
    } else {
        errorText_ = systemErrorText(code);
    }
    return true;
}

void LCRemoteResource::disconnect()
{
    // Nothing to free when `connect()` stopped before or at context creation.
    if (context_ == nullptr)
        return;
    std::lock_guard<std::mutex> guard(library_lock());
    // 1: open files and connections are closed with the context.
    smbc_free_context(context_, 1);
    context_ = nullptr;
}

int LCRemoteResource::url_of(const std::string& uncPath, std::string& url) const
{
    if (context_ == nullptr)
        return ENOTCONN;
    const std::vector<std::string> parts = components(uncPath);
    if (parts.size() < 2)
        return ENOENT;
    if (!equalsNoCase(parts[0], server_))
        return EACCES;
    if (parts[1] == "." || parts[1] == "..")
        return EACCES;
    std::vector<std::string> path;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i] == ".")
            continue;
        if (parts[i] == "..") {
            if (path.empty())
                return EACCES;  // would leave the share
            path.pop_back();
            continue;
        }
        path.push_back(parts[i]);
    }
    url = "smb://" + server_ + "/" + encode(parts[1]);
    for (const std::string& p : path)
        url += "/" + encode(p);
    return 0;
}

// Results are gathered locally first, so `names` stays unchanged when the directory cannot be
// opened.
int LCRemoteResource::share_names(std::vector<std::string>& names) const
{
    if (context_ == nullptr)
        return ENOTCONN;
    std::lock_guard<std::mutex> guard(library_lock());
    const std::string url = "smb://" + server_ + "/";
    // Cleared so the error reported on a null handle is this call's.
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(context_)(context_, url.c_str());
    if (dir == nullptr)
        return errno != 0 ? errno : EIO;
    std::vector<std::string> found;
    while (const smbc_dirent* entry = smbc_getFunctionReaddir(context_)(context_, dir)) {
        // Only share entries are kept; the other entry types the server lists are skipped.
        if (entry->smbc_type == SMBC_FILE_SHARE)
            found.emplace_back(entry->name);
    }
    smbc_getFunctionClosedir(context_)(context_, dir);
    names.insert(names.end(), found.begin(), found.end());
    return 0;
}
