#include "model/LNAction.h"

#include "logs/LCActionFailureReport.h"
#include "logs/LCActionLog.h"
#include "logs/LCActionRecord.h"
#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNActionNumbers.h"
#include "model/LNMonitor.h"
#include "platform/SystemTime.h"

#include <ace/INET_Addr.h>
#include <ace/Log_Msg.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cxxabi.h>
#include <exception>
#include <utility>

namespace {

using Guard = std::lock_guard<std::mutex>;

// Ids of actions are per run of the program and never stored.
std::atomic<int> actionCounter{0};

// The program's end, as every waiting run sees it. Lock: closingLock, a leaf.
std::mutex closingLock;
std::condition_variable closingRaised;
bool closingFlag = false;  // guarded by closingLock

const ScramblerKey& processKey()
{
    static const ScramblerKey key = ScramblerKey::fromEnvironment();
    return key;
}

void replaceFirst(std::string& text, const std::string& macro, const std::string& value)
{
    const std::size_t at = text.find(macro);
    if (at != std::string::npos)
        text.replace(at, macro.size(), value);
}

} // namespace

LNAction::LNAction(LNMonitor* monitor, int type)
    : ACE_Task_Base(nullptr), id_(actionCounter.fetch_add(1)), type_(type), monitor_(monitor), key_(processKey())
{
}

LNAction::~LNAction()
{
    // Joins the last run's thread, which has ended by now (dispose() saw no
    // run going on). A self-freeing action is on that very thread and must
    // not join itself; the thread manager's final wait reaps it.
    if (!selfDelete_)
        wait();
}

void LNAction::dispose(LNAction* action)
{
    if (!action)
        return;
    {
        std::lock_guard<std::mutex> guard(action->runLock_);
        action->disposed_ = true;  // no further run may start
        if (action->activeRuns_ > 0)
            return;  // close() of the last run frees it
    }
    delete action;
}

#define ORV_ACTION_FIELD(type, getter, setter, member) \
    type LNAction::getter() const                      \
    {                                                  \
        Guard guard(lock_);                            \
        return member;                                 \
    }                                                  \
    void LNAction::setter(type value)                  \
    {                                                  \
        Guard guard(lock_);                            \
        member = value;                                \
    }

ORV_ACTION_FIELD(bool, enabled, setEnabled, enabled_)
ORV_ACTION_FIELD(bool, green, setGreen, green_)
ORV_ACTION_FIELD(bool, red, setRed, red_)
ORV_ACTION_FIELD(bool, black, setBlack, black_)
ORV_ACTION_FIELD(bool, repeatedly, setRepeatedly, repeatedly_)
ORV_ACTION_FIELD(bool, onstartup, setOnstartup, onstartup_)

#undef ORV_ACTION_FIELD

int LNAction::after() const
{
    Guard guard(lock_);
    return after_;
}

void LNAction::setAfter(int count)
{
    Guard guard(lock_);
    after_ = count;
    unreadAfter_.reset();
}

std::optional<std::string> LNAction::unreadAfter() const
{
    Guard guard(lock_);
    return unreadAfter_;
}

void LNAction::keepUnreadAfter(const std::string& text)
{
    Guard guard(lock_);
    unreadAfter_ = text;
}

std::string LNAction::name() const
{
    Guard guard(lock_);
    return name_;
}

void LNAction::setName(const std::string& name)
{
    Guard guard(lock_);
    name_ = name;
}

bool LNAction::runsOnColor(int color) const
{
    Guard guard(lock_);
    return (color == ColorGreen && green_) || (color == ColorRed && red_) || (color == ColorBlack && black_);
}

int LNAction::runCount() const
{
    Guard guard(lock_);
    return runCount_;
}

int LNAction::lastColor() const
{
    Guard guard(lock_);
    return lastColor_;
}

void LNAction::resetRunCount()
{
    Guard guard(lock_);
    runCount_ = 0;
    lastColor_ = -1;
}

void LNAction::applyEdit(const Edit& edit)
{
    Guard guard(lock_);
    for (const auto& [key, value] : edit.params)
        params_[key] = value;
    name_ = edit.name;
    green_ = edit.green;
    red_ = edit.red;
    black_ = edit.black;
    after_ = edit.after;
    unreadAfter_.reset();
    repeatedly_ = edit.repeatedly;
    onstartup_ = edit.onstartup;
    runCount_ = 0;
    lastColor_ = -1;
}

LNAction::RunView LNAction::countRun(int color)
{
    Guard guard(lock_);
    if (lastColor_ == color) {
        ++runCount_;
    } else {
        runCount_ = 1;
        lastColor_ = color;
    }
    RunView v;
    v.enabled = enabled_;
    v.runsOnColor = (color == ColorGreen && green_) || (color == ColorRed && red_) || (color == ColorBlack && black_);
    // "after" of 0 (a hand-edited file, or one that did not read as a
    // number) would divide by zero in the repeat rule: it means 1.
    v.after = after_ < 1 ? 1 : after_;
    v.repeatedly = repeatedly_;
    v.onstartup = onstartup_;
    v.runCount = runCount_;
    return v;
}

std::string LNAction::getParam(const std::string& key) const
{
    Guard guard(lock_);
    const auto it = params_.find(key);
    return it == params_.end() ? std::string() : it->second;
}

void LNAction::setParam(const std::string& key, const std::string& value)
{
    Guard guard(lock_);
    params_[key] = value;
}

LNAction::Params LNAction::params() const
{
    Guard guard(lock_);
    return params_;
}

std::string LNAction::result() const
{
    Guard guard(lock_);
    return result_;
}

void LNAction::setResult(const std::string& text)
{
    Guard guard(lock_);
    result_ = text;
}

bool LNAction::isError() const
{
    Guard guard(lock_);
    return isError_;
}

void LNAction::setError(bool value)
{
    Guard guard(lock_);
    isError_ = value;
}

void LNAction::raiseClosing()
{
    {
        Guard guard(closingLock);
        closingFlag = true;
    }
    closingRaised.notify_all();
}

bool LNAction::closing()
{
    Guard guard(closingLock);
    return closingFlag;
}

bool LNAction::waitForClosing(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> guard(closingLock);
    return closingRaised.wait_for(guard, limit, [] { return closingFlag; });
}

void LNAction::resetClosing()
{
    Guard guard(closingLock);
    closingFlag = false;
}

bool LNAction::running() const
{
    std::lock_guard<std::mutex> guard(runLock_);
    return activeRuns_ > 0;
}

int LNAction::fire()
{
    {
        // A disposed action's monitor may be gone: do not ask it.
        std::lock_guard<std::mutex> guard(runLock_);
        if (disposed_ || activeRuns_ > 0)
            return 0;
    }
    return start(monitor_ ? monitor_->actionSource() : LNActionSource{});
}

int LNAction::fireWith(const LNActionSource& source)
{
    return start(source);
}

int LNAction::start(const LNActionSource& source)
{
    std::lock_guard<std::mutex> guard(runLock_);
    if (disposed_ || activeRuns_ > 0)
        return 0;  // one run at a time: this firing is lost
    // The previous run's thread has passed close(); join it so that no
    // ended thread is left unjoined.
    wait();
    source_ = source;
    if (activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, 1, 0, ACE_DEFAULT_THREAD_PRIORITY) == 0)
        ++activeRuns_;
    else
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  No thread for action %d\n"), id_));
    return 0;
}

std::string LNAction::value(const Params& params, const std::string& key)
{
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

int LNAction::svc()
{
    setError(false);
    runParams_ = params();
    const std::optional<std::string> unreadAfter = this->unreadAfter();
    try {
        // A stored number the rule does not read fails the run with the
        // reason: running with a guessed value would do what nobody set.
        if (unreadAfter)
            throw LCError(LNActionNumbers::afterFault(*unreadAfter));
        if (const std::optional<LNActionNumbers::Fault> fault = LNActionNumbers::fault(type_, runParams_))
            throw LCError(fault->text);
        execute();
    } catch (const LCError& e) {
        setError(true);
        setResult(e.message());
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must unwind
    } catch (const std::exception& e) {
        setError(true);
        setResult(std::string("Action failed: ") + e.what());
    } catch (...) {
        setError(true);
        setResult("Action failed with an unknown error.");
    }
    try {
        writeLogRecord();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  Action %d left no log record\n"), id_));
    }
    return 0;
}

int LNAction::close(u_long)
{
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(runLock_);
        --activeRuns_;
        last = disposed_ && activeRuns_ == 0;
        selfDelete_ = last;
    }
    // ACE lowers the task's thread count before calling close() so that
    // close() may free the task.
    if (last)
        delete this;
    return 0;
}

void LNAction::writeLogRecord()
{
    LCActionRecord record;  // its time is now
    record.setTag(0);
    record.setField("TIME_STAMP", dateTimeText(record.time()));
    if (source_.hasMonitor) {
        std::string name, result;
        bool error;
        {
            Guard guard(lock_);
            name = name_;
            result = result_;
            error = isError_;
        }
        record.setField("ACTION_NAME", name);
        record.setField("MONITOR_NAME", source_.monitorName);
        record.setField("DEVICE_NAME", source_.deviceName);
        record.setField("RESULT", result);
        record.setIntField("ACTION_TYPE", type_);
        record.setBoolField("IS_ERROR", error);
    }
    LCActionLog::instance()->add(record);
    LCActionFailureReport::report(record);
}

void LNAction::expandMacros(std::string& text) const
{
    expandMacros(text, std::chrono::system_clock::now());
}

void LNAction::expandMacros(std::string& text, std::chrono::system_clock::time_point now) const
{
    const LNActionSource& s = source_;
    if (text.empty() || !s.hasMonitor)
        return;
    // The same date form as the logs, the lists and the file lines.
    const std::string stamp = dateTimeText(platform::toLocalSystemTime(now));

    std::string ip;
    // Only a text that asks for the address pays for a lookup, which may
    // wait on the resolver.
    if (!s.ipAddress.empty() && text.find("%IP_ADDRESS%") != std::string::npos) {
        // Resolving may block; this runs on the action's own thread.
        ACE_INET_Addr addr;
        char dotted[INET_ADDRSTRLEN] = "";
        if (addr.set(static_cast<u_short>(s.port), s.ipAddress.c_str(), 1, AF_INET) == 0 && addr.get_host_addr(dotted, sizeof dotted))
            ip = dotted;
    }
    const char* colorText = s.color == ColorGreen ? "GREEN" : s.color == ColorRed ? "RED" : s.color == ColorBlack ? "BLACK" : "";

    // In ascending byte order of the macro names: a value holding a later
    // macro is replaced in turn.
    const std::pair<const char*, std::string> macros[] = {
        {"%DESCRIPTION%", s.description},
        {"%DEVICE_NAME%", s.deviceName},
        {"%HOST_NAME%", s.hostName},
        {"%IP_ADDRESS%", ip},
        {"%MONITOR_COLOR%", colorText},
        {"%MONITOR_NAME%", s.monitorName},
        {"%PORT%", std::to_string(s.port)},
        {"%RESULT%", s.statusText},
        {"%TIME_STAMP%", stamp},
    };
    for (const auto& [macro, value] : macros)
        replaceFirst(text, macro, value);
}
