// The only door into the monitoring engine: each operation queues one request
// to the engine thread and returns at once with a future the caller may drop.
// GUI thread; owned by the main window; owns the scheduler.
#pragma once

#include "model/LNEngineFront.h"
#include "monitoring/QplAoScheduler.h"

#include <ace/Future.h>

#include <memory>

class LEMessageSink;
class LNMonitor;
class QplAoRequest;

class QplAoProxy : public LNEngineFront
{
public:
    QplAoProxy();
    // Deletes the scheduler, which waits until the engine thread has ended.
    ~QplAoProxy() override;
    QplAoProxy(const QplAoProxy&) = delete;
    QplAoProxy& operator=(const QplAoProxy&) = delete;

    // Starts the engine thread; messages go to `sink` (not owned, must
    // outlive the proxy). A second call keeps the first engine. `clock`
    // replaces the monotonic clock of the engine's timers (tests).
    void open(LEMessageSink* sink, void* icmpModule = nullptr, QplAoScheduler::Clock clock = nullptr);
    bool is_open() const { return scheduler_ != nullptr; }

    void start_scheduler();
    void stop_scheduler();
    ACE_Future<int> start_engine();
    ACE_Future<int> stop_engine();

    // Before open() nothing is queued: the future comes back set to -1.
    ACE_Future<int> add_handler(LNMonitor* monitor, bool start) override;
    ACE_Future<int> add_handlers(std::vector<LNMonitor*> monitors, bool start) override;
    ACE_Future<int> run_handler(LNMonitor* monitor) override;
    ACE_Future<int> checknow_handler(LNMonitor* monitor) override;
    ACE_Future<int> pause_handler(LNMonitor* monitor) override;
    ACE_Future<int> remove_handler(LNMonitor* monitor, int reportKind) override;
    ACE_Future<int> refresh_handler(LNMonitor* monitor) override;

private:
    ACE_Future<int> queue(QplAoRequest* request);

    std::unique_ptr<QplAoScheduler> scheduler_;
};
