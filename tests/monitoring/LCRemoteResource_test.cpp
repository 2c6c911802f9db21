/*
 * Tests LCRemoteResource against local sockets and, when one can be started, a SambaServer. It
 * covers remote-name building and path-to-URL mapping that refuses leaving the share. It also
 * covers share names refused before any connection, time-outs against a silent listener, logon
 * outcomes, and a stop flag seen while waiting for the library lock. Port supplies a
 * listening-but-silent or a refusing port. PortScope points the static port of LCRemoteResource at
 * it for one test.
 */
#include "monitoring/LCRemoteResource.h"
#include "SambaServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <thread>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port of 127.0.0.2: listening and never answering, or refusing.
class Port
{
public:
    // sin_port is left zero, so bind lets the kernel choose a free port, which getsockname reads
    // back. Without listen the socket is closed at once, so the port is known but nothing answers
    // on it.
    explicit Port(bool listen)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ::inet_addr("127.0.0.2");
        socklen_t length = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        if (listen) {
            ::listen(fd_, 8);
        } else {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Port()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; }
    // Whether a connection has come in (and waits, never answered).
    bool reached() const
    {
        // Polls with a zero time-out so the check never blocks; a pending connection is accepted
        // and closed, so each one is counted once.
        if (fd_ < 0)
            return false;
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 0) != 1)
            return false;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0)
            ::close(c);
        return c >= 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Every connection of one test goes to its own port.
class PortScope
{
public:
    // set_port is static, so the port applies to every LCRemoteResource made while the scope
    // lives; the destructor sets it back to 0.
    explicit PortScope(int port) { LCRemoteResource::set_port(port); }
    ~PortScope() { LCRemoteResource::set_port(0); }
};

TEST(LCRemoteResource, RemoteNamesNeverDoubleABackslash)
{
    struct Case { const char* host; const char* share; const char* name; };
    // Leading and trailing backslashes on the host are absorbed, so each name has exactly two
    // backslashes before the host and one between host and share.
    const Case cases[] = {
        {"srv", "admin$", "\\\\srv\\admin$"},
        {"\\\\srv\\", "admin$", "\\\\srv\\admin$"},
        {"\\\\srv", "c$", "\\\\srv\\c$"},
        {"srv\\", "data", "\\\\srv\\data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(LCRemoteResource::make_remote_name(c.host, c.share), c.name);
    }
}

TEST(LCRemoteResource, AnEmptyHostConnectsNothing)
{
    // A host made only of backslashes counts as empty: no context is created, result() stays 0,
    // and url_of answers ENOTCONN.
    for (const char* host : {"", "\\\\", "\\\\\\"}) {
        LCRemoteResource r(host, "user", "secret", "c$");
        EXPECT_EQ(r.result(), 0);
        EXPECT_FALSE(r.connected());
        EXPECT_EQ(r.context(), nullptr);
        std::string url;
        EXPECT_EQ(r.url_of("\\\\srv\\c$\\x", url), ENOTCONN);
    }
}

TEST(LCRemoteResource, PathsStayInsideTheirShare)
{
    Port refusing(false);
    PortScope scope(refusing.port());
    // The refusing port makes the connection fail, so result() is non-zero, yet a context is still
    // made, which url_of needs to map paths.
    LCRemoteResource r("\\\\127.0.0.2\\", "", "", "data", 2);
    ASSERT_NE(r.context(), nullptr);
    EXPECT_NE(r.result(), 0);

    struct Case { const char* path; int code; const char* url; };
    // Dot segments are folded and both separators accepted, so a path may wander inside the share
    // and back. Spaces and percent signs are percent-encoded. Another share on the same host is
    // still mapped. A path that resolves above the share, or that names another host, gets EACCES.
    const Case cases[] = {
        {"\\\\127.0.0.2\\data\\logs\\app.log", 0, "smb://127.0.0.2/data/logs/app.log"},
        {"\\\\127.0.0.2\\data\\logs\\..\\app.log", 0, "smb://127.0.0.2/data/app.log"},
        {"\\\\127.0.0.2\\data/logs/./app.log", 0, "smb://127.0.0.2/data/logs/app.log"},
        {"\\\\127.0.0.2\\c$\\a b\\100%.txt", 0, "smb://127.0.0.2/c$/a%20b/100%25.txt"},
        {"\\\\127.0.0.2\\data\\..\\other\\secret.txt", EACCES, ""},
        {"\\\\127.0.0.2\\data\\logs\\..\\..\\x", EACCES, ""},
        {"\\\\127.0.0.2\\..\\x", EACCES, ""},
        {"\\\\otherhost\\data\\x", EACCES, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string url;
        EXPECT_EQ(r.url_of(c.path, url), c.code);
        if (c.code == 0) {
            EXPECT_EQ(url, c.url);
        }
    }
}

TEST(LCRemoteResource, SharesThatNameNoShareAreRefusedWithoutAConnection)
{
    Port refusing(false);
    PortScope scope(refusing.port());
    struct Case { const char* share; int code; const char* text; };
    // Share names are checked before connecting. One that climbs with .. gets the climb text. One
    // with a separator inside, a path-like name, or an empty name gets ENOENT.
    const Case cases[] = {
        {"..", EACCES, LCRemoteResource::climb_text()},
        {"data\\..\\..", EACCES, LCRemoteResource::climb_text()},
        {"data\\sub", ENOENT, "The network name cannot be found."},
        {"/srv/data", ENOENT, "The network name cannot be found."},
        {"", ENOENT, "The network name cannot be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        LCRemoteResource r("127.0.0.2", "", "", c.share, 2);
        EXPECT_EQ(r.result(), c.code);
        EXPECT_EQ(r.error_text(), c.text);
    }
}

TEST(LCRemoteResource, ASilentServerEndsByTheTimeOut)
{
    Port silent(true);
    PortScope scope(silent.port());
    // The listener queues the connection but never answers, so the logon ends only by the
    // time-out; connected() is still true though result() reports a failure.
    LCRemoteResource r("127.0.0.2", "user", "secret", "data", 1);
    EXPECT_TRUE(r.connected());
    EXPECT_NE(r.result(), 0);
    EXPECT_FALSE(r.error_text().empty());
}

class WithSamba : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a working server the test is skipped with the server's reason instead of
        // failing.
        if (!server.ready())
            GTEST_SKIP() << server.why();
        LCRemoteResource::set_port(server.port());
    }
    void TearDown() override { LCRemoteResource::set_port(0); }

    SambaServer server;
};

TEST_F(WithSamba, LogonAndShareOutcomes)
{
    struct Case { const char* name; const char* user; const char* password; const char* share; int code; const char* text; };
    const Case cases[] = {
        {"right password", SambaServer::kUser, SambaServer::kPassword, SambaServer::kShare, 0, ""},
        {"domain and user", "WORKGROUP\\root", SambaServer::kPassword, SambaServer::kShare, 0, ""},
        {"wrong password", SambaServer::kUser, "wrong", SambaServer::kShare, EACCES,
         LCRemoteResource::logon_failure_text()},
        {"unknown user", "nobody-here", "secret", SambaServer::kShare, EACCES, LCRemoteResource::logon_failure_text()},
        {"missing share", SambaServer::kUser, SambaServer::kPassword, "nosuchshare", ENOENT,
         "The network name cannot be found."},
        // Open to anonymous users, yet a refused logon is not tried again
        // without credentials.
        {"wrong password on a public share", SambaServer::kUser, "wrong", SambaServer::kPublicShare, EACCES,
         LCRemoteResource::logon_failure_text()},
        {"no credentials on a public share", "", "", SambaServer::kPublicShare, 0, ""},
        {"a user without password logs on anonymously", SambaServer::kUser, "", SambaServer::kPublicShare, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LCRemoteResource r("\\\\127.0.0.1\\", c.user, c.password, c.share, 5);
        EXPECT_TRUE(r.connected());
        EXPECT_EQ(r.result(), c.code);
        EXPECT_EQ(r.error_text(), c.text);
        EXPECT_EQ(r.remote_name(), std::string("\\\\127.0.0.1\\") + c.share);
    }
}

} // namespace

// A check let go while another held the share library (its own connection
// waiting for the library) makes no connection of its own once it gets the
// library: its monitor's removal waits for the others only.
TEST(LCRemoteResource, AConnectionStoppedWhileItWaitsForTheLibraryConnectsNothing)
{
    Port silent(true);
    PortScope scope(silent.port());
    std::atomic<bool> stop{false};
    int result = -1;
    bool tried = true;
    std::thread check;
    {
        // Holding library_lock keeps the thread's constructor waiting for the library while stop
        // is set, so the check gets the lock only after being stopped.
        std::lock_guard<std::mutex> busy(LCRemoteResource::library_lock());
        check = std::thread([&] {
            LCRemoteResource r("127.0.0.2", "user", "secret", "data", 1, &stop);
            result = r.result();
            tried = r.context() != nullptr;
        });
        stop = true;
    }
    check.join();
    // ECANCELED, no context and no accepted connection together show the stop was seen before any
    // connect was tried.
    EXPECT_EQ(result, ECANCELED);
    EXPECT_FALSE(tried);
    EXPECT_FALSE(silent.reached()) << "the stopped check still connected";

    // Without the stop the same connection is made and ends by its time-out.
    stop = false;
    // The same flag left false lets the connection reach the silent listener, so it fails by
    // time-out rather than by cancel, and the listener sees it.
    LCRemoteResource made("127.0.0.2", "user", "secret", "data", 1, &stop);
    EXPECT_NE(made.result(), 0);
    EXPECT_NE(made.result(), ECANCELED);
    EXPECT_TRUE(silent.reached());
}
