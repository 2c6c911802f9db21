// Keeps one probe for every monitor of a thread-based kind (ICMP, Windows
// kinds, files) that is in the engine, gives each a repeating timer on the
// engine's reactor, and carries out the monitor operations that reach it
// through LECreator: add, run, check now, pause, remove and refresh.
// Engine thread only, so it has no lock of its own. Owned by LECreator; the
// only owner of its probes and its timer handler. Deleting a probe waits for
// its running check, so remove, refresh and close can hold the engine thread
// as long as one check (every outward step of a check has a time-out).
#pragma once

#include "monitoring/LEEngineContext.h"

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
    // Cancels every probe timer, then deletes every probe (waiting for
    // running checks). Posts nothing.
    void close();

    // Each returns 0 on success, -1 when nothing (or not all) was done.
    int add_handler(LNMonitor* monitor, bool start = true);
    int checknow_handler(LNMonitor* monitor);
    int pause_handler(LNMonitor* monitor);
    int run_handler(LNMonitor* monitor);
    int remove_handler(LNMonitor* monitor, int reportKind);
    int refresh_handler(LNMonitor* monitor);

    LEReactorProbe* find_probe(const LNMonitor* monitor) const;
    std::size_t probe_count() const { return probes_.size(); }
    LEReactorHandler* timer_handler() const { return handler_.get(); }

private:
    LEReactorProbe* create_probe(LNMonitor* monitor);
    long schedule(LEReactorProbe* probe, LNMonitor* monitor);
    int cancel(LEReactorProbe* probe);
    // Takes the probe out of the set and the waiting queue, waits for its
    // check and deletes it; its timer must be cancelled already.
    void delete_probe(const LNMonitor* monitor);

    LEEngineContext context_;
    ProbeMaker maker_;
    std::unique_ptr<LEReactorHandler> handler_;
    std::unordered_map<const void*, std::unique_ptr<LEReactorProbe>> probes_;
};
