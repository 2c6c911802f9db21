// A scoped connection to a share of another computer ("\\srv\share"),
// made over SMB (libsmbclient) with an optional user name and password when
// it is constructed and dropped when it is destroyed; in between its SMB
// context serves the file operations of the same user (LEFileAccess).
// Made, used and dropped by one thread (a probe, an action or a dialog).
// Credentials are never logged and a refused logon is never tried again as
// a guest.
// Lock: library_lock(), one for the process, is held around every call into
// libsmbclient (here and in LEFileAccess): the library keeps its working
// memory in one process-wide stack of frames unless it is given thread
// functions, which Debian's build does not export. Each call is bounded by
// the time-out, so a dead server delays other threads' share operations by
// at most that much per call. A leaf: nothing else is locked under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

typedef struct _SMBCCTX SMBCCTX;

class LCRemoteResource
{
public:
    // The share time-out when none (or one below 1 s) is given.
    static constexpr int kDefaultTimeout = 30;

    // `host` as the device's share root gives it ("\\srv\") or a plain name;
    // an empty host (or one of backslashes only) makes no connection and
    // result() reads 0. Credentials are used only when both are given; a
    // user "DOMAIN\name" logs on to that domain. Every network step waits at
    // most `timeoutSeconds`.
    // A `stop` found set once the library is free ends it there, before any
    // connection, with ECANCELED: a check let go while others held the
    // library waits for them, never for a connection of its own as well.
    LCRemoteResource(const std::string& host, const std::string& user, const std::string& password,
                     const std::string& share, int timeoutSeconds = kDefaultTimeout,
                     const std::atomic<bool>* stop = nullptr);
    ~LCRemoteResource();
    LCRemoteResource(const LCRemoteResource&) = delete;
    LCRemoteResource& operator=(const LCRemoteResource&) = delete;

    // 0 when connected or when no attempt was made; an errno code otherwise.
    int result() const { return result_; }
    // The text of a failed connection ("" on success), on one line.
    const std::string& error_text() const { return errorText_; }
    // A connection attempt was made (and the destructor drops it).
    bool connected() const { return connected_; }
    // "\\srv\share".
    const std::string& remote_name() const { return remoteName_; }
    // The server's name without backslashes.
    const std::string& server() const { return server_; }

    // The SMB URL of a path "\\srv\share\dir\file" (or with "/") on this
    // connection's server; ".." and "." are resolved. Returns 0, or an errno
    // code: EACCES for a path that climbs out of its share or names another
    // server, ENOTCONN when this object holds no SMB context.
    int url_of(const std::string& uncPath, std::string& url) const;
    // The disk shares the server offers this connection's user, hidden ones
    // ("admin$") included, in the server's order. Returns 0, or an errno
    // code (and then `names` is left as it was).
    int share_names(std::vector<std::string>& names) const;
    // The SMB context, null when no connection was attempted.
    SMBCCTX* context() const { return context_; }

    // "\\" host "\" share, with no backslash doubled.
    static std::string make_remote_name(const std::string& host, const std::string& share);
    // The text of a refused logon.
    static const char* logon_failure_text();
    // The text of a path refused because it climbs out of its share.
    static const char* climb_text();
    // The TCP port of every later connection; 0 the standard ones. For
    // servers on another port, and for tests.
    static void set_port(int port);
    static int port();
    // Held around each call into libsmbclient.
    static std::mutex& library_lock();

private:
    bool connect();
    void disconnect();

    std::string host_;
    std::string user_;
    std::string password_;
    std::string share_;
    int timeoutSeconds_;
    const std::atomic<bool>* stop_;
    std::string remoteName_;
    std::string server_;
    std::string workgroup_;
    std::string account_;
    bool connected_ = false;
    int result_ = 0;
    std::string errorText_;
    SMBCCTX* context_ = nullptr;

    friend struct LCRemoteResourceAuth;
};
