#include "monitoring/LETCPHandlerBase.h"

#include "monitoring/LEResultNotice.h"
#include "monitoring/LEStartPacer.h"
#include "monitoring/LEStatusText.h"

#include "common/LCUtils.h"

#include "model/LEMessageSink.h"
#include "monitoring/LEParamRules.h"
#include "monitoring/LEResolver.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "platform/SystemTime.h"

#include <ace/Log_Msg.h>
#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Timer_Queue.h>

#include <algorithm>
#include <cmath>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <map>
#include <optional>
#include <string>

namespace {

// Why a connection could not be made, after the text a refused connection
// has always had (logs and filters look for it at the start): a refusal,
// a network or host the routes cannot reach, the system's own time-out.
// An error of no cause known keeps the bare text.
std::string connectFailure(int error)
{
    const std::string text = "Can not connect to port";
    switch (error) {
    case 0: return text;
    case ECONNREFUSED: return text + " (connection refused).";
    case ENETUNREACH: return text + " (network unreachable).";
    case EHOSTUNREACH: return text + " (host unreachable).";
    case ETIMEDOUT: return text + " (timed out).";
    default: break;
    }
    std::string cause = systemErrorText(error);
    if (!cause.empty())
        cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return text + " (" + cause + ").";
}

const char kHandshake[] = "Test handshake\r\n";

std::uint64_t nextSerial()
{
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

// The act of the timer after which a paced check whose peer has said
// nothing gives its host's place up.
const char kQuietTag = 0;

} // namespace

LETCPHandlerBase::LETCPHandlerBase(const LEEngineContext& context)
    : ACE_Event_Handler(context.reactor), context_(context)
{
}

LETCPHandlerBase::~LETCPHandlerBase()
{
    drop_lookup();
    // Stream first: it may hold the reactor's attention for the socket.
    stream_.reset();
    timeout_.cancel();
    tick_.cancel();
    if (waitingSlot_)
        context_.load->cancel(this);
    if (waitingHost_)
        context_.pacer->cancel(hostKey_, this);
    give_back_slot();
}

int LETCPHandlerBase::schedule_tick(const ACE_Time_Value& delay)
{
    tickDue_ = now() + delay;
    tickFromRequest_ = true;
    pacedTurn_ = ACE_Time_Value::zero;
    return tick_.schedule(context_.reactor, this, monitor_, delay) == -1 ? -1 : 0;
}

ACE_Time_Value LETCPHandlerBase::next_tick_delay(int interval, bool crowded) const
{
    if (!crowded)
        return ACE_Time_Value(interval);
    // A phase of this monitor's own within the interval: the fractional
    // parts of multiples of the golden ratio spread any run of ids evenly.
    // The phase counts from half an interval on, not from now: from now, a
    // monitor whose phase lies near 0 was checked again a few milliseconds
    // after its first check, and that second check, with the same colour,
    // stood in for the first one's result in the window.
    const double phase = std::fmod(static_cast<double>(monitor_->id()) * 0.6180339887498949, 1.0);
    ACE_Time_Value delay;
    delay.set((0.5 + phase) * interval);
    return delay;
}

int LETCPHandlerBase::cancel_tick()
{
    return tick_.cancel();
}

ACE_Time_Value LETCPHandlerBase::now() const
{
    // The timer queue's clock: monotonic, and the one tests set.
    return context_.reactor->timer_queue()->gettimeofday();
}

int LETCPHandlerBase::handle_timeout(const ACE_Time_Value& now, const void* act)
{
    timer_fired(now, act);
    return 0;
}

void LETCPHandlerBase::timer_fired(const ACE_Time_Value&, const void* act)
{
    if (act == &kQuietTag) {
        quiet_.fired();
        // The host has not yet taken the connection: the check goes on
        // under its own time-out, but its place goes to the crowd's next
        // check, so a host that never answers a connect does not hold the
        // crowd for a time-out. A connection the host took keeps its place
        // until the check ends, answer or not: a server slow to its first
        // byte would otherwise meet more of the crowd than it has room for.
        if (holdsHost_ && running_ && !connected_) {
            holdsHost_ = false;
            context_.pacer->leave(hostKey_);
        }
        return;
    }
    if (act != nullptr) {
        tick_.fired();
        // A first tick, or one the engine comes to late, may be one of a
        // crowd: it waits for its turn at the pacer and comes back then.
        // An overdue check still counts its lateness from when it was due;
        // a first one is due at its turn, since the wait is the engine's
        // own choice.
        bool crowd = false;
        if (pacedTurn_ == ACE_Time_Value::zero && context_.pacer != nullptr &&
            (tickFromRequest_ || LEStartPacer::overdue(tickDue_, now()))) {
            crowd = true;
            const ACE_Time_Value wait = context_.pacer->wait(LEStartPacer::destination(*monitor_), now());
            if (wait > ACE_Time_Value::zero) {
                pacedTurn_ = now() + wait;
                if (tick_.schedule(context_.reactor, this, monitor_, wait) != -1)
                    return;
                post_monitor_message(context_, LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", *monitor_, monitor_->id());
            }
        }
        const ACE_Time_Value turn = pacedTurn_;
        pacedTurn_ = ACE_Time_Value::zero;
        // The next tick comes one interval after this one. Monitors started
        // together (a project handed over, many resumed at once) would then
        // check in one burst every interval for ever, and any stall of the
        // engine thread would make the whole burst late; so a first tick
        // that found the engine busy with such a crowd takes its next one at
        // a phase of the monitor's own within the interval. So does an
        // overdue tick, paced or not: the ticks a stall piled up all fired
        // in the same moment, and one interval on they would come back as
        // one burst of ordinary ticks, which nothing holds back.
        const ACE_Time_Value due = tickFromRequest_ && turn != ACE_Time_Value::zero ? turn : tickDue_;
        const bool overdue = !tickFromRequest_ && (crowd || turn != ACE_Time_Value::zero);
        const bool crowded =
            overdue || (tickFromRequest_ && now() - tickDue_ > ACE_Time_Value(0, kCrowdedLatenessUsec));
        tickFromRequest_ = false;
        const int interval = monitor_->interval();
        if (interval > 0) {
            const ACE_Time_Value delay = next_tick_delay(interval, crowded);
            tickDue_ = now() + delay;
            if (tick_.schedule(context_.reactor, this, monitor_, delay) == -1)
                post_monitor_message(context_, LEMessageSink::WM_ENGINE_ERROR, "schedule_timer Error", *monitor_, monitor_->id());
        }
        if (running_ || waitingSlot_ || waitingHost_)
            return;  // checks of one monitor never overlap
        checkDue_ = due;
        catchUp_ = crowd || turn != ACE_Time_Value::zero;
        start_check();
        return;
    }
    timeout_.fired();
    monitor_->setTimeoutTimerId(-1);
    if (!running_)
        return;
    // A reply that has arrived is no time-out, however late the engine
    // comes to it: what the socket holds is handled first.
    if (stream_)
        stream_->dispatch_ready();
    if (!running_)
        return;
    // The same text for any step of the dialogue that was still waiting;
    // but a service that took the connection is there, and says nothing.
    success_ = false;
    if (connected_)
        end_check("Connected, but no answer within " + std::to_string(monitor_->timeout()) + " s.",
                  FailLevel::Unreachable);
    else
        end_check("Connect timed out.", FailLevel::Unreachable);
}

void LETCPHandlerBase::start_check()
{
    // A check of a crowd waits while its host has enough of the crowd's
    // checks under way; its time-out counts from its own start.
    if (catchUp_ && context_.pacer != nullptr && !holdsHost_) {
        catchUp_ = false;
        hostKey_ = LEStartPacer::destination(*monitor_);
        if (!context_.pacer->enter(hostKey_, this)) {
            waitingHost_ = true;
            if (context_.load != nullptr)
                context_.load->note_held(context_.pacer->waiting_total());
            return;
        }
        holdsHost_ = true;
    }
    catchUp_ = false;
    if (context_.load != nullptr) {
        if (!context_.load->acquire(this)) {
            // Past the engine's peak: the check starts late instead of
            // failing, and its time-out counts from its own start.
            waitingSlot_ = true;
            return;
        }
        holdsSlot_ = true;
    }
    probe_begin();
}

void LETCPHandlerBase::slot_granted()
{
    waitingSlot_ = false;
    holdsSlot_ = true;
    probe_begin();
}

void LETCPHandlerBase::host_granted()
{
    waitingHost_ = false;
    holdsHost_ = true;
    start_check();
}

void LETCPHandlerBase::give_back_slot()
{
    quiet_.cancel();
    if (holdsHost_) {
        holdsHost_ = false;
        context_.pacer->leave(hostKey_);
    }
    if (!holdsSlot_)
        return;
    holdsSlot_ = false;
    context_.load->release();
}

void LETCPHandlerBase::probe_begin()
{
    // A check begun again after a stall was counted when it first began.
    if (context_.load != nullptr && !stallRetry_)
        context_.load->note_start(now() - checkDue_, monitor_->id());
    serial_ = nextSerial();
    running_ = true;
    begin_ = now();
    if (holdsHost_)
        quiet_.schedule(context_.reactor, this, &kQuietTag, ACE_Time_Value(0, LEStartPacer::kQuietPeerUsec));
    connected_ = failureReported_ = success_ = peerClosed_ = false;
    resolvingDevice_ = false;
    errorText_.clear();
    failureLevel_ = FailLevel::Red;
    reply_.clear();
    received_ = 0;
    replyComplete_ = false;

    const int seconds = std::max(0, monitor_->timeout());
    timeoutDue_ = begin_ + ACE_Time_Value(seconds);
    if (timeout_.schedule(context_.reactor, this, nullptr, ACE_Time_Value(seconds)) == -1) {
        ACE_DEBUG((LM_INFO, ACE_TEXT("%T  HNDL::probe_begin monitor %C [schedule_timer Timeout Error]\n"), monitor_->loggedName().c_str()));
        monitor_->setTimeoutTimerId(-1);
        monitor_->changeResult([](LNMonitor::Result& r) {
            r.errorText = "Schedule timed out.";
            r.failureLevel = 2;
        });
        running_ = false;
        give_back_slot();
        return;
    }
    monitor_->setTimeoutTimerId(static_cast<int>(timeout_.id()));
    monitor_->changeResult([](LNMonitor::Result& r) {
        r.runState = RunChecking;
        r.statusText = "Checking";
        r.errorText.clear();
        r.failureLevel = 0;
    });
    post_monitor_message(context_, LEMessageSink::WM_MONITOR_REFRESH, "HNDL: probe_begin..", *monitor_, monitor_->id());

    if (stream_) {
        ACE_DEBUG((LM_INFO, ACE_TEXT("%T  We caught gotcha[1] connector for monitor %C\n"), monitor_->loggedName().c_str()));
        stream_.reset();
    }

    // Settings the check cannot use end it before it connects anywhere:
    // an HTTP URL's bad port would otherwise send it to the service port.
    if (const std::optional<std::string> timing = monitor_->timingFault()) {
        end_check(timing->c_str(), FailLevel::Black);
        return;
    }
    {
        const std::map<std::string, std::string> params = monitor_->params();
        const auto fault = LEParamRules::fault(kind(), [&params](const std::string& key) {
            const auto it = params.find(key);
            return it == params.end() ? std::string() : it->second;
        });
        if (fault) {
            end_check(fault->text.c_str(), FailLevel::Black);
            return;
        }
    }
    port_ = monitor_->servicePort();
    // Only numeric addresses are taken here; a host name goes to the
    // resolver's thread and comes back as a request.
    LNDevice* device = monitor_->device();
    if (device != nullptr && device->autoResolve()) {
        const std::string host = device->hostName();
        const std::string numeric = LEResolver::numericAddress(host);
        if (host.empty() || numeric == "0.0.0.0") {
            end_check("Can not resolve IP address.", FailLevel::Black);
            return;
        }
        if (!numeric.empty()) {
            device->setIpAddress(numeric);
            start_connect(numeric);
            return;
        }
        resolvingDevice_ = true;
    } else {
        const std::string numeric = LEResolver::numericAddress(monitor_->ipAddress());
        if (!numeric.empty() || monitor_->ipAddress().empty()) {
            start_connect(numeric);
            return;
        }
    }
    if (context_.resolver == nullptr) {
        handle_resolved(serial_, std::string());
        return;
    }
    lookupPending_ = true;
    context_.resolver->submit(monitor_, serial_, resolvingDevice_ ? device->hostName() : monitor_->ipAddress());
}

void LETCPHandlerBase::handle_resolved(std::uint64_t serial, const std::string& address)
{
    if (!running_ || serial != serial_)
        return;
    lookupPending_ = false;
    // Only names come here: one that does not resolve, the device's host
    // name or a name in its address field, means the check could not run.
    if (address.empty()) {
        end_check("Can not resolve IP address.", FailLevel::Black);
        return;
    }
    if (resolvingDevice_) {
        if (LNDevice* device = monitor_->device())
            device->setIpAddress(address);
    }
    start_connect(address);
}

void LETCPHandlerBase::start_connect(const std::string& address)
{
    in_addr ip{};
    if (address.empty() || ::inet_pton(AF_INET, address.c_str(), &ip) != 1 || ip.s_addr == INADDR_ANY) {
        // No address (none given, or a name that did not resolve): a connect
        // to 0.0.0.0 would reach this computer instead of failing.
        end_check("Can not connect to port (no address to connect to).", FailLevel::Unreachable);
        return;
    }
    const ACE_INET_Addr remote(static_cast<u_short>(port_), ntohl(ip.s_addr));
    stream_ = LEAsynchStream::make(context_.reactor, this);
    if (stream_->connect(remote) == -1) {
        const int error = errno;
        const bool noDescriptor = error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
        // Before anything else: the process has none left until then.
        if (noDescriptor && context_.load != nullptr)
            context_.load->give_back_reserve();
        // Closed before it goes: a failure it queued for later must never
        // reach this handler, which may wait in line or be gone by then.
        stream_->close();
        stream_.reset();
        if (holdsSlot_ && noDescriptor) {
            // Out of descriptors: the check gives its slot back and starts
            // again, first in line, once a check in flight has freed one.
            running_ = false;
            timeout_.cancel();
            monitor_->setTimeoutTimerId(-1);
            holdsSlot_ = false;
            waitingSlot_ = true;
            context_.load->starved(this);
            return;
        }
        // No route there: the network's answer, said at once.
        if (error == ENETUNREACH || error == EHOSTUNREACH) {
            log_io_error("connect", error);
            end_check(connectFailure(error), FailLevel::Unreachable);
            return;
        }
        errno = error;
        ACE_ERROR((LM_ERROR, ACE_TEXT("%p\n"), ACE_TEXT("LEAsynchStream::connect")));
        // Said at once: waiting for the time-out would only hide the cause.
        end_check("Can not start connect.", FailLevel::Black);
    }
}

void LETCPHandlerBase::handle_connect(const LEAsynchStream::Result& result)
{
    if (!running_)
        return;
    if (!result.success) {
        log_io_error("connect", result.error);
        connected_ = failureReported_ = success_ = false;
        // A refusal answers the first packet; a reset can only come once the
        // peer took the connection, even when it lands before we see it open.
        if (result.error == ECONNRESET)
            end_check(kClosedWithoutAnswer, FailLevel::Unreachable);
        else
            end_check(connectFailure(result.error), FailLevel::Unreachable);
        return;
    }
    connected_ = true;
    // Taken: a paced check keeps its host's place to its end.
    quiet_.cancel();
    failureReported_ = false;
    success_ = false;
    start_dialogue();
}

void LETCPHandlerBase::start_dialogue()
{
    if (!no_handshake_)
        send_request(kHandshake);
}

bool LETCPHandlerBase::reply_complete() const
{
    return !reply_.empty();
}

void LETCPHandlerBase::analyse_response() {}

void LETCPHandlerBase::take_reply_part() {}

void LETCPHandlerBase::drop_reply_front(std::size_t count)
{
    reply_.erase(0, std::min(count, reply_.size()));
}

bool LETCPHandlerBase::finish_check()
{
    return connected_;
}

int LETCPHandlerBase::send_request(const std::string& text)
{
    if (!stream_) {
        ACE_DEBUG((LM_INFO, ACE_TEXT("%T  We caught gotcha writer for monitor %C\n"), monitor_->loggedName().c_str()));
        fail_io("Error");
        return 0;
    }
    if (stream_->write(text) == -1) {
        fail_io("Can not send request", errno);
        return 0;
    }
    return 1;
}

void LETCPHandlerBase::handle_write_stream(const LEAsynchStream::Result& result)
{
    if (!running_)
        return;
    if (!result.success) {
        fail_io("Can not write into the stream", result.error);
        return;
    }
    start_read(true);
}

void LETCPHandlerBase::start_read(bool reset)
{
    if (reset) {
        reply_.clear();
        received_ = 0;
        replyComplete_ = false;
    }
    if (!stream_) {
        ACE_DEBUG((LM_INFO, ACE_TEXT("%T  We caught gotcha reader for monitor %C\n"), monitor_->loggedName().c_str()));
        fail_io("Error");
        return;
    }
    if (stream_->read(kReadChunk) == -1)
        fail_io("Can not receive response", errno);
}

void LETCPHandlerBase::handle_read_stream(const LEAsynchStream::Result& result)
{
    if (!running_)
        return;
    if (!result.success) {
        fail_io("Can not read from the stream", result.error);
        return;
    }
    if (result.bytes > 0) {
        // The peer answers: a paced check keeps its host's place to the end.
        quiet_.cancel();
        reply_.append(result.data, result.bytes);
        received_ += static_cast<std::int64_t>(result.bytes);
        take_reply_part();
        if (!running_)
            return;
        replyComplete_ = reply_complete();
        if (!replyComplete_ && reply_.size() >= kMaxReply) {
            probe_fail(kReplyTooLong, FailLevel::Unreachable);
            return;
        }
    } else {
        peerClosed_ = true;
        if (received_ == 0) {
            // Accepted and closed without a word: the service is not there.
            reply_.clear();
            replyComplete_ = true;
            connected_ = false;
            failureReported_ = true;
            success_ = false;
            end_check(kClosedWithoutAnswer, FailLevel::Unreachable);
            return;
        }
        replyComplete_ = true;
    }
    if (replyComplete_)
        analyse_response();
    else
        start_read(false);
}

void LETCPHandlerBase::log_io_error(const char* step, int error)
{
    // The result's text stays the fixed one the window shows; the cause is
    // a detail for whoever asked the maintain log for them: one line per
    // failed check would fill it with a thousand monitors down.
    if (error != 0)
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("%T  HNDL monitor %C [%C: %C (errno %d)]\n"), monitor_->loggedName().c_str(), step,
                   systemErrorText(error).c_str(), error));
}

void LETCPHandlerBase::fail_io(const char* text, int error)
{
    log_io_error(text, error);
    success_ = false;
    if (!failureReported_) {
        // A connection that was taken and then failed is no refusal: the
        // result says it connected, and why the connection ended.
        const bool wasConnected = connected_;
        connected_ = false;
        failureReported_ = true;
        if (!wasConnected)
            end_check(connectFailure(error), FailLevel::Unreachable);
        else if (error == ECONNRESET)
            end_check(kClosedWithoutAnswer, FailLevel::Unreachable);  // a reset is its way of closing
        else
            end_check("Connected, but the connection failed.", FailLevel::Unreachable);
        return;
    }
    errorText_ = text;
    if (failureLevel_ != FailLevel::Red) {
        failureLevel_ = FailLevel::Black;
        return;
    }
    failureLevel_ = FailLevel::Black;
    probe_end();
}

void LETCPHandlerBase::end_check(const std::string& text, FailLevel level)
{
    errorText_ = text;
    failureLevel_ = level;
    probe_end();
}

void LETCPHandlerBase::probe_fail(const std::string& text, FailLevel level)
{
    success_ = false;
    errorText_ = text;
    failureLevel_ = level;
    probe_end();
}

void LETCPHandlerBase::reconnect(const std::string& host, int port)
{
    if (!running_)
        return;
    stream_.reset();
    connected_ = failureReported_ = success_ = peerClosed_ = false;
    reply_.clear();
    received_ = 0;
    replyComplete_ = false;
    resolvingDevice_ = false;
    port_ = port;
    const std::string numeric = LEResolver::numericAddress(host);
    if (!numeric.empty() || host.empty()) {
        start_connect(numeric);
        return;
    }
    if (context_.resolver == nullptr) {
        handle_resolved(serial_, std::string());
        return;
    }
    lookupPending_ = true;
    context_.resolver->submit(monitor_, serial_, host);
}

void LETCPHandlerBase::probe_end()
{
    if (!running_)
        return;  // a late completion after the check had already ended
    // A check the engine comes back to only after its time-out had passed
    // stood still with the engine (a stopped process, a suspended
    // computer): its time-out, or a peer that gave up on it meanwhile,
    // says nothing of the service. It begins again once, with its whole
    // time-out from now, instead of ending red.
    if ((!connected_ || !success_) && !stallRetry_ &&
        now() - timeoutDue_ > ACE_Time_Value(0, LEStartPacer::kStallUsec)) {
        stallRetry_ = true;
        running_ = false;
        drop_lookup();
        timeout_.cancel();
        monitor_->setTimeoutTimerId(-1);
        close_connection();
        probe_begin();
        return;
    }
    stallRetry_ = false;
    running_ = false;
    drop_lookup();
    if (!connected_)
        success_ = false;
    else if (success_)
        success_ = finish_check();
    if (timeout_.cancel() == -1)
        ACE_DEBUG((LM_INFO, ACE_TEXT("%T  HNDL::probe_end 3 monitor %C [cancel_timer Timeout Error]\n"), monitor_->loggedName().c_str()));
    monitor_->setTimeoutTimerId(-1);
    close_connection();
    update_state();
    success_ = false;
    // Last: the slot may go to the next check in line at once.
    give_back_slot();
}

void LETCPHandlerBase::close_connection()
{
    stream_.reset();
    end_ = now();
    connected_ = false;
}

void LETCPHandlerBase::drop_lookup()
{
    // A lookup the ended check still waits for would take a resolver worker
    // for nothing (a dead name server holds it for many seconds).
    if (lookupPending_ && context_.resolver != nullptr)
        context_.resolver->cancel(monitor_);
    lookupPending_ = false;
}

void LETCPHandlerBase::abort_check()
{
    if (waitingSlot_) {
        waitingSlot_ = false;
        context_.load->cancel(this);
    }
    if (waitingHost_) {
        waitingHost_ = false;
        context_.pacer->cancel(hostKey_, this);
    }
    if (!running_) {
        // A check that waited for a connection slot may hold its host's
        // place.
        give_back_slot();
        return;
    }
    running_ = false;
    stallRetry_ = false;
    drop_lookup();
    timeout_.cancel();
    monitor_->setTimeoutTimerId(-1);
    stream_.reset();
    connected_ = false;
    success_ = false;
    give_back_slot();
}

void LETCPHandlerBase::update_state()
{
    const int newColor = success_ ? ColorGreen : (failureLevel_ == FailLevel::Black ? ColorBlack : ColorRed);
    // A failure whose handler gave no reason is named as such by
    // reasoned_status(), never as a bare "Fail.".
    const std::string status = newColor == ColorGreen ? success_text() : errorText_;
    const ACE_Time_Value taken = end_ - begin_;
    const int responseTime = static_cast<int>(std::max<long>(0, taken.msec()));

    int previous = ColorGray;
    bool changed = false;
    const std::string statusText = reasoned_status(newColor, status_text(status));
    monitor_->changeResult([&](LNMonitor::Result& r) {
        previous = r.color;
        changed = newColor != previous;
        r.color = newColor;
        r.runState = RunScheduled;
        r.colorChanged = changed;
        r.unchanged = !changed;
        r.statusText = statusText;
        r.errorText = status_text(errorText_);
        r.failureLevel = static_cast<int>(failureLevel_);
        r.responseTime = responseTime;
        if (changed)
            r.lastChange = platform::localNow();
    });
    announce_result(context_, *monitor_, previous, newColor, statusText, "HNDL: update state..");
}

