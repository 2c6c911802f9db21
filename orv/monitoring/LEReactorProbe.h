// The base of the thread-based checks (ICMP, event log, service, registry,
// performance, files): one object per scheduled monitor of kinds 1, 10-13
// and 15-21. Each check runs on one of the timer handler's worker threads
// (LEProbeWorkers): it connects the share the kind needs, calls
// the kind's check(), turns an LCError into black, writes the result into
// the monitor, tells the window, fires the monitor's actions and reports its
// end to the timer handler.
// Threads: set_monitor, has_monitor, timer ids, join and the destructor on
// the engine thread; start on the engine thread or on a probe thread that
// hands its slot on (always under the timer handler's lock); svc, check and
// update_state on the worker running the check (the "probe's thread"). Owned by LEReactorFactory; a probe
// let go while its check runs is asked to stop and deleted by the factory's
// reaper once the check has ended, never by the engine thread waiting.
// Lock: lock_ (recursive) guards monitor_, timerId_, busy_ and the texts,
// and orders the messages about the monitor (hold_results).
// Order: the timer handler's lock, then lock_, then LNMonitor's lock.
//
// A kind overrides check() and, when it needs another share than the table
// gives, share_name(). The ICMP probe replaces run_probe() instead.
#pragma once

#include "monitoring/LEEngineContext.h"
#include "monitoring/LEStatusText.h"

#include <ace/Time_Value.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class LCRemoteResource;
class LEFileAccess;
class LEReactorHandler;
class LNMonitor;

class LEReactorProbe
{
public:
    // Status and error texts are cut to this many bytes (at a character),
    // their control bytes and invalid UTF-8 replaced (status_text()).
    static constexpr std::size_t kTextLimit = kStatusTextLimit;
    // A share operation's time-out when the monitor's time-out is below 1 s.
    static constexpr int kDefaultShareTimeout = 30;

    LEReactorProbe(const LEEngineContext& context, LEReactorHandler* handler);
    // Waits for a running check (the owner has joined it already).
    virtual ~LEReactorProbe();
    LEReactorProbe(const LEReactorProbe&) = delete;
    LEReactorProbe& operator=(const LEReactorProbe&) = delete;

    // The monitor kind the probe checks (an LNMonitorKind; -1 for none).
    virtual int kind() const { return -1; }

    void set_monitor(LNMonitor* monitor, long timerId);
    bool has_monitor(const LNMonitor* monitor) const;
    LNMonitor* monitor() const;
    // The reactor timer of the probe's ticks, -1 when none is armed.
    long timer_id() const;
    void set_timer_id(long id);
    // When the armed tick is due, on the reactor's clock. Engine thread only.
    const ACE_Time_Value& tick_due() const { return tickDue_; }
    void set_tick_due(const ACE_Time_Value& due) { tickDue_ = due; }
    // When the overdue tick that a paced turn stands for was due (zero:
    // none), so the check's lateness counts from then. Engine thread only.
    const ACE_Time_Value& late_from() const { return lateFrom_; }
    void set_late_from(const ACE_Time_Value& due) { lateFrom_ = due; }

    // 0: a check was handed to a worker; 1: the previous check still runs
    // and nothing was started; -1: no worker thread could be had.
    int start();
    // A check has been started and has not yet reported its end.
    bool busy() const;
    // Waits until a running check has ended and its worker has let go of
    // the probe.
    void join();
    // The same, for at most `limit`: false when the check still runs.
    bool join_for(std::chrono::milliseconds limit);

    // Any thread. The probe is let go: a running check ends at its next
    // stop point (between ICMP requests, read blocks, folder entries and
    // content lines), or at once where its kind can cut a wait short
    // (interrupt_check), and its result is dropped, unwritten and untold.
    void request_stop();
    bool stop_requested() const { return stop_.load(std::memory_order_relaxed); }
    // Called on the probe's thread, with no lock of the probe held, each
    // time a check has ended (busy() false).
    void set_end_notice(std::function<void()> notice);

    // Held while a check writes its result into the monitor and tells the
    // window. Whoever else reads the monitor to tell the window holds it
    // too, so that message goes wholly before or wholly after the result's,
    // and carries what the monitor shows at that point. Take it after
    // whatever takes the timer handler's lock or the reactor's.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> hold_results() const;

    // One check; a worker runs it.
    virtual int svc();

protected:
    // The kind's test, on the probe's thread, with the share connected:
    // ColorGreen, ColorRed, ColorBlack, or an LCError (black with its text,
    // or with the error text set_error_text left when its text is empty).
    virtual int check();
    // The share connected around check(), empty for none: what the kind
    // table's share choice for the monitor's kind names.
    virtual std::string share_name();
    // One whole check: run_check() with the "status" inversion. Returns an
    // LNColor. The ICMP probe replaces it.
    virtual int run_probe();
    // Called by request_stop on its thread, once stop_requested() is true
    // and with no lock of the probe held: a kind whose check may block in
    // a wait of its own ends that wait here. Never before the object is
    // made whole nor after its destructor began.
    virtual void interrupt_check() {}

    // check() of the Windows kinds: the kind's test of the monitor, its
    // status text kept.
    int check_with(int (*test)(LNMonitor& monitor, std::string& status));

    // Connects the share, runs check() and catches LCError.
    int run_check();
    // Writes result_ and the texts into the monitor and tells the window.
    void update_state();

    // The texts of the running check (probe's thread).
    void set_status_text(const std::string& text);
    void set_error_text(const std::string& text);
    const std::string& error_text() const { return errorText_; }

    // The device's share root followed by `path`.
    std::string unc_path(const std::string& path) const;
    // Where a path parameter of a file kind lies: for a device that is this
    // computer (or has no address) a text beginning with "/" is a local
    // path and is used as it is; anything else becomes unc_path(text).
    std::string device_path(const std::string& path) const;
    bool is_local_path(const std::string& path) const;
    // The device's address is one of this computer's, or empty.
    bool device_is_local() const;
    // The files of the running check: local paths directly, UNC paths
    // through the check's share connection.
    LEFileAccess& files();
    // The share connection of the running check, or null.
    LCRemoteResource* resource() const { return resource_; }

    // The monitor's parameter, "" when missing.
    std::string param(const std::string& key) const;
    // A parameter by the number rule (writtenNumber); 0 for any other text,
    // which the kind's rules refuse before the check begins.
    long number(const std::string& key) const;
    // The monitor's time-out in seconds, or kDefaultShareTimeout below 1.
    int share_timeout() const;

    // A steady clock for the response time.
    ACE_Time_Value local_time() const;

    LEEngineContext context_;
    int result_ = 0;  // an LNColor, ColorGray before the check ends
    ACE_Time_Value start_time_;
    ACE_Time_Value end_time_;

private:
    void finish();

    LEReactorHandler* const handler_;

    mutable std::recursive_mutex lock_;
    LNMonitor* monitor_ = nullptr;  // guarded by lock_
    long timerId_ = -1;             // guarded by lock_
    ACE_Time_Value tickDue_;        // engine thread only
    ACE_Time_Value lateFrom_;       // engine thread only
    bool busy_ = false;             // guarded by lock_
    std::condition_variable_any ended_;  // busy_ went false
    std::function<void()> endNotice_;  // guarded by lock_
    std::atomic<bool> stop_{false};

    // The running check's (probe's thread only).
    std::string statusText_;
    std::string errorText_;
    bool statusWritten_ = false;
    bool errorWritten_ = false;
    LCRemoteResource* resource_ = nullptr;
    std::unique_ptr<LEFileAccess> files_;
};
