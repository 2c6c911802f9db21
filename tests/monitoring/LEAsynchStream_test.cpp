// The asynchronous stream: completions come from the event loop only, a
// peer that has gone gives errors and never a signal, and the owner may
// close the stream from inside its own callback.
#include "monitoring/LEAsynchStream.h"
#include "ScriptedPeer.h"
#include "support/TestReactor.h"

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace {

using Peer = ScriptedPeer;

// Logs each completion in order with its full result, and appends read data only on success. It
// runs onRead after noting a read, so a test can act from inside the callback.
struct Recorder : LEAsynchStream::Handler
{
    std::vector<std::string> events;  // "connect", "read", "write"
    std::vector<LEAsynchStream::Result> results;
    std::string data;
    std::function<void()> onRead;

    void handle_connect(const LEAsynchStream::Result& r) override { note("connect", r); }
    void handle_write_stream(const LEAsynchStream::Result& r) override { note("write", r); }
    void handle_read_stream(const LEAsynchStream::Result& r) override
    {
        if (r.success)
            data.append(r.data, r.bytes);
        note("read", r);
        if (onRead)
            onRead();
    }
    void note(const char* what, const LEAsynchStream::Result& r)
    {
        events.push_back(what);
        results.push_back(r);
    }
};

ACE_INET_Addr loopback(std::uint16_t port)
{
    return ACE_INET_Addr(port, static_cast<ACE_UINT32>(INADDR_LOOPBACK));
}

} // namespace

TEST(LEAsynchStreamTest, CompletionNeverArrivesInsideTheCall)
{
    TestReactor reactor;
    Recorder recorder;
    LEAsynchStream::Ptr stream = LEAsynchStream::make(reactor.reactor(), &recorder);
    // connect() to a closed port returns 0 at once; the refusal arrives only later, as a connect
    // completion delivered by the reactor.
    ASSERT_EQ(stream->connect(loopback(Peer::closedPort())), 0);
    EXPECT_TRUE(recorder.events.empty());
    ASSERT_TRUE(reactor.runUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events[0], "connect");
    EXPECT_FALSE(recorder.results[0].success);
    EXPECT_EQ(recorder.results[0].error, ECONNREFUSED);
}

TEST(LEAsynchStreamTest, WritingToAPeerThatResetDoesNotRaiseSigpipe)
{
    struct sigaction current {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &current), 0);
    // The default action for SIGPIPE ends the process, so this makes sure a raised signal would
    // not be silently ignored.
    ASSERT_EQ(current.sa_handler, SIG_DFL);  // a signal would end the test
    Peer peer({Peer::expect("ping"), Peer::reset()});
    TestReactor reactor;
    Recorder recorder;
    LEAsynchStream::Ptr stream = LEAsynchStream::make(reactor.reactor(), &recorder);
    ASSERT_EQ(stream->connect(loopback(peer.port())), 0);
    ASSERT_TRUE(reactor.runUntil([&] { return recorder.events.size() == 1; }));
    ASSERT_TRUE(recorder.results[0].success);
    ASSERT_EQ(stream->write("ping"), 0);
    // Waits for both the write completion and the end of the peer's script, so the reset has
    // happened before the next writes.
    ASSERT_TRUE(reactor.runUntil([&] { return recorder.events.size() == 2 && peer.finished() == 1; }));
    // The first write after the reset reports it; the next meet a broken pipe.
    for (size_t i = 2; i <= 4; ++i) {
        ASSERT_EQ(stream->write("Test handshake\r\n"), 0);
        ASSERT_TRUE(reactor.runUntil([&] { return recorder.events.size() == i + 1; }));
        EXPECT_EQ(recorder.events[i], "write");
    }
    EXPECT_FALSE(recorder.results.back().success);
    EXPECT_EQ(recorder.results.back().error, EPIPE);
}

TEST(LEAsynchStreamTest, OwnerMayCloseTheStreamInsideItsCallback)
{
    Peer peer({Peer::expect("\r\n"), Peer::send("hello\r\n"), Peer::silent()});
    TestReactor reactor;
    Recorder recorder;
    LEAsynchStream::Ptr stream = LEAsynchStream::make(reactor.reactor(), &recorder);
    // Releasing the test's Ptr inside the read callback closes the stream while its own completion
    // is still being delivered.
    recorder.onRead = [&] { stream.reset(); };
    ASSERT_EQ(stream->connect(loopback(peer.port())), 0);
    ASSERT_TRUE(reactor.runUntil([&] { return recorder.events.size() == 1; }));
    ASSERT_EQ(stream->write("hi\r\n"), 0);
    ASSERT_TRUE(reactor.runUntil([&] { return recorder.events.size() == 2; }));
    ASSERT_EQ(stream->read(4096), 0);
    // The stream becomes null only through onRead, so this waits for the read completion that
    // closes it.
    ASSERT_TRUE(reactor.runUntil([&] { return !stream; }));
    EXPECT_EQ(recorder.data, "hello\r\n");
    // The peer sees the close, and nothing more reaches the recorder.
    ASSERT_TRUE(reactor.runUntil([&] { return peer.finished() == 1; }));
    // One more turn of the loop after the peer saw the close; the count must stay at three:
    // connect, write and read.
    reactor.runOnce();
    EXPECT_EQ(recorder.events.size(), 3u);
}
