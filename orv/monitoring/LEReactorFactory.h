// Keeps one probe for every monitor of a thread-based kind (ICMP, Windows
// kinds, files) that is in the engine, gives each a repeating timer on the
// engine's reactor, and carries out the monitor operations that reach it
// through LECreator: add, run, check now, pause, remove and refresh.
// Engine thread only, so it has no lock of its own. Owned by LECreator; the
// only owner of its probes and its timer handler. Remove and refresh never
// wait for a running check: the probe is asked to stop, its result is
// dropped, and the reaper deletes it once the check has ended; only close()
// waits, for every check to reach its next stop point, and that for at most
// kCloseWait: a check that does not (a name server or a mount that never
// answers) is left behind with all it uses (its probe, the reaper, the timer
// handler and its workers), kept apart until it ends, so the engine's stop,
// and with it a new project or the program's end, never waits for it. A
// removal ends when the reaper holds no probe of the monitor any more,
// whichever operation let each of them go.
#pragma once

#include "monitoring/LEEngineContext.h"
#include "monitoring/LEProbeReaper.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>

class ACE_Reactor;
class LEReactorHandler;
class LEReactorProbe;
class LNMonitor;

class LEReactorFactory
{
public:
    // Makes the probe of a monitor kind; null for a kind without one.
    using ProbeMaker = std::function<std::unique_ptr<LEReactorProbe>(int kind, const LEEngineContext& context,
                                                                     LEReactorHandler* handler)>;

    // How long close() waits for the checks to reach a stop point.
    static constexpr std::chrono::milliseconds kCloseWait{1000};

    explicit LEReactorFactory(const LEEngineContext& context);
    // close(), then the timer handler goes.
    ~LEReactorFactory();
    LEReactorFactory(const LEReactorFactory&) = delete;
    LEReactorFactory& operator=(const LEReactorFactory&) = delete;

    // The probe of a thread-based kind, made by its row of the kind table;
    // null for any other kind.
    static std::unique_ptr<LEReactorProbe> make_probe(int kind, const LEEngineContext& context,
                                                      LEReactorHandler* handler);
    // Tests put probes of their own in the place of the kind table.
    void set_probe_maker(ProbeMaker maker) { maker_ = std::move(maker); }

    // Returns -1 (and logs why) when a reactor is set already or none is given.
    int open(ACE_Reactor* reactor);
    // Cancels every probe timer, asks every check to stop and waits until
    // every probe, the reaper's too, is deleted, or kCloseWait has passed:
    // what still runs then is left behind (checks_left_behind). Posts
    // nothing.
    void close();
    // Checks of closed factories that still run, in the whole process; what
    // was kept for those that have ended meanwhile is freed first. Any
    // thread.
    static std::size_t checks_left_behind();

    // Each returns 0 on success, -1 when nothing (or not all) was done.
    int add_handler(LNMonitor* monitor, bool start = true);
    int checknow_handler(LNMonitor* monitor);
    int pause_handler(LNMonitor* monitor);
    int run_handler(LNMonitor* monitor);
    // `ended` (may be empty) runs once no check of the monitor runs any
    // more, including those of probes let go before: at once, or later on
    // the reaper's thread.
    int remove_handler(LNMonitor* monitor, int reportKind, std::function<void()> ended = {});
    int refresh_handler(LNMonitor* monitor);
    // `ended` (may be empty) runs once no probe of the monitor let go is
    // still checking it: at once, or later on the reaper's thread. For a
    // monitor another factory holds now.
    void when_released(const LNMonitor* monitor, std::function<void()> ended);

    LEReactorProbe* find_probe(const LNMonitor* monitor) const;
    std::size_t probe_count() const { return probes_.size(); }
    // Probes let go whose checks have not yet ended (of `monitor` only,
    // when given).
    std::size_t reaping_count(const LNMonitor* monitor = nullptr) const { return reaper_->pending(monitor); }
    LEReactorHandler* timer_handler() const { return handler_.get(); }

private:
    // Keeps what running checks of a closed factory still use until they end.
    static void leave_behind(std::unique_ptr<LEReactorHandler> handler, std::unique_ptr<LEProbeReaper> reaper);
    LEReactorProbe* create_probe(LNMonitor* monitor);
    long schedule(LEReactorProbe* probe, LNMonitor* monitor);
    int cancel(LEReactorProbe* probe);
    // Takes the probe out of the set and the waiting queue and lets it go:
    // deleted now when no check runs, else by the reaper when it has ended;
    // then `ended` runs. Its timer must be cancelled already.
    void delete_probe(const LNMonitor* monitor, std::function<void()> ended);
    // delete_probe in two steps: the probe out of the map and the queue, its
    // stop requested; then to the reaper, which calls `ended` once no check
    // of the monitor is left (at once when there is none).
    std::unique_ptr<LEReactorProbe> detach_probe(const LNMonitor* monitor);
    void reap(const LNMonitor* monitor, std::unique_ptr<LEReactorProbe> probe, std::function<void()> ended);
    // A message about the probe's monitor, ordered against its results
    // (LEReactorProbe::hold_results).
    void tell(const LEReactorProbe* probe, int message, const char* text, const LNMonitor& monitor, int element);

    LEEngineContext context_;
    ProbeMaker maker_;
    std::unique_ptr<LEReactorHandler> handler_;
    std::unordered_map<const void*, std::unique_ptr<LEReactorProbe>> probes_;
    // Declared after the timer handler: it goes first, since the checks it
    // waits for report their end to the handler. Never null.
    std::unique_ptr<LEProbeReaper> reaper_;
};
