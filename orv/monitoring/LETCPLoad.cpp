#include "monitoring/LETCPLoad.h"

#include "monitoring/LEEnginePoller.h"

#include <ace/Log_Msg.h>
#include <ace/Reactor.h>
#include <ace/Timer_Queue.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const char* const kMinute = "minute";
const char* const kRetry = "retry";

// The engine's own poller, whose waits the load follows; null under any
// other reactor.
LEEnginePoller* enginePoller(ACE_Reactor* reactor)
{
    return reactor != nullptr ? dynamic_cast<LEEnginePoller*>(reactor->implementation()) : nullptr;
}

} // namespace

LETCPLoad::LETCPLoad(ACE_Reactor* reactor, std::size_t limit)
    : reactor_(reactor), maxLimit_(limit != 0 ? limit : limit_for_descriptors()), cap_(maxLimit_), limit_(maxLimit_)
{
    take_reserve();
    if (reactor_ != nullptr) {
        spanFrom_ = now();
        minuteDue_ = spanFrom_ + ACE_Time_Value(60);
        minute_.schedule(reactor_, this, kMinute, ACE_Time_Value(60));
    }
    if (auto* poller = enginePoller(reactor_))
        poller->set_wait_observer([this](int ready, int most) {
            note_wait(static_cast<std::size_t>(std::max(0, ready)), static_cast<std::size_t>(std::max(1, most)));
        });
}

LETCPLoad::~LETCPLoad()
{
    if (auto* poller = enginePoller(reactor_))
        poller->set_wait_observer({});
    minute_.cancel();
    retry_.cancel();
    give_back_reserve();
    for (Waiter* waiter : line_)
        waiter->queued_ = false;
}

std::size_t LETCPLoad::limit_for_descriptors()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
        return kMaxInFlight;
    // A quarter (at least 64) stays with the rest of the program: logs,
    // project files, the thread-based checks, the window.
    const rlim_t soft = files.rlim_cur;
    const rlim_t reserve = std::max<rlim_t>(64, soft / 4);
    const rlim_t left = soft > reserve ? soft - reserve : 0;
    return static_cast<std::size_t>(std::clamp<rlim_t>(left, 8, kMaxInFlight));
}

bool LETCPLoad::acquire(Waiter* waiter)
{
    if (waiter->queued_)
        return false;
    if (line_.empty() && inFlight_ < limit_) {
        ++inFlight_;
        return true;
    }
    waiter->position_ = line_.insert(line_.end(), waiter);
    waiter->queued_ = true;
    mostWaiting_ = std::max(mostWaiting_, line_.size());
    return false;
}

void LETCPLoad::release()
{
    if (inFlight_ > 0)
        --inFlight_;
    grant();
}

void LETCPLoad::cancel(Waiter* waiter)
{
    if (!waiter->queued_)
        return;
    line_.erase(waiter->position_);
    waiter->queued_ = false;
}

bool LETCPLoad::take_reserve()
{
    while (reserve_.size() < kReserve) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd == -1)
            return false;
        reserve_.push_back(fd);
    }
    return true;
}

void LETCPLoad::give_back_reserve()
{
    for (int fd : reserve_)
        ::close(fd);
    reserve_.clear();
}

void LETCPLoad::starved(Waiter* waiter)
{
    // Given back already by a caller that knew first; never kept past here.
    give_back_reserve();
    if (inFlight_ > 0)
        --inFlight_;
    if (!waiter->queued_) {
        waiter->position_ = line_.insert(line_.begin(), waiter);
        waiter->queued_ = true;
    }
    // What is in flight now is what the descriptors allow: each check that
    // ends frees one for the next in line. With none in flight nothing would
    // free one, so the line waits for the retry; the retry also lifts the
    // cut once the reserve could be taken again.
    limit_ = inFlight_;
    if (reactor_ != nullptr && !closed_ && !retry_.armed())
        retry_.schedule(reactor_, this, kRetry, ACE_Time_Value(0, kRetryMsec * 1000));
}

void LETCPLoad::close()
{
    closed_ = true;
    limit_ = 0;
    retry_.cancel();
}

void LETCPLoad::grant()
{
    // A granted check may end at once and release again: the loop here
    // serves that release too, instead of recursing.
    if (granting_)
        return;
    granting_ = true;
    while (!line_.empty() && inFlight_ < limit_) {
        Waiter* waiter = line_.front();
        line_.pop_front();
        waiter->queued_ = false;
        ++inFlight_;
        waiter->slot_granted();
    }
    granting_ = false;
}

void LETCPLoad::note_start(const ACE_Time_Value& late, long monitorId)
{
    const long msec = late.msec();
    if (msec <= kLateMsec)
        return;
    // A monitor whose checks began late again in the same span (its tick
    // came while its crowd still waited, or the span holds a slow start and
    // a stall) is one monitor the engine kept waiting, not two.
    if (monitorId == -1 || lateMonitors_.insert(monitorId).second)
        ++lateChecks_;
    worstLateMsec_ = std::max(worstLateMsec_, msec);
    lastLate_ = now();
}

void LETCPLoad::note_held(std::size_t held)
{
    mostWaiting_ = std::max(mostWaiting_, line_.size() + held);
}

ACE_Time_Value LETCPLoad::now() const
{
    if (reactor_ == nullptr || reactor_->timer_queue() == nullptr)
        return ACE_Time_Value::zero;
    return reactor_->timer_queue()->gettimeofday();
}

void LETCPLoad::note_wait(std::size_t ready, std::size_t most)
{
    // The cap matters only while checks wait for a slot.
    if (closed_ || line_.empty() || inFlight_ == 0)
        return;
    const std::size_t least = std::min(kLeastCap, maxLimit_);
    const std::size_t step = std::max<std::size_t>(1, cap_ / 16);
    if (ready >= most || ready * 2 >= inFlight_) {
        // Thousands of connections to a quick service are what makes the
        // system's part of a check dearer: ports searched longer at each
        // connect, more sockets to walk at each close.
        cap_ = cap_ > least + step ? cap_ - step : least;
    } else if (ready * 4 <= inFlight_) {
        cap_ = std::min(maxLimit_, cap_ + step);
    } else {
        return;
    }
    // Short of descriptors the cut stays until the retry lifts it.
    if (retry_.armed())
        return;
    limit_ = cap_;
    grant();
}

void LETCPLoad::report()
{
    const ACE_Time_Value at = now();
    if (lateChecks_ > 0) {
        // The span since the last line: a minute as a rule, more when a
        // stall or its catching up held the line back.
        const long seconds = (std::max(ACE_Time_Value::zero, at - spanFrom_).msec() + 500) / 1000;
        const std::string span = seconds <= 60 ? "the last minute" : "the last " + std::to_string(seconds) + " s";
        ACE_DEBUG((LM_NOTICE,
                   ACE_TEXT("%T  ENGINE behind: %d checks began more than %d ms late in %C, the latest "
                            "%d ms; up to %d checks waited for a connection or their host's turn (%d in flight at "
                            "most)\n"),
                   static_cast<int>(lateChecks_), static_cast<int>(kLateMsec), span.c_str(),
                   static_cast<int>(worstLateMsec_), static_cast<int>(mostWaiting_), static_cast<int>(maxLimit_)));
    }
    spanFrom_ = at;
    lateChecks_ = 0;
    lateMonitors_.clear();
    worstLateMsec_ = 0;
    mostWaiting_ = line_.size();
}

int LETCPLoad::handle_timeout(const ACE_Time_Value&, const void* act)
{
    if (act == kMinute) {
        minute_.fired();
        // A minute that fell due while the engine stood still, or while
        // checks still begin late: the engine is catching up, and the line
        // waits until it has, so it counts every check of the spell.
        const ACE_Time_Value at = now();
        const ACE_Time_Value gap(0, kSpellGapMsec * 1000);
        const bool stalled = at - minuteDue_ > gap;
        const bool catchingUp = lateChecks_ > 0 && at - lastLate_ < gap;
        if (stalled || catchingUp) {
            minuteDue_ = at + gap;
            minute_.schedule(reactor_, this, kMinute, gap);
            return 0;
        }
        report();
        minuteDue_ = at + ACE_Time_Value(60);
        minute_.schedule(reactor_, this, kMinute, ACE_Time_Value(60));
        return 0;
    }
    retry_.fired();
    if (closed_)
        return 0;
    if (!take_reserve()) {
        // Still short: the checks in flight go on alone, and the process
        // keeps what it has free.
        give_back_reserve();
        retry_.schedule(reactor_, this, kRetry, ACE_Time_Value(0, kRetryMsec * 1000));
        return 0;
    }
    limit_ = cap_;
    grant();
    return 0;
}
