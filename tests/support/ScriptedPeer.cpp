/*
 * Runs a TCP server on an ephemeral loopback port, and a background thread plays the same script
 * of steps against every connection it accepts: expect text, send segments, pause, close, reset or
 * stay silent. The thread's poll loop owns connections_ and the sockets. Everything the test
 * thread reads or sets (received bytes, counts, the connection limit, the lateness) sits behind
 * lock_, and each change is announced on changed_ for the wait methods. In NeverAccept mode the
 * listener is never polled and a filler connection takes its backlog. Writing to the wake pipe
 * ends the thread, and the destructor needs that before it closes the remaining connections.
 */
#include "ScriptedPeer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Port 0 lets the kernel choose a free port when the socket is bound.
sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Reads back the port the kernel chose after a bind to port 0.
std::uint16_t boundPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

} // namespace

// Matching happens in advance(): an empty text matches any single byte that has arrived.
ScriptedPeer::Step ScriptedPeer::expect(const std::string& text)
{
    Step s;
    s.kind = Step::Kind::Expect;
    s.text = text;
    return s;
}

ScriptedPeer::Step ScriptedPeer::send(const std::string& bytes)
{
    return sendSegments({bytes}, std::chrono::milliseconds(0));
}

// The first segment goes out at once, and each later one goes out gap after the previous one was
// queued. For example, {"a","b"} with a 50 ms gap queues "a" at t and "b" at t+50 ms.
ScriptedPeer::Step ScriptedPeer::sendSegments(std::vector<std::string> segments, std::chrono::milliseconds gap)
{
    Step s;
    s.kind = Step::Kind::Send;
    s.segments = std::move(segments);
    s.delay = gap;
    return s;
}

ScriptedPeer::Step ScriptedPeer::pause(std::chrono::milliseconds delay)
{
    Step s;
    s.kind = Step::Kind::Pause;
    s.delay = delay;
    return s;
}

ScriptedPeer::Step ScriptedPeer::close()
{
    Step s;
    s.kind = Step::Kind::Close;
    return s;
}

ScriptedPeer::Step ScriptedPeer::reset()
{
    Step s;
    s.kind = Step::Kind::Reset;
    return s;
}

ScriptedPeer::Step ScriptedPeer::silent()
{
    Step s;
    s.kind = Step::Kind::Silent;
    return s;
}

// The static holder keeps the port reserved for the whole process, so every call returns the same
// port.
std::uint16_t ScriptedPeer::closedPort()
{
    // Bound but never listening: the port is ours and refuses connects.
    static int holder = -1;
    if (holder == -1) {
        holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr = loopback(0);
        ::bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    return boundPort(holder);
}

ScriptedPeer::ScriptedPeer(std::vector<Step> script, Mode mode) : script_(std::move(script)), mode_(mode)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr = loopback(0);
    if (listenFd_ == -1 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == -1
        || ::listen(listenFd_, mode_ == Mode::NeverAccept ? 0 : SOMAXCONN) == -1)
        throw std::runtime_error("ScriptedPeer: cannot listen on 127.0.0.1");
    port_ = boundPort(listenFd_);
    if (mode_ == Mode::NeverAccept) {
        // One finished handshake fills a backlog of 0; the kernel then
        // drops further SYNs, so other connects stay pending.
        fillerFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to = loopback(port_);
        ::connect(fillerFd_, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) == -1)
        throw std::runtime_error("ScriptedPeer: no pipe");
    // The thread starts last, because run() reads the listener, the mode and the pipe.
    thread_ = std::thread([this] { run(); });
}

// The byte makes the wake pipe readable, and run() returns on seeing that. After the join, only
// this thread touches connections_; connections still open are closed with a FIN and counted as
// finished.
ScriptedPeer::~ScriptedPeer()
{
    const char byte = 1;
    (void)!::write(wakePipe_[1], &byte, 1);
    thread_.join();
    for (Connection& c : connections_)
        if (!c.done)
            finish(c, false);
    ::close(listenFd_);
    if (fillerFd_ != -1)
        ::close(fillerFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

// received_ gains one entry for each accepted connection; refused connections are not counted.
int ScriptedPeer::connections() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(received_.size());
}

int ScriptedPeer::finished() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return finished_;
}

// An index out of range yields an empty string, the same as a connection that has received nothing
// yet.
std::string ScriptedPeer::received(int index) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return index >= 0 && index < static_cast<int>(received_.size()) ? received_[static_cast<size_t>(index)] : std::string();
}

bool ScriptedPeer::waitForConnections(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [&] { return static_cast<int>(received_.size()) >= count; });
}

// Searches everything the connection has received so far, not just the unconsumed input, so the
// text still matches after an Expect step has consumed it.
bool ScriptedPeer::waitForReceived(int index, const std::string& text, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [&] {
        return index < static_cast<int>(received_.size()) && received_[static_cast<size_t>(index)].find(text) != std::string::npos;
    });
}

// run() sleeps this long after every round, which delays every step and read that follows.
void ScriptedPeer::comeBackLate(std::chrono::milliseconds by)
{
    std::lock_guard<std::mutex> guard(lock_);
    late_ = by;
}

// run() uses this to decide whether a connection's wakeAt must bound the poll timeout.
bool ScriptedPeer::waitsForTime(const Connection& c) const
{
    // advance() stops at a Send only between its segments, and at a Pause
    // only once it has begun. A segment still going out waits for the
    // socket, not for the time.
    if (c.done || c.step >= script_.size() || !c.unsent.empty())
        return false;
    const Step::Kind kind = script_[c.step].kind;
    return (kind == Step::Kind::Send && c.segment > 0) || (kind == Step::Kind::Pause && c.pauseStarted);
}

// A limit of zero or below turns refusal off, because the checks in acceptAll() require limit > 0.
void ScriptedPeer::refuseBeyond(int most, const std::string& answer)
{
    std::lock_guard<std::mutex> guard(lock_);
    limit_ = most;
    refusal_ = answer;
}

int ScriptedPeer::refused() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return refused_;
}

int ScriptedPeer::mostOpen() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return mostOpen_;
}

// Runs on the worker thread and reads connections_ without the lock. A peek that returns 0 means
// the client has sent a FIN that run() has not yet noticed, so that connection is not counted as
// open. A peek that fails with no data pending still counts the connection as open.
int ScriptedPeer::openNow() const
{
    int open = 0;
    for (const Connection& c : connections_) {
        if (c.done || c.peerClosed)
            continue;
        char byte = 0;
        if (::recv(c.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            continue;
        ++open;
    }
    return open;
}

// The listener is non-blocking, so this drains every pending connection and stops when accept4
// fails. With a limit of 2 and two connections open, a third one receives the refusal text, is
// reset, and raises refused_.
void ScriptedPeer::acceptAll()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd == -1)
            return;
        int limit = 0;
        std::string refusal;
        {
            std::lock_guard<std::mutex> guard(lock_);
            limit = limit_;
            refusal = refusal_;
        }
        const int open = limit > 0 ? openNow() : 0;
        if (limit > 0 && open >= limit) {
            if (!refusal.empty())
                (void)!::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
            linger l{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(fd);
            {
                std::lock_guard<std::mutex> guard(lock_);
                ++refused_;
            }
            changed_.notify_all();
            continue;
        }
        if (limit > 0) {
            std::lock_guard<std::mutex> guard(lock_);
            // Records the peak count, including this connection: with one connection open, the
            // peak becomes 2.
            mostOpen_ = std::max(mostOpen_, open + 1);
        }
        Connection c;
        c.fd = fd;
        // connections_ and received_ grow together, so received_[i] always belongs to
        // connections_[i], and run() relies on that.
        connections_.push_back(c);
        {
            std::lock_guard<std::mutex> guard(lock_);
            received_.emplace_back();
        }
        changed_.notify_all();
    }
}

void ScriptedPeer::finish(Connection& c, bool reset)
{
    // A zero linger makes close() send a RST instead of a FIN and discard any unsent data.
    if (reset) {
        linger l{1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(c.fd);
    c.fd = -1;
    c.done = true;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++finished_;
    }
    changed_.notify_all();
}

// Returns true once nothing is left to send, including when the rest was dropped because the
// client has gone. Returns false when the buffer is full, and run() then polls for POLLOUT.
bool ScriptedPeer::flushUnsent(Connection& c)
{
    // The socket does not wait: what its buffer cannot take now stays for
    // the loop to send once it can.
    while (!c.unsent.empty()) {
        const ssize_t n = ::send(c.fd, c.unsent.data(), c.unsent.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.unsent.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n == -1 && errno == EINTR)
            continue;
        if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        // The client has gone: the rest can never arrive.
        c.unsent.clear();
    }
    return true;
}

// Plays steps until one has to wait for input, for time or for socket space, and then returns;
// run() calls this again every round.
void ScriptedPeer::advance(Connection& c)
{
    while (!c.done && c.step < script_.size()) {
        // A segment goes whole before anything that follows it.
        if (!flushUnsent(c))
            return;
        const Step& s = script_[c.step];
        switch (s.kind) {
        case Step::Kind::Expect: {
            // Input up to and including the match is consumed. Pending "xxHELLOyy" with the text
            // "HELLO" gives at=2, erases 7 bytes and leaves "yy". An empty text consumes one byte.
            const size_t at = s.text.empty() ? (c.pending.empty() ? std::string::npos : 0) : c.pending.find(s.text);
            if (at == std::string::npos) {
                // Once the client has closed, no more input can arrive, so a missing match ends
                // the connection.
                if (c.peerClosed)
                    finish(c, false);
                return;
            }
            c.pending.erase(0, at + std::max<size_t>(s.text.size(), 1));
            ++c.step;
            break;
        }
        case Step::Kind::Send: {
            const auto now = Clock::now();
            if (c.segment > 0 && now < c.wakeAt)
                return;
            // After the last segment is queued, the step moves on at once. The flush at the top of
            // the loop sends the segment whole before the next step, and resetting segment lets
            // the next Send step start from 0.
            if (c.segment < s.segments.size()) {
                c.unsent = s.segments[c.segment];
                ++c.segment;
                c.wakeAt = now + s.delay;
            }
            if (c.segment >= s.segments.size()) {
                c.segment = 0;
                ++c.step;
            }
            break;
        }
        case Step::Kind::Pause: {
            const auto now = Clock::now();
            // The start time is taken on the first visit only; clearing the flag afterwards lets a
            // later Pause start fresh.
            if (!c.pauseStarted) {
                c.pauseStarted = true;
                c.wakeAt = now + s.delay;
            }
            if (now < c.wakeAt)
                return;
            c.pauseStarted = false;
            ++c.step;
            break;
        }
        case Step::Kind::Close:
            finish(c, false);
            return;
        case Step::Kind::Reset:
            finish(c, true);
            return;
        // Never moves on: the connection is held until the client closes it.
        case Step::Kind::Silent:
            if (c.peerClosed)
                finish(c, false);
            return;
        }
    }
    // Script played: wait for the client to close.
    if (!c.done && !flushUnsent(c))
        return;
    if (!c.done && c.peerClosed)
        finish(c, false);
}

void ScriptedPeer::run()
{
    for (;;) {
        // The poll set is rebuilt every round: slot 0 is the wake pipe, slot 1 the listener (Serve
        // only), then one slot per watched connection, and index maps each slot back to
        // connections_.
        std::vector<pollfd> fds;
        fds.push_back({wakePipe_[0], POLLIN, 0});
        if (mode_ == Mode::Serve)
            fds.push_back({listenFd_, POLLIN, 0});
        std::vector<size_t> index;
        // With no timed step waiting, -1 makes poll wait until a socket or the pipe is ready.
        int timeout = -1;
        const auto now = Clock::now();
        for (size_t i = 0; i < connections_.size(); ++i) {
            Connection& c = connections_[i];
            if (c.done)
                continue;
            // A client that has closed is not watched, but for a segment
            // still going out: only timed steps remain.
            const short events = static_cast<short>((c.peerClosed ? 0 : POLLIN) | (c.unsent.empty() ? 0 : POLLOUT));
            if (events != 0) {
                fds.push_back({c.fd, events, 0});
                index.push_back(i);
            }
            // A step waiting for its moment (the next segment, the end of a
            // pause) wakes the wait then. A moment already past still wakes
            // it, at once: a thread the machine gave the processor back late
            // finds it so, and would otherwise wait for the client.
            if (waitsForTime(c)) {
                const auto left = c.wakeAt > now ? std::chrono::ceil<std::chrono::milliseconds>(c.wakeAt - now).count() : 0;
                timeout = timeout == -1 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
            }
        }
        if (::poll(fds.data(), fds.size(), timeout) == -1 && errno != EINTR)
            return;
        // The pipe is never read, so once the byte is written every later poll would also return
        // here.
        if (fds[0].revents != 0)
            return;
        if (mode_ == Mode::Serve && (fds[1].revents & POLLIN) != 0)
            acceptAll();
        const size_t first = mode_ == Mode::Serve ? 2 : 1;
        for (size_t k = 0; k < index.size(); ++k) {
            Connection& c = connections_[index[k]];
            if (c.peerClosed || (fds[first + k].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[4096];
            // Reads at most 4096 bytes per round; poll is level-triggered, so any further data is
            // read in the next round.
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.pending.append(buffer, static_cast<size_t>(n));
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    received_[index[k]].append(buffer, static_cast<size_t>(n));
                }
                changed_.notify_all();
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                c.peerClosed = true;
            }
        }
        // Every connection advances each round, including those without events, so timed steps run
        // once poll times out.
        for (size_t i = 0; i < connections_.size(); ++i)
            if (!connections_[i].done)
                advance(connections_[i]);
        std::chrono::milliseconds late{0};
        {
            // Read under the lock, because comeBackLate() sets it from the test thread.
            std::lock_guard<std::mutex> guard(lock_);
            late = late_;
        }
        if (late.count() > 0)
            std::this_thread::sleep_for(late);
    }
}
