// Runs the checks of one monitor of a TCP kind, each under a one-shot
// time-out. Engine thread only, so no lock; owned by LETCPFactory.
//
// A repeating tick starts a check, which connects, talks and reads through an
// LEAsynchStream, then writes the result into the monitor, tells the window
// and lets the monitor fire its actions. The factory deletes a handler only
// between reactor dispatches; its timers and its stream go with it, so the
// reactor never calls a deleted handler.
//
// A protocol handler adds only its dialogue: start_dialogue (what it sends,
// or that it reads, once connected), reply_complete (when a reply is whole by
// the protocol's rules) and analyse_response (what each whole reply leads to:
// the next request, or setting success_ and calling probe_end).
#pragma once

#include "monitoring/LEAsynchStream.h"
#include "monitoring/LEEngineContext.h"
#include "monitoring/LEReactorTimer.h"
#include "monitoring/LETCPLoad.h"
#include "monitoring/LEStartPacer.h"

#include <ace/Event_Handler.h>
#include <ace/Time_Value.h>

#include <cstdint>
#include <string>

class LNMonitor;

class LETCPHandlerBase : public ACE_Event_Handler,
                         public LEAsynchStream::Handler,
                         public LETCPLoad::Waiter,
                         public LEStartPacer::Waiter
{
public:
    // Bytes asked of the stream per read.
    static constexpr std::size_t kReadChunk = 4096;
    // A reply that grows to this without being whole ends the check red
    // with kReplyTooLong: a peer must not make the engine hold an unbounded
    // buffer, and a cut reply must not be judged as if whole. A handler
    // that can judge a long reply as it streams drops what it has judged
    // (take_reply_part).
    static constexpr std::size_t kMaxReply = 1024 * 1024;
    static constexpr const char* kReplyTooLong = "Reply is too long.";
    // A service that took the connection and closed (or reset) it without
    // a byte: which of the two a client sees depends on the timing alone.
    static constexpr const char* kClosedWithoutAnswer =
        "Connected, but the service closed the connection without answering.";

    explicit LETCPHandlerBase(const LEEngineContext& context);
    // Cancels the timers and closes the connection; writes no result and
    // posts nothing.
    ~LETCPHandlerBase() override;
    LETCPHandlerBase(const LETCPHandlerBase&) = delete;
    LETCPHandlerBase& operator=(const LETCPHandlerBase&) = delete;

    // The monitor kind the handler checks (an LNMonitorKind; -1 for none).
    virtual int kind() const { return -1; }

    void set_monitor(LNMonitor* monitor) { monitor_ = monitor; }
    bool has_monitor(const LNMonitor* monitor) const { return monitor_ == monitor; }
    LNMonitor* monitor() const { return monitor_; }

    // The repeating tick that starts the checks: the first after `delay`,
    // then one interval after each tick (no repetition for an interval of
    // 0). When that first tick comes more than 10 ms late, the engine is busy
    // with a crowd of monitors started together, and the second tick comes
    // at a phase of the monitor's own, between half an interval and one and
    // a half intervals after the first, so the crowd spreads out and no
    // monitor is checked twice in a row at start. A first tick, and one that
    // comes overdue, takes its turn at the engine's pacer (LEStartPacer)
    // first. Returns -1 when the reactor refused the timer.
    int schedule_tick(const ACE_Time_Value& delay);
    // Returns -1 when the reactor reported a failure.
    int cancel_tick();
    bool tick_armed() const { return tick_.armed(); }

    bool check_running() const { return running_; }
    // Due, but waiting for one of the engine's connection slots, or for
    // its crowd's checks to its host to thin out.
    bool check_waiting() const { return waitingSlot_ || waitingHost_; }
    // Ends a running check without a result: the monitor was paused, and a
    // paused monitor shows no check. Nothing is written or posted.
    void abort_check();
    // The name resolver's answer for check `serial`; an answer for a check
    // that has ended is ignored.
    void handle_resolved(std::uint64_t serial, const std::string& address);

    // Reactor timers: the tick (act = the monitor), the time-out (act null)
    // and the wait after which a paced check whose peer says nothing gives
    // its host's place up.
    int handle_timeout(const ACE_Time_Value& now, const void* act) override;
    void timer_fired(const ACE_Time_Value& now, const void* act);

    // A connection slot is free for the check that waited for it.
    void slot_granted() override;
    // The check of a crowd may go to its host now.
    void host_granted() override;

    // Stream completions.
    void handle_connect(const LEAsynchStream::Result& result) override;
    void handle_read_stream(const LEAsynchStream::Result& result) override;
    void handle_write_stream(const LEAsynchStream::Result& result) override;

protected:
    // How a check that did not succeed ends: red when the service answered
    // wrongly (Red) or could not be reached (Unreachable), black when the
    // check itself could not run (Black).
    enum class FailLevel { Red = 0, Unreachable = 1, Black = 2 };

    // After the connection is open. The base sends "Test handshake\r\n"
    // when no_handshake_ is clear and otherwise does nothing.
    virtual void start_dialogue();
    // Whether reply() holds a whole reply. The base takes any byte as one.
    // The end of the stream also completes a reply that has begun.
    virtual bool reply_complete() const;
    // One whole reply is in reply(). The base does nothing.
    virtual void analyse_response();
    // More of a reply has arrived; a handler may judge it now and drop
    // what it no longer needs (drop_reply_front). The base does nothing.
    virtual void take_reply_part();
    // The last word on a check whose dialogue reached its good end; the
    // base answers whether the connection is still open.
    virtual bool finish_check();
    // The status text of a green result.
    virtual std::string success_text() const { return "Success."; }

    // Writes a request; the reply is read into an emptied buffer once the
    // write has completed. Returns 1 when issued, 0 on failure (which has
    // been handled).
    int send_request(const std::string& text);
    // Reads the next part of a reply; `reset` empties the buffer first.
    void start_read(bool reset);
    // Ends the check, whatever ended it, and writes its result. Does nothing
    // when no check runs.
    void probe_end();
    // Ends the check unsuccessfully with `text` as its error text.
    void probe_fail(const std::string& text, FailLevel level);
    // The error text of a check that finish_check() fails: why it is red.
    void set_error_text(const std::string& text) { errorText_ = text; }
    // Drops the connection and connects again within the same check, under
    // the same time-out: to `host` (dotted, or a name that the resolver
    // turns into one) and `port`. start_dialogue follows once connected.
    void reconnect(const std::string& host, int port);

    const std::string& reply() const { return reply_; }
    // Drops the first `count` bytes of the reply buffer.
    void drop_reply_front(std::size_t count);
    // The number of the check in progress, unique in the process, so that a
    // dialogue spread over several connections can tell its own check's
    // state from what an earlier check left behind.
    std::uint64_t check_serial() const { return serial_; }
    bool connected() const { return connected_; }
    bool peer_closed() const { return peerClosed_; }
    LEMessageSink* sink() const { return context_.sink; }

    LNMonitor* monitor_ = nullptr;
    bool success_ = false;       // the dialogue reached its good end
    bool no_handshake_ = true;   // false: send "Test handshake\r\n" on connecting

private:
    // A first tick later than this found the engine busy with a crowd.
    static constexpr int kCrowdedLatenessUsec = 10000;

    ACE_Time_Value next_tick_delay(int interval, bool crowded) const;
    // A due check: begins now when a connection slot is free, else waits.
    void start_check();
    void probe_begin();
    void give_back_slot();
    void start_connect(const std::string& address);
    void close_connection();
    // Tells the resolver that the check no longer waits for its answer.
    void drop_lookup();
    void update_state();
    // A failed read or write; `error` is its errno (0 unknown), named in the
    // maintain log.
    void fail_io(const char* text, int error = 0);
    // One maintain-log line naming a failed step's errno.
    void log_io_error(const char* step, int error);
    void end_check(const std::string& text, FailLevel level);
    ACE_Time_Value now() const;

    LEEngineContext context_;
    LEReactorTimer tick_;
    ACE_Time_Value tickDue_;        // when the armed tick was meant to fire
    bool tickFromRequest_ = false;  // armed by add, run or check now, not by a tick
    ACE_Time_Value pacedTurn_;      // armed by the pacer for then (zero: not): the check starts when it fires
    LEReactorTimer timeout_;
    ACE_Time_Value timeoutDue_;     // when the running check's time-out falls due
    bool stallRetry_ = false;       // the running check began again after a stall
    LEReactorTimer quiet_;          // while a paced check holds its host's place and its connect is pending
    LEAsynchStream::Ptr stream_;

    bool running_ = false;
    bool waitingSlot_ = false;          // in the load's line
    bool catchUp_ = false;              // the check about to start is one of a crowd (paced)
    bool waitingHost_ = false;          // in the pacer's line of hostKey_
    bool holdsHost_ = false;            // counted under way to hostKey_ by the pacer
    std::string hostKey_;               // the pacer's host of the check that entered
    bool holdsSlot_ = false;            // counted in flight by the load
    ACE_Time_Value checkDue_;           // when the check waiting or running was due
    std::uint64_t serial_ = 0;          // this check's number, unique in the process
    bool resolvingDevice_ = false;      // the lookup is the device's automatic resolution
    bool lookupPending_ = false;        // the resolver has a lookup of this check
    int port_ = 0;
    ACE_Time_Value begin_;
    ACE_Time_Value end_;
    bool connected_ = false;
    bool failureReported_ = false;
    bool peerClosed_ = false;
    std::string errorText_;
    FailLevel failureLevel_ = FailLevel::Red;
    std::string reply_;
    std::int64_t received_ = 0;
    bool replyComplete_ = false;
};
