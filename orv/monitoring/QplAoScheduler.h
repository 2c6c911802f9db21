// Owns the engine thread and its loop. Made and deleted on the GUI thread,
// enqueue() on any thread, everything else on the engine thread; owned by
// QplAoProxy.
//
// The thread builds one reactor over epoll whose timers run on a monotonic
// clock, the name resolver and the creator, then loops: take every request
// queued so far, in queue order (a scheduler-stop request ends the loop),
// then dispatch reactor events with a wait of at most 10 ms, which a new
// request cuts short.
// Lock: stateLock_ guards closed_ and reactor_; producers hold it while they
// queue, so nothing is queued after the thread has drained the queue for the
// last time. The activation queue's own lock is taken inside it.
#pragma once

#include <ace/Activation_Queue.h>
#include <ace/Task.h>
#include <ace/Time_Value.h>

#include <atomic>
#include <memory>
#include <mutex>

class ACE_Reactor;
class LECreator;
class QplAoRequest;
struct LEMessage;
class LEMessageSink;

class QplAoScheduler : public ACE_Task<ACE_MT_SYNCH>
{
public:
    // The clock of every engine timer; tests pass one they can move.
    using Clock = ACE_Time_Value (*)();

    // Starts the engine thread (joinable, counted by ACE's thread manager)
    // before it returns. `sink` and `icmpModule` may be null.
    QplAoScheduler(LEMessageSink* sink, void* icmpModule, Clock clock = nullptr);
    // Queues a scheduler-stop request (the loop ends at the first one) and
    // waits for the engine thread to end; requests still queued are dropped,
    // and a remove among them has its future set.
    ~QplAoScheduler() override;
    QplAoScheduler(const QplAoScheduler&) = delete;
    QplAoScheduler& operator=(const QplAoScheduler&) = delete;

    // Takes ownership of the request. Never blocks the caller: the queue
    // has no practical bound. Once the engine thread has ended the request
    // is dropped at once (a remove has its future set) and -1 returned.
    int enqueue(QplAoRequest* request);

    void post_message(const LEMessage& message);

    // CLOCK_MONOTONIC.
    static ACE_Time_Value monotonic_now();

    int svc() override;

private:
    // Engine thread: carries out one request and deletes it.
    void execute(QplAoRequest* request, LECreator& creator, bool& stop);
    // Any thread: a request that will never be carried out.
    static void discard(QplAoRequest* request);
    void drain();

    LEMessageSink* const sink_;
    void* const icmpModule_;
    const Clock clock_;
    ACE_Activation_Queue activationQueue_;
    bool running_ = false;  // engine thread only

    std::mutex stateLock_;
    bool closed_ = false;              // guarded by stateLock_
    ACE_Reactor* reactor_ = nullptr;   // guarded by stateLock_
    std::atomic<bool> wakePending_{false};
};
