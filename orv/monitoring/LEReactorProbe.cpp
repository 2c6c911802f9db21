#include "monitoring/LEReactorProbe.h"

#include "monitoring/LEResultNotice.h"
#include "monitoring/LEStatusText.h"

#include "common/LCError.h"
#include "monitoring/LCRemoteResource.h"
#include "common/LCUtils.h"
#include "monitoring/LEFileAccess.h"
#include "monitoring/LEKindTable.h"
#include "monitoring/LEParamRules.h"
#include "model/LEMessageSink.h"
#include "monitoring/LEReactorHandler.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "platform/SystemTime.h"

#include <ace/Log_Msg.h>

#include <cstdlib>
#include <optional>
#include <exception>
#include <time.h>

using Guard = std::lock_guard<std::recursive_mutex>;

LEReactorProbe::LEReactorProbe(const LEEngineContext& context, LEReactorHandler* handler)
    : context_(context), handler_(handler)
{
}

LEReactorProbe::~LEReactorProbe()
{
    join();
}

void LEReactorProbe::set_monitor(LNMonitor* monitor, long timerId)
{
    Guard guard(lock_);
    monitor_ = monitor;
    timerId_ = timerId;
}

bool LEReactorProbe::has_monitor(const LNMonitor* monitor) const
{
    Guard guard(lock_);
    return monitor_ == monitor;
}

LNMonitor* LEReactorProbe::monitor() const
{
    Guard guard(lock_);
    return monitor_;
}

long LEReactorProbe::timer_id() const
{
    Guard guard(lock_);
    return timerId_;
}

void LEReactorProbe::set_timer_id(long id)
{
    Guard guard(lock_);
    timerId_ = id;
}

bool LEReactorProbe::busy() const
{
    Guard guard(lock_);
    return busy_;
}

int LEReactorProbe::start()
{
    Guard guard(lock_);
    if (busy_)
        return 1;
    busy_ = true;
    if (handler_ == nullptr || !handler_->run_on_worker(this)) {
        busy_ = false;
        ACE_ERROR((LM_ERROR, ACE_TEXT("LEReactorProbe::start: no thread for the check\n")));
        return -1;
    }
    return 0;
}

void LEReactorProbe::join()
{
    std::unique_lock<std::recursive_mutex> guard(lock_);
    ended_.wait(guard, [this] { return !busy_; });
}

bool LEReactorProbe::join_for(std::chrono::milliseconds limit)
{
    std::unique_lock<std::recursive_mutex> guard(lock_);
    return ended_.wait_for(guard, limit, [this] { return !busy_; });
}

void LEReactorProbe::request_stop()
{
    // Under lock_: a result being written (update_state holds it) is
    // written whole before the caller marks the monitor stopped; any later
    // one is dropped.
    {
        Guard guard(lock_);
        stop_.store(true, std::memory_order_relaxed);
    }
    interrupt_check();
}

std::unique_lock<std::recursive_mutex> LEReactorProbe::hold_results() const
{
    return std::unique_lock<std::recursive_mutex>(lock_);
}

void LEReactorProbe::set_end_notice(std::function<void()> notice)
{
    Guard guard(lock_);
    endNotice_ = std::move(notice);
}

int LEReactorProbe::svc()
{
    if (monitor() != nullptr && !stop_requested()) {
        // Nothing of the previous check's texts carries over, whichever
        // body (the base's or a kind's own) runs this one.
        statusText_.clear();
        errorText_.clear();
        statusWritten_ = false;
        errorWritten_ = false;
        start_time_ = local_time();
        result_ = ColorGray;
        const int r = run_probe();
        end_time_ = local_time();
        result_ = r;
        update_state();
    }
    // Last: the slot this check held may pass to a waiting probe only once
    // the result is written. Until busy_ clears below, nobody restarts this
    // probe, so its own queued tick cannot start it on this thread.
    finish();
    std::function<void()> notice;
    {
        Guard guard(lock_);
        busy_ = false;
        notice = endNotice_;
        // Under lock_: once a joiner sees busy_ false it may delete the
        // probe, so nothing of it is touched after the lock is released.
        ended_.notify_all();
    }
    if (notice)
        notice();
    return 0;
}

int LEReactorProbe::run_probe()
{
    int r = run_check();
    if (r == ColorGreen || r == ColorRed) {
        const std::string status = param("status");
        if (!status.empty() && status != "up")
            r = r == ColorGreen ? ColorRed : ColorGreen;
    }
    return r;
}

int LEReactorProbe::check()
{
    return ColorGray;
}

std::string LEReactorProbe::share_name()
{
    LNMonitor* m = monitor();
    const LEKind* row = m != nullptr ? le_kind(m->monitorKind()) : nullptr;
    if (row == nullptr)
        return {};
    switch (row->share) {
    case LEShare::PathName:
    case LEShare::PathFirst: {
        const std::string path = param(row->share == LEShare::PathFirst ? "first" : "name");
        if (is_local_path(path))
            return {};
        const std::size_t slash = path.find('\\');
        if (slash == std::string::npos || slash + 1 == path.size())
            return path;
        return path.substr(0, slash);
    }
    case LEShare::AdminUnlessLocal:
        return device_is_local() ? std::string() : std::string("admin$");
    case LEShare::None:
        break;
    }
    return {};
}

int LEReactorProbe::check_with(int (*test)(LNMonitor& monitor, std::string& status))
{
    std::string status;
    const int result = test(*monitor(), status);
    set_status_text(status);
    return result;
}

int LEReactorProbe::run_check()
{
    LNMonitor* m = monitor();
    if (m == nullptr)
        return ColorGray;
    statusText_.clear();
    errorText_.clear();
    statusWritten_ = false;
    errorWritten_ = false;

    int r = ColorBlack;
    try {
        // Settings the check cannot run with end it before any connection.
        if (const std::optional<std::string> timing = m->timingFault())
            throw LCError(*timing);
        if (const auto fault = LEParamRules::fault(m->monitorKind(), [this](const std::string& key) { return param(key); }))
            throw LCError(fault->text);
        const std::string share = share_name();
        std::unique_ptr<LCRemoteResource> connection;
        if (!share.empty()) {
            const std::string host = m->device() != nullptr ? m->device()->uncRoot() : std::string();
            connection = std::make_unique<LCRemoteResource>(host, param("user"), param("x_passwd"), share, share_timeout(),
                                                            &stop_);
        }
        resource_ = connection.get();
        try {
            if (connection && connection->result() != 0) {
                set_error_text(connection->error_text());
                throw LCError(std::string());
            }
            r = check();
        } catch (...) {
            files_.reset();
            resource_ = nullptr;
            throw;
        }
        // The connection goes before the result is written, as the check's
        // last outward step.
        files_.reset();
        resource_ = nullptr;
    } catch (const LCError& e) {
        if (!e.message().empty())
            set_error_text(e.message());
        else
            errorWritten_ = true;
        statusWritten_ = false;
        r = ColorBlack;
    } catch (const std::exception& e) {
        // Nothing leaves the thread body: any other failure is the check's.
        set_error_text(e.what());
        statusWritten_ = false;
        r = ColorBlack;
    }
    return r;
}

void LEReactorProbe::update_state()
{
    Guard guard(lock_);
    LNMonitor* m = monitor_;
    // A probe let go (its monitor removed or refreshed) reports nothing:
    // the monitor shows what the removal set, or belongs to a new probe.
    if (m == nullptr || stop_requested())
        return;
    const ACE_Time_Value taken = end_time_ - start_time_;
    const int responseTime = taken < ACE_Time_Value::zero ? 0 : static_cast<int>(taken.sec() * 1000 + taken.usec() / 1000);

    bool paused = false;
    bool changed = false;
    int previous = ColorGray;
    std::string statusText;
    const int result = result_;
    m->changeResult([&](LNMonitor::Result& r) {
        // A monitor paused while its check ran shows no check: the result
        // is dropped and the pause stays, so a later run resumes it.
        if (r.runState == RunPaused) {
            paused = true;
            return;
        }
        previous = r.color;
        changed = result != previous;
        r.color = result;
        r.runState = RunScheduled;
        if (statusWritten_)
            r.statusText = statusText_;
        if (errorWritten_)
            r.errorText = errorText_;
        switch (r.color) {
        case ColorGreen:
            if (r.statusText == "Checking")
                r.statusText = "Green";
            break;
        case ColorRed:
            if (r.statusText == "Checking")
                r.statusText = "Red";
            break;
        case ColorBlack:
            r.statusText = r.errorText;
            break;
        default:
            r.statusText.clear();
            break;
        }
        r.statusText = reasoned_status(r.color, r.statusText);
        r.responseTime = responseTime;
        r.colorChanged = changed;
        r.unchanged = !changed;
        if (changed)
            r.lastChange = platform::localNow();
        statusText = r.statusText;
    });
    if (paused)
        return;
    announce_result(context_, *m, previous, result, statusText, "PROB: update state..");
}

void LEReactorProbe::set_status_text(const std::string& text)
{
    statusText_ = status_text(text);
    statusWritten_ = !statusText_.empty();
}

void LEReactorProbe::set_error_text(const std::string& text)
{
    errorText_ = status_text(text);
    errorWritten_ = true;
}

std::string LEReactorProbe::unc_path(const std::string& path) const
{
    Guard guard(lock_);
    const std::string root = monitor_ != nullptr && monitor_->device() != nullptr ? monitor_->device()->uncRoot() : "\\\\";
    return root + path;
}

bool LEReactorProbe::device_is_local() const
{
    LNMonitor* m = monitor();
    if (m == nullptr)
        return true;
    const std::string address = m->ipAddress();
    return address.empty() || isLocalAddress(address);
}

bool LEReactorProbe::is_local_path(const std::string& path) const
{
    return !path.empty() && path[0] == '/' && device_is_local();
}

std::string LEReactorProbe::device_path(const std::string& path) const
{
    return is_local_path(path) ? path : unc_path(path);
}

LEFileAccess& LEReactorProbe::files()
{
    if (!files_)
        files_ = std::make_unique<LEFileAccess>(resource_, &stop_);
    return *files_;
}

std::string LEReactorProbe::param(const std::string& key) const
{
    LNMonitor* m = monitor();
    return m != nullptr ? m->getParam(key) : std::string();
}

long LEReactorProbe::number(const std::string& key) const
{
    // The rule's number: run_check refused every other text before the
    // check began, and none at all reads as 0.
    return writtenNumber(param(key)).value_or(0);
}

int LEReactorProbe::share_timeout() const
{
    LNMonitor* m = monitor();
    const int seconds = m != nullptr ? m->timeout() : 0;
    return seconds < 1 ? kDefaultShareTimeout : seconds;
}

ACE_Time_Value LEReactorProbe::local_time() const
{
    // Monotonic: a response time must not jump with the wall clock.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ACE_Time_Value(ts);
}

void LEReactorProbe::finish()
{
    handler_->finish_notice(this);
}
