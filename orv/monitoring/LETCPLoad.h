// The load on the engine's TCP side: how many checks may hold a connection at
// once, which checks wait for one, and how far behind the engine is. Engine
// thread only; owned by LETCPFactory, which hands it to its handlers.
//
// Past its peak the engine must start checks late rather than let them fail:
// a check that cannot get a socket, or would push the engine past what it can
// serve before their time-outs, waits in line (first come, first served) and
// starts when a check in flight ends. Lateness (a check begun after it was
// due, of either side: TCP or thread-based) is summed up in the maintain
// log once a minute while the engine is behind: each monitor counts once in
// a line, however often its checks began late, and the line names the span
// it covers (longer than a minute after a stall). A spell of catching up (the
// checks left overdue by a stall, started one after another) is told whole:
// the minute's line waits until no check has begun late for a while, so the
// spell's checks are never split between two lines nor cut off by a minute
// that fell due during the stall itself.
//
// While checks wait, the number in flight follows what the engine's waits
// find ready (note_wait): connections beyond what keeps the engine busy
// only wait longer for it and make every connect and close dearer, while
// connections that wait for their peers call for more of them.
#pragma once

#include <ace/Event_Handler.h>
#include <ace/Time_Value.h>

#include <cstddef>
#include <list>
#include <unordered_set>
#include <vector>

#include "monitoring/LEReactorTimer.h"

class ACE_Reactor;

class LETCPLoad : public ACE_Event_Handler
{
public:
    // A check that waits for a slot.
    class Waiter
    {
    public:
        // The slot is the waiter's now; it must start its check (and end it
        // with release(), or give the slot back with starved()).
        virtual void slot_granted() = 0;

    protected:
        ~Waiter() = default;

    private:
        friend class LETCPLoad;
        bool queued_ = false;
        std::list<Waiter*>::iterator position_;
    };

    // Checks in flight at most, whatever the descriptors allow.
    static constexpr std::size_t kMaxInFlight = 4096;
    // A check begun later than this counts as late.
    static constexpr long kLateMsec = 1000;
    // After a check found no descriptor with nothing in flight to free one,
    // the line is tried again this much later.
    static constexpr long kRetryMsec = 500;
    // Descriptors held back while the engine has enough, and given to the
    // rest of the process the moment a check finds none: the engine must not
    // take the last one from the logs, a project save, an action's pipes or
    // a sanitizer's own checks.
    static constexpr std::size_t kReserve = 4;
    // The fewest checks in flight the waits bring the limit down to.
    static constexpr std::size_t kLeastCap = 128;

    // `limit` 0: limit_for_descriptors().
    LETCPLoad(ACE_Reactor* reactor, std::size_t limit = 0);
    ~LETCPLoad() override;
    LETCPLoad(const LETCPLoad&) = delete;
    LETCPLoad& operator=(const LETCPLoad&) = delete;

    // What the process's open-file limit leaves for checks: each holds a
    // socket, and the rest of the program needs descriptors too.
    static std::size_t limit_for_descriptors();

    // True: the slot is taken. False: the waiter is in line and
    // slot_granted() follows from a later release().
    bool acquire(Waiter* waiter);
    // A check in flight has ended; the first in line gets the slot.
    void release();
    // A waiter in line leaves it (paused, removed); nothing if not in line.
    void cancel(Waiter* waiter);
    // The holder of a slot found no descriptor: it gives the slot back and
    // waits first in line; the reserve goes back to the process, and no
    // more checks start than are in flight now until the retry has taken
    // the reserve again.
    void starved(Waiter* waiter);
    // The reserve goes back to the process at once: called the moment a
    // descriptor was refused, before anything else that might need one.
    void give_back_reserve();

    // No more slots are granted (the handlers are being deleted).
    void close();

    // A check of monitor `monitorId` began `late` after it was due; a
    // monitor counts once in a line (-1: a check of its own each time).
    void note_start(const ACE_Time_Value& late, long monitorId = -1);
    // Checks of a crowd held back now because their hosts have enough of
    // the crowd's checks under way (LEStartPacer): they wait too, beside
    // those in the load's own line.
    void note_held(std::size_t held);
    // How long the minute's line waits after the last check that began
    // late, and after a stall of the engine, so a spell is told whole.
    static constexpr long kSpellGapMsec = 2000;
    // One wait of the engine found `ready` descriptors, `most` being what
    // one wait takes. While checks wait in line: half of those in flight or
    // more ready at once (or a full wait), the peers answer faster than the
    // engine takes their answers, and the cap on checks in flight comes
    // down (not below kLeastCap); a quarter or fewer, most wait for their
    // peers, and it goes up again (not above the descriptors' limit).
    void note_wait(std::size_t ready, std::size_t most);

    std::size_t in_flight() const { return inFlight_; }
    std::size_t waiting() const { return line_.size(); }
    std::size_t limit() const { return limit_; }
    std::size_t cap() const { return cap_; }
    std::size_t reserved() const { return reserve_.size(); }

    // The minute's report and the retry after a starved start.
    int handle_timeout(const ACE_Time_Value& now, const void* act) override;

private:
    // Grants slots while there are free ones and waiters.
    void grant();
    void report();
    // True when the whole reserve is held.
    bool take_reserve();

    ACE_Reactor* const reactor_;
    const std::size_t maxLimit_;
    std::size_t cap_;    // what the waits allow, up to maxLimit_
    std::size_t limit_;  // cap_, or less while short of descriptors
    std::size_t inFlight_ = 0;
    std::list<Waiter*> line_;
    std::vector<int> reserve_;
    bool granting_ = false;
    bool closed_ = false;

    LEReactorTimer minute_;
    LEReactorTimer retry_;
    // The engine's clock (the timer queue's); zero without a reactor.
    ACE_Time_Value now() const;

    ACE_Time_Value minuteDue_;  // when the minute's timer was meant to fire
    ACE_Time_Value lastLate_;   // when a check last began late
    ACE_Time_Value spanFrom_;   // when the span of the next line began
    // This span's lateness; the monitors counted in it.
    long lateChecks_ = 0;
    std::unordered_set<long> lateMonitors_;
    long worstLateMsec_ = 0;
    std::size_t mostWaiting_ = 0;
};
