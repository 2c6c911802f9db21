#include "monitoring/LEAsynchStream.h"

#include "monitoring/LEEnginePoller.h"

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One buffer for every read of the engine thread: a read's data is valid
// during its callback only, and callbacks do not nest.
std::vector<char>& readBuffer(std::size_t size)
{
    thread_local std::vector<char> buffer;
    if (buffer.size() < size)
        buffer.resize(size);
    return buffer;
}

} // namespace

void LEAsynchStream::Closer::operator()(LEAsynchStream* stream) const
{
    stream->close();
    stream->remove_reference();
}

LEAsynchStream::Ptr LEAsynchStream::make(ACE_Reactor* reactor, Handler* handler)
{
    return Ptr(new LEAsynchStream(reactor, handler));
}

LEAsynchStream::LEAsynchStream(ACE_Reactor* reactor, Handler* handler)
    : ACE_Event_Handler(reactor), handler_(handler)
{
    reference_counting_policy().value(ACE_Event_Handler::Reference_Counting_Policy::ENABLED);
}

LEAsynchStream::~LEAsynchStream()
{
    close();
}

int LEAsynchStream::connect(const ACE_INET_Addr& remote)
{
    if (closed_ || handle_ != ACE_INVALID_HANDLE) {
        errno = EINVAL;
        return -1;
    }
    handle_ = ::socket(remote.get_type(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // No SO_REUSEADDR: the socket is never bound before its connect, and
    // the port a connect picks for itself does not depend on it.
    if (handle_ == ACE_INVALID_HANDLE)
        return -1;

    connecting_ = true;
    const int rc = ::connect(handle_, static_cast<const sockaddr*>(remote.get_addr()), remote.get_size());
    if (rc == -1 && errno != EINPROGRESS && errno != EINTR) {
        // Refused or unreachable at once: still a completion, from the loop.
        connecting_ = false;
        fail_later(connectError_, errno);
        return 0;
    }
    update_interest();
    if (!registered_) {
        // The reactor cannot watch this socket (more sockets than it holds).
        const int error = errno;
        connecting_ = false;
        ::close(handle_);
        handle_ = ACE_INVALID_HANDLE;
        errno = error;
        return -1;
    }
    return 0;
}

int LEAsynchStream::read(std::size_t maxBytes)
{
    if (closed_ || handle_ == ACE_INVALID_HANDLE || reading_ || maxBytes == 0) {
        errno = EINVAL;
        return -1;
    }
    if (brokenError_ != 0) {
        fail_later(readError_, brokenError_);
        return 0;
    }
    reading_ = true;
    readMax_ = maxBytes;
    update_interest();
    return 0;
}

int LEAsynchStream::write(std::string data)
{
    if (closed_ || handle_ == ACE_INVALID_HANDLE || writing_ || connecting_) {
        errno = EINVAL;
        return -1;
    }
    if (brokenError_ != 0) {
        fail_later(writeError_, brokenError_);
        return 0;
    }
    out_ = std::move(data);
    sent_ = 0;
    writing_ = true;
    update_interest();
    return 0;
}

void LEAsynchStream::close()
{
    if (closed_)
        return;
    closed_ = true;
    handler_ = nullptr;
    connecting_ = reading_ = writing_ = false;
    deferTimer_.cancel();
    if (registered_) {
        // The engine's own reactor needs no word to epoll for a socket that
        // is closed next.
        auto* poller = dynamic_cast<LEEnginePoller*>(reactor()->implementation());
        if (poller == nullptr || handle_ == ACE_INVALID_HANDLE || poller->remove_closing(this) == -1)
            reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        registered_ = false;
        mask_ = 0;
    }
    if (handle_ != ACE_INVALID_HANDLE) {
        ::close(handle_);
        handle_ = ACE_INVALID_HANDLE;
    }
}

void LEAsynchStream::update_interest()
{
    // Inside a callback the owner may issue the next operation at once; the
    // registration is settled once when the callback returns.
    if (closed_ || in_callback_ > 0)
        return;
    ACE_Reactor_Mask wanted = 0;
    if (connecting_ || writing_)
        wanted |= ACE_Event_Handler::WRITE_MASK;
    if (reading_)
        wanted |= ACE_Event_Handler::READ_MASK;
    if (wanted == mask_ && registered_ == (wanted != 0))
        return;

    // The stream is registered exactly while an operation waits, and never
    // with an empty mask: the poller drops a socket whose mask becomes
    // empty, and a later removal of such a socket would fail and leave it
    // bound to this handler in the reactor.
    int rc = 0;
    if (wanted == 0) {
        rc = reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        registered_ = false;
    } else if (!registered_) {
        rc = reactor()->register_handler(this, wanted);
        registered_ = rc != -1;
    } else {
        rc = reactor()->mask_ops(this, wanted, ACE_Reactor::SET_MASK);
    }
    if (rc == -1 && wanted != 0) {
        const int error = errno != 0 ? errno : EBADF;
        if (connecting_ && registered_) {
            connecting_ = false;
            fail_later(connectError_, error);
        }
        if (reading_) {
            reading_ = false;
            fail_later(readError_, error);
        }
        if (writing_) {
            writing_ = false;
            fail_later(writeError_, error);
        }
        return;
    }
    mask_ = registered_ ? wanted : 0;
}

void LEAsynchStream::fail_later(int& slot, int error)
{
    slot = error != 0 ? error : EIO;
    if (!deferTimer_.armed())
        deferTimer_.schedule(reactor(), this, nullptr, ACE_Time_Value::zero);
}

void LEAsynchStream::deliver(Callback callback, const Result& result)
{
    if (closed_ || handler_ == nullptr)
        return;
    ++in_callback_;
    (handler_->*callback)(result);
    --in_callback_;
}

int LEAsynchStream::handle_output(ACE_HANDLE)
{
    if (closed_)
        return 0;
    if (connecting_) {
        // Connected: one call says so. Only when it says not (yet) does the
        // socket's error tell a failed connect from an event that was meant
        // for an earlier socket under the same number.
        int error = 0;
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof peer;
        if (::getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &peerLen) == -1) {
            socklen_t len = sizeof error;
            if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &len) == -1)
                error = errno;
            if (error == 0)
                return 0;  // not connected yet: wait for the real event
        }
        connecting_ = false;
        Result r;
        r.success = error == 0;
        r.error = error;
        r.handle = handle_;
        deliver(&Handler::handle_connect, r);
        // A request issued on connecting goes out at once: the socket has
        // just become writable, and waiting for the loop to say so again
        // would cost a pass and a change of registration.
        if (!writing_ || closed_) {
            update_interest();
            return 0;
        }
    }
    if (writing_) {
        int error = 0;
        while (sent_ < out_.size()) {
            // MSG_NOSIGNAL: a peer that has gone must give EPIPE, not a
            // signal that ends the process.
            const ssize_t n = ::send(handle_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent_ += static_cast<std::size_t>(n);
                continue;
            }
            if (n == -1 && errno == EINTR)
                continue;
            if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return 0;  // the rest when the socket drains
            error = n == -1 ? errno : EIO;
            break;
        }
        writing_ = false;
        Result r;
        r.success = error == 0;
        r.error = error;
        r.handle = handle_;
        r.bytes = sent_;
        out_.clear();
        deliver(&Handler::handle_write_stream, r);
        update_interest();
    }
    return 0;
}

int LEAsynchStream::handle_input(ACE_HANDLE)
{
    if (closed_ || !reading_)
        return 0;
    std::vector<char>& buffer = readBuffer(readMax_);
    ssize_t n;
    do {
        n = ::recv(handle_, buffer.data(), readMax_, MSG_DONTWAIT);
    } while (n == -1 && errno == EINTR);
    if (n == -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    reading_ = false;
    Result r;
    r.handle = handle_;
    if (n >= 0) {
        r.success = true;
        r.data = buffer.data();
        r.bytes = static_cast<std::size_t>(n);
    } else {
        r.error = errno;
    }
    deliver(&Handler::handle_read_stream, r);
    update_interest();
    return 0;
}

void LEAsynchStream::dispatch_ready()
{
    // A callback may drop the owner's reference; this one keeps the stream
    // until the loop here is done with it.
    add_reference();
    for (int round = 0; round < 64; ++round) {
        if (closed_ || handle_ == ACE_INVALID_HANDLE || !(connecting_ || writing_ || reading_))
            break;
        pollfd p{};
        p.fd = handle_;
        p.events = static_cast<short>((connecting_ || writing_ ? POLLOUT : 0) | (reading_ ? POLLIN : 0));
        if (::poll(&p, 1, 0) != 1)
            break;
        const bool failed = (p.revents & (POLLERR | POLLHUP)) != 0;
        if ((connecting_ || writing_) && ((p.revents & POLLOUT) != 0 || failed))
            handle_output(handle_);
        else if (reading_ && ((p.revents & POLLIN) != 0 || failed))
            handle_input(handle_);
        else
            break;
    }
    remove_reference();
}

int LEAsynchStream::handle_timeout(const ACE_Time_Value&, const void*)
{
    deferTimer_.fired();
    if (connectError_ != 0) {
        Result r;
        r.error = connectError_;
        connectError_ = 0;
        deliver(&Handler::handle_connect, r);
    }
    if (writeError_ != 0) {
        Result r;
        r.error = writeError_;
        writeError_ = 0;
        deliver(&Handler::handle_write_stream, r);
    }
    if (readError_ != 0) {
        Result r;
        r.error = readError_;
        readError_ = 0;
        deliver(&Handler::handle_read_stream, r);
    }
    update_interest();
    return 0;
}

int LEAsynchStream::handle_close(ACE_HANDLE, ACE_Reactor_Mask)
{
    // Only the reactor calls this (our own removals pass DONT_CALL): the
    // socket hung up or failed while the poller reported nothing to read or
    // write. The reactor has let go of it; what waits learns of it later.
    if (closed_ || !registered_)
        return 0;
    registered_ = false;
    mask_ = 0;
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &len) == -1 || error == 0)
        error = ECONNRESET;
    brokenError_ = error;
    if (connecting_) {
        connecting_ = false;
        fail_later(connectError_, error);
    }
    if (writing_) {
        writing_ = false;
        fail_later(writeError_, error);
    }
    if (reading_) {
        reading_ = false;
        fail_later(readError_, error);
    }
    return 0;
}
