// A TCP peer on 127.0.0.1 (a free port) that plays a script with every
// connection it accepts: it waits for texts, answers in the segments and
// with the pauses the script gives, stays silent, closes or resets. All
// connections are served side by side on one thread of its own, which the
// destructor stops and joins. What each connection received is kept.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedPeer
{
public:
    struct Step
    {
        enum class Kind { Expect, Send, Pause, Close, Reset, Silent };
        Kind kind = Kind::Silent;
        std::string text;                   // Expect: what must have arrived
        std::vector<std::string> segments;  // Send: one write each
        std::chrono::milliseconds delay{0}; // Send: between segments; Pause: how long
    };

    // Reads until `text` has arrived (any byte for an empty text); a client
    // that closes first ends the connection.
    static Step expect(const std::string& text = std::string());
    static Step send(const std::string& bytes);
    // Each segment in a write of its own, `gap` apart, so the other side
    // sees them arrive one by one.
    static Step sendSegments(std::vector<std::string> segments, std::chrono::milliseconds gap = std::chrono::milliseconds(20));
    static Step pause(std::chrono::milliseconds delay);
    // An orderly close (FIN).
    static Step close();
    // A close that resets the connection (RST).
    static Step reset();
    // Says nothing more; waits until the client closes.
    static Step silent();

    enum class Mode {
        Serve,        // accept and play the script
        NeverAccept,  // a full backlog that is never accepted: connects stay pending
    };

    // After the last step the peer waits until the client closes.
    explicit ScriptedPeer(std::vector<Step> script, Mode mode = Mode::Serve);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    std::uint16_t port() const { return port_; }

    // A small server: a connection that comes while `most` others are open
    // gets `answer` (if any) and is reset at once, as a server that limits
    // the connections of one address refuses one more. Set before clients
    // connect.
    void refuseBeyond(int most, const std::string& answer = std::string());
    // Each pass of the peer's thread ends `by` late, as on a busy machine
    // that gives the thread the processor back late: the moment of a timed
    // step (the next segment, the end of a pause) may have passed when the
    // thread next waits. Set before clients connect.
    void comeBackLate(std::chrono::milliseconds by);

    // Connections refused so far, and the most that were open at once.
    int refused() const;
    int mostOpen() const;

    // Connections accepted so far.
    int connections() const;
    // Connections that have ended (closed by either side).
    int finished() const;
    // What connection `index` (in accept order) received, or "".
    std::string received(int index) const;
    // Waits until at least `count` connections were accepted; false when
    // the limit passed first.
    bool waitForConnections(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Waits until connection `index` has received `text`.
    bool waitForReceived(int index, const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // A loopback port on which nothing listens (a connect is refused).
    static std::uint16_t closedPort();

private:
    struct Connection
    {
        int fd = -1;
        size_t step = 0;
        size_t segment = 0;
        bool pauseStarted = false;
        bool peerClosed = false;
        bool done = false;
        std::string pending;   // received and not yet consumed by an Expect
        std::string unsent;    // of the segment being sent, what the socket has not taken yet
        std::chrono::steady_clock::time_point wakeAt{};
    };

    void run();
    void acceptAll();
    // Connections open now: not ended, and the client has not closed (a
    // close already arrived counts as closed, read or not).
    int openNow() const;
    // Plays as much of the script as it can now.
    void advance(Connection& c);
    // Sends what it can of c.unsent; true once none is left.
    bool flushUnsent(Connection& c);
    // Whether `c` stands at a timed step, waiting for c.wakeAt.
    bool waitsForTime(const Connection& c) const;
    void finish(Connection& c, bool reset);

    const std::vector<Step> script_;
    const Mode mode_;
    int listenFd_ = -1;
    int fillerFd_ = -1;   // NeverAccept: the connection that fills the backlog
    int wakePipe_[2] = {-1, -1};
    std::uint16_t port_ = 0;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> received_;  // guarded by lock_
    int finished_ = 0;                   // guarded by lock_
    int limit_ = 0;                      // guarded by lock_; 0: none
    std::string refusal_;                // guarded by lock_
    int refused_ = 0;                    // guarded by lock_
    int mostOpen_ = 0;                   // guarded by lock_
    std::chrono::milliseconds late_{0};  // guarded by lock_

    std::vector<Connection> connections_;  // peer thread only
    std::thread thread_;
};
