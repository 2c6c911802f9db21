#include "monitoring/LEReactorHandler.h"

#include "common/LCOptions.h"
#include "model/LEMessageSink.h"
#include "monitoring/LEReactorProbe.h"
#include "monitoring/LEResultNotice.h"
#include "monitoring/LEStartPacer.h"
#include "monitoring/LETCPLoad.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"

#include <ace/Log_Msg.h>
#include <ace/Reactor.h>

#include <algorithm>

using Guard = std::lock_guard<std::recursive_mutex>;

LEReactorHandler::LEReactorHandler(const LEEngineContext& context) : context_(context) {}

LEReactorHandler::~LEReactorHandler() = default;

int LEReactorHandler::open(ACE_Reactor* reactor)
{
    if (this->reactor() != nullptr) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("(%T) LEReactorHandler::open - failed: reactor is already set.\n")));
        return -1;
    }
    if (reactor == nullptr) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("(%T) LEReactorHandler::open - failed: NULL pointer to reactor provided.\n")));
        return -1;
    }
    this->reactor(reactor);
    return 0;
}

int LEReactorHandler::probe_limit()
{
    const int limit = LCOptions::instance()->getInt("max_probe_num");
    return limit < 1 ? kDefaultLimit : limit;
}

int LEReactorHandler::running_count() const
{
    return running_.load();
}

std::size_t LEReactorHandler::waiting_count() const
{
    Guard guard(lock_);
    return waiting_.size();
}

bool LEReactorHandler::start_probe(LEReactorProbe* probe, const char* notice)
{
    // A probe whose previous check still runs is left alone: that check
    // shows "Checking" already, and marking it again could hide a result it
    // has just written. Only this lock's holder starts probes, so a probe
    // that is not busy now stays so until start() below.
    if (probe->busy())
        return false;
    LNMonitor* monitor = probe->monitor();
    if (monitor == nullptr)
        return false;
    {
        // Ordered against what the engine thread tells of the monitor
        // meanwhile (a check now, a run).
        const auto held = probe->hold_results();
        monitor->changeResult([](LNMonitor::Result& r) {
            r.runState = RunChecking;
            r.statusText = "Checking";
            r.errorText.clear();
        });
        post_monitor_message(context_, LEMessageSink::WM_MONITOR_REFRESH, notice, *monitor, monitor->id());
    }
    return probe->start() == 0;
}

bool LEReactorHandler::paced(LEReactorProbe* probe, LNMonitor& monitor, const ACE_Time_Value& now,
                             const ACE_Time_Value& interval)
{
    const ACE_Time_Value due = probe->tick_due();
    probe->set_tick_due(LEStartPacer::next_due(due, interval, now));
    if (context_.pacer == nullptr || !LEStartPacer::overdue(due, now))
        return false;
    const ACE_Time_Value wait = context_.pacer->wait(LEStartPacer::destination(monitor), now);
    if (wait == ACE_Time_Value::zero)
        return false;
    // The repeating timer starts again from the turn the pacer gave, so its
    // later ticks keep that spread too.
    const long old = probe->timer_id();
    if (old != -1)
        reactor()->cancel_timer(old, nullptr, 1);
    const long id = reactor()->schedule_timer(this, probe, wait, interval);
    probe->set_timer_id(id);
    if (id == -1)
        return false;
    probe->set_tick_due(now + wait);
    if (probe->late_from() == ACE_Time_Value::zero)
        probe->set_late_from(due);
    return true;
}

int LEReactorHandler::handle_timeout(const ACE_Time_Value& now, const void* act)
{
    auto* probe = static_cast<LEReactorProbe*>(const_cast<void*>(act));
    if (probe == nullptr)
        return 0;
    Guard guard(lock_);
    LNMonitor* monitor = probe->monitor();
    if (monitor == nullptr)
        return 0;
    const ACE_Time_Value interval = monitor->getInterval();
    // A tick without a period was the probe's only one: its id is free for
    // the reactor to hand out again and must not be cancelled later.
    if (interval == ACE_Time_Value::zero)
        probe->set_timer_id(-1);
    // Ticks that piled up while the engine stood still wait their turn.
    const ACE_Time_Value due = probe->tick_due();
    if (paced(probe, *monitor, now, interval))
        return 0;
    // How late the check begins: from when its tick was due, or the
    // overdue tick its paced turn stands for.
    const ACE_Time_Value lateFrom = probe->late_from() != ACE_Time_Value::zero ? probe->late_from() : due;
    probe->set_late_from(ACE_Time_Value::zero);
    if (context_.load != nullptr && lateFrom != ACE_Time_Value::zero && now > lateFrom)
        context_.load->note_start(now - lateFrom, monitor->id());
    const int limit = probe_limit();
    const int running = running_.load();
    if (running > limit)
        return 0;  // the limit was lowered: this tick is dropped
    if (running == limit || !waiting_.empty()) {
        // One place in the queue is enough: the probe starts once when it
        // gets there, and a queue bounded by the number of probes cannot
        // grow while slow checks hold every slot. Ticks already waiting go
        // first, also when a check has just freed its slot.
        if (queued_.insert(probe).second)
            waiting_.push_back(probe);
        hasWaiting_.store(true);
        start_waiting();
        return 0;
    }
    take_slot(probe, "HNDL: handle_timeout..");
    return 0;
}

void LEReactorHandler::take_slot(LEReactorProbe* probe, const char* notice)
{
    // Taken before the start: the check may end, and give the slot back,
    // before start_probe returns.
    ++running_;
    if (!start_probe(probe, notice))
        --running_;
}

void LEReactorHandler::finish_notice(LEReactorProbe*)
{
    --running_;
    if (!hasWaiting_.load())
        return;
    Guard guard(lock_);
    start_waiting();
}

void LEReactorHandler::start_waiting()
{
    // A freed slot passes to the first waiting probe that can start; one
    // that cannot (its own check still runs) gives up its place. Slots are
    // taken only under lock_, so a count read here can only have fallen.
    while (!waiting_.empty() && running_.load() < probe_limit()) {
        LEReactorProbe* next = waiting_.front();
        waiting_.pop_front();
        queued_.erase(next);
        take_slot(next, "HNDL: finish_notice..");
    }
    hasWaiting_.store(!waiting_.empty());
}

bool LEReactorHandler::run_on_worker(LEReactorProbe* probe)
{
    return workers_.post(probe, static_cast<std::size_t>(probe_limit()));
}

void LEReactorHandler::stop_workers()
{
    workers_.stop();
}

void LEReactorHandler::forget(LEReactorProbe* probe)
{
    Guard guard(lock_);
    if (queued_.erase(probe) != 0) {
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), probe), waiting_.end());
        hasWaiting_.store(!waiting_.empty());
    }
}

int LEReactorHandler::handle_close(ACE_HANDLE, ACE_Reactor_Mask)
{
    if (ACE_Reactor* r = reactor()) {
        r->cancel_timer(this, 1);
        r->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    }
    return 0;
}
