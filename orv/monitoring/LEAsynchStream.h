// One non-blocking TCP connection on the engine's reactor whose connect, read
// and write complete as callbacks, like a proactor's asynchronous streams.
// Engine thread only; owned by one TCP handler through Ptr.
//
// An operation is issued, and exactly one completion arrives later from the
// event loop, never from inside the call that issued it. The stream is
// reference-counted: the reactor keeps it alive while it may still call it,
// which makes closing it from inside its own callback safe.
#pragma once

#include "monitoring/LEReactorTimer.h"

#include <ace/Event_Handler.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ACE_INET_Addr;

class LEAsynchStream : public ACE_Event_Handler
{
public:
    struct Result
    {
        bool success = false;
        int error = 0;                          // errno of a failure
        ACE_HANDLE handle = ACE_INVALID_HANDLE; // connect: the socket
        const char* data = nullptr;             // read: valid during the callback only
        std::size_t bytes = 0;                  // read: 0 = the peer closed; write: bytes sent
    };

    // The receiver of the completions.
    class Handler
    {
    public:
        virtual void handle_connect(const Result& result) = 0;
        virtual void handle_read_stream(const Result& result) = 0;
        virtual void handle_write_stream(const Result& result) = 0;

    protected:
        ~Handler() = default;
    };

    // Closes the stream and drops the owner's reference.
    struct Closer
    {
        void operator()(LEAsynchStream* stream) const;
    };
    using Ptr = std::unique_ptr<LEAsynchStream, Closer>;

    static Ptr make(ACE_Reactor* reactor, Handler* handler);

    // Each returns 0 when the operation was issued (its completion follows,
    // success or failure) and -1 when it could not be issued (errno set).
    int connect(const ACE_INET_Addr& remote);
    // At most `maxBytes` of what has arrived.
    int read(std::size_t maxBytes);
    // All of `data`; the stream keeps its own copy until the completion.
    int write(std::string data);

    // Deregisters and closes the socket; no completion arrives after this.
    void close();

    // From the event loop only (a timer's callback): handles at once what
    // the socket has ready for the operation waiting, as the loop would have
    // when it came to the socket, until nothing more is ready.
    void dispatch_ready();

    ACE_HANDLE get_handle() const override { return handle_; }
    int handle_input(ACE_HANDLE) override;
    int handle_output(ACE_HANDLE) override;
    int handle_timeout(const ACE_Time_Value& now, const void* act) override;
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override;

private:
    LEAsynchStream(ACE_Reactor* reactor, Handler* handler);
    ~LEAsynchStream() override;

    using Callback = void (Handler::*)(const Result&);
    void deliver(Callback callback, const Result& result);
    // Matches the reactor registration to the operations outstanding.
    void update_interest();
    // A failure found while issuing is delivered from the event loop.
    void fail_later(int& slot, int error);

    Handler* handler_;
    ACE_HANDLE handle_ = ACE_INVALID_HANDLE;
    bool closed_ = false;
    bool registered_ = false;
    ACE_Reactor_Mask mask_ = 0;
    int in_callback_ = 0;

    bool connecting_ = false;
    bool reading_ = false;
    bool writing_ = false;
    std::size_t readMax_ = 0;
    std::string out_;
    std::size_t sent_ = 0;

    // Failures waiting for the deferral timer, per operation (errno, 0 none).
    int connectError_ = 0;
    int readError_ = 0;
    int writeError_ = 0;
    // Set when the reactor dropped the socket (hang-up or error with no
    // operation to report it to): later operations fail with it.
    int brokenError_ = 0;
    LEReactorTimer deferTimer_;
};
