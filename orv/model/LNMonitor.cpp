/*
 * Implements the monitor's locked state: settings, parameters, result, statistics and the owned
 * actions all sit behind lock_, and accessors copy values out under it. The engine reads the
 * service port, address and interval. After a check it records statistics and calls fireActions,
 * which asks each action for its run view and fires the due ones. actionSource copies what an
 * action run needs while the monitor still exists. In the functions here, device texts are read
 * only while lock_ is not held, each under the device's own lock.
 */
#include "model/LNMonitor.h"

#include "common/LCUtils.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNParamDefaults.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {

// The leading decimal number of a parameter text ("25", " 8080x"); 0 for
// none or for a value that is no port.
int portNumber(const std::string& text)
{
    // strtol leaves errno alone on success, so it is reset here and ERANGE then belongs to this
    // call.
    errno = 0;
    char* end = nullptr;
    // strtol skips leading blanks and stops at the first non-digit: " 8080x" gives 8080. A
    // negative number or one above 65535 gives 0.
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || v < 0 || v > 65535)
        return 0;
    return static_cast<int>(v);
}

std::uint32_t systemTick()
{
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // The boot clock keeps counting while the system is suspended. Milliseconds are cut to 32
    // bits, so the tick wraps after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

} // namespace

LNMonitor::LNMonitor(int id, LNDevice* device, const std::string& name, int monitorKind, int interval)
    : LNElement(id, ElementMonitor), device_(device), name_(name), monitorKind_(monitorKind), interval_(interval)
{
    // cursor_ at end means no current action until firstAction.
    cursor_ = actions_.end();
    // Stamped at creation, so lastChange holds a real time before any check.
    result_.lastChange = platform::localNow();
}

LNMonitor::~LNMonitor()
{
    // Actions are moved out under the lock and disposed after it, as in removeAction, so disposing
    // never runs with lock_ held.
    std::map<int, LNAction*> actions;
    {
        std::lock_guard guard(lock_);
        actions.swap(actions_);
        // After the swap the old cursor points into the local map, so it is reset to the end of
        // the now empty actions_.
        cursor_ = actions_.end();
    }
    for (auto& [id, action] : actions)
        LNAction::dispose(action);
}

// Each expansion defines one locked getter and setter, for plain fields and result_ fields alike.
#define ORV_MONITOR_FIELD(type, getter, setter, member) \
    type LNMonitor::getter() const                      \
    {                                                   \
        std::lock_guard guard(lock_);                   \
        return member;                                  \
    }                                                   \
    void LNMonitor::setter(type value)                  \
    {                                                   \
        std::lock_guard guard(lock_);                   \
        member = value;                                 \
    }

ORV_MONITOR_FIELD(int, monitorKind, setMonitorKind, monitorKind_)
ORV_MONITOR_FIELD(int, timeoutTimerId, setTimeoutTimerId, timeoutTimerId_)
ORV_MONITOR_FIELD(int, runState, setRunState, result_.runState)
ORV_MONITOR_FIELD(int, color, setColor, result_.color)
ORV_MONITOR_FIELD(bool, handedToEngine, setHandedToEngine, handedToEngine_)

#undef ORV_MONITOR_FIELD

int LNMonitor::interval() const
{
    std::lock_guard guard(lock_);
    return interval_;
}

void LNMonitor::setInterval(int seconds)
{
    std::lock_guard guard(lock_);
    interval_ = seconds;
    // A number that is set replaces any text kept as unreadable, so timingFault stops reporting
    // the interval.
    unreadInterval_.reset();
}

int LNMonitor::timeout() const
{
    std::lock_guard guard(lock_);
    return timeout_;
}

void LNMonitor::setTimeout(int seconds)
{
    std::lock_guard guard(lock_);
    timeout_ = seconds;
    // As with the interval, a set timeout clears the unread text.
    unreadTimeout_.reset();
}

std::optional<std::string> LNMonitor::unreadInterval() const
{
    std::lock_guard guard(lock_);
    return unreadInterval_;
}

// Keeps the text as written when it could not be read as a number; interval_ stays as it was.
void LNMonitor::keepUnreadInterval(const std::string& text)
{
    std::lock_guard guard(lock_);
    unreadInterval_ = text;
}

std::optional<std::string> LNMonitor::unreadTimeout() const
{
    std::lock_guard guard(lock_);
    return unreadTimeout_;
}

void LNMonitor::keepUnreadTimeout(const std::string& text)
{
    std::lock_guard guard(lock_);
    unreadTimeout_ = text;
}

std::optional<int> LNMonitor::storedSeconds(const std::string& text)
{
    // Example: "3000000000" fits a long but exceeds INT_MAX (2147483647), so nothing is returned.
    const std::optional<long> number = writtenNumber(text);
    if (!number || *number < INT_MIN || *number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*number);
}

std::string LNMonitor::unreadSecondsText(const char* what, const std::string& text)
{
    const std::string named = std::string("The ") + what + " " + quotedValue(text) + " is not a whole number of seconds";
    // Written as a number, it is one, only out of what the field holds.
    if (writtenNumber(text) || writtenPastLong(text))
        return named + " from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ".";
    // Text that is not written as a number at all ends without a range.
    return named + ".";
}

std::optional<std::string> LNMonitor::timingFault() const
{
    std::lock_guard guard(lock_);
    // The interval is checked first, so when both texts are unread only the interval is reported.
    if (unreadInterval_)
        return unreadSecondsText("interval", *unreadInterval_);
    if (unreadTimeout_)
        return unreadSecondsText("timeout", *unreadTimeout_);
    return std::nullopt;
}

#define ORV_MONITOR_TEXT(getter, setter, member)     \
    std::string LNMonitor::getter() const            \
    {                                                \
        std::lock_guard guard(lock_);                \
        return member;                               \
    }                                                \
    void LNMonitor::setter(const std::string& text)  \
    {                                                \
        std::lock_guard guard(lock_);                \
        member = text;                               \
    }

ORV_MONITOR_TEXT(name, setName, name_)
ORV_MONITOR_TEXT(description, setDescription, description_)
ORV_MONITOR_TEXT(statusText, setStatusText, result_.statusText)
ORV_MONITOR_TEXT(errorText, setErrorText, result_.errorText)

#undef ORV_MONITOR_TEXT

std::string LNMonitor::loggedName() const
{
    std::string path;
    // Appends one name, with " / " before every name but the first.
    const auto add = [&path](const std::string& name) {
        if (!path.empty())
            path += " / ";
        // A slash or a backslash in a name gets a backslash before it: " / "
        // parts the path's names and nothing else.
        for (const char c : logLineText(name, kLoggedNameLimit)) {
            if (c == '/' || c == '\\')
                path += '\\';
            path += c;
        }
    };
    // Without a device the path is only the monitor's own name; a device without a group adds just
    // its name.
    if (device_ != nullptr) {
        if (const LNGroup* group = device_->parentGroup())
            add(group->name());
        add(device_->name());
    }
    // name() takes lock_ itself, so loggedName holds no lock while it reads the group and device
    // names.
    add(name());
    return std::to_string(id()) + " (" + path + ")";
}

void LNMonitor::setParam(const std::string& key, const std::string& value)
{
    std::lock_guard guard(lock_);
    // A new value drops any kept check value for the key, so getParam returns what was just set.
    params_[key] = value;
    checkValues_.erase(key);
}

std::string LNMonitor::getParam(const std::string& key) const
{
    std::lock_guard guard(lock_);
    // A kept check value wins over the stored one until storeCheckValues moves it into params_.
    if (const auto kept = checkValues_.find(key); kept != checkValues_.end())
        return kept->second;
    const auto it = params_.find(key);
    // A missing key gives the kind's default without inserting it, so params() holds only keys
    // that were set.
    return it == params_.end() ? LNParamDefaults::of(monitorKind_, key) : it->second;
}

std::map<std::string, std::string> LNMonitor::params() const
{
    std::lock_guard guard(lock_);
    return params_;
}

void LNMonitor::keepCheckValue(const std::string& key, const std::string& value)
{
    std::lock_guard guard(lock_);
    // Shadows params_ for getParam, while params() does not show it until storeCheckValues.
    checkValues_[key] = value;
}

void LNMonitor::storeCheckValues()
{
    std::lock_guard guard(lock_);
    // Every kept value overwrites the stored one, and the kept map is then emptied.
    for (auto& [key, value] : checkValues_)
        params_[key] = std::move(value);
    checkValues_.clear();
}

std::string LNMonitor::ipAddress() const
{
    return device_ ? device_->ipAddress() : std::string();
}

int LNMonitor::servicePortLocked()
{
    // The caller must hold lock_, because this reads monitorKind_ and params_.
    return servicePortOf(monitorKind_, params_);
}

int LNMonitor::servicePortOf(int kind, const std::map<std::string, std::string>& params)
{
    // Reading adds no key: an action's firing asks for the port, and a
    // firing must not change what the project saves. An empty port is none:
    // the kind's own then, as for a missing one.
    const auto param = [kind, &params](const char* key) {
        const auto it = params.find(key);
        // Example: an SMTP monitor with serverPort "" is treated as having none and gets
        // LNParamDefaults' value.
        return it == params.end() || it->second.empty() ? LNParamDefaults::of(kind, key) : it->second;
    };
    switch (kind) {
    case MonitorTcp:
    case MonitorHttp: {
        // A port that urlPort finds in the request and that lies in 1..65535 wins; otherwise
        // serverPort is used, for example when the URL names no port and gives 0.
        const int port = urlPort(param("request")).port;
        return port > 0 && port <= 65535 ? port : portNumber(param("serverPort"));
    }
    case MonitorFtp:
    case MonitorSmtp:
    case MonitorPop3:
    case MonitorImap:
    case MonitorTelnet:
        return portNumber(param("serverPort"));
    case MonitorMailRoundTrip:
    case MonitorNntp:
    case MonitorDns: {
        // No dialog writes a port for these kinds, so a project usually has
        // none: the protocol's own port then, or they could never connect.
        const int port = portNumber(param("serverPort"));
        if (port > 0)
            return port;
        // Example: a DNS monitor with serverPort "abc" or "0" gets 0 from portNumber, so 53.
        return kind == MonitorMailRoundTrip ? 25 : kind == MonitorNntp ? 119 : 53;
    }
    default:
        // ICMP, Windows and file kinds, and unknown kinds, have no service port.
        return 0;
    }
}

int LNMonitor::servicePort()
{
    std::lock_guard guard(lock_);
    return servicePortLocked();
}

ACE_INET_Addr LNMonitor::getAddress()
{
    // servicePort gives only 0..65535, so the value fits a u_short.
    const u_short port = static_cast<u_short>(servicePort());
    const std::string host = ipAddress();
    ACE_INET_Addr addr;
    // The host is taken as IPv4; when it is empty or set() fails, the result is the any-address
    // with the same port.
    if (host.empty() || addr.set(port, host.c_str(), 1, AF_INET) != 0)
        addr.set(port, static_cast<ACE_UINT32>(INADDR_ANY));
    return addr;
}

ACE_Time_Value LNMonitor::getInterval() const
{
    // The interval is in whole seconds.
    return ACE_Time_Value(interval());
}

std::string LNMonitor::kindName() const
{
    return kindName(monitorKind());
}

// Mail round trip, NNTP, DNS, MonitorNone and unknown codes have no name here and give "".
std::string LNMonitor::kindName(int kind)
{
    switch (kind) {
    case MonitorIcmp: return "ICMP-ping";
    case MonitorTcp: return "TCP-port";
    case MonitorHttp: return "HTTP";
    case MonitorFtp: return "FTP";
    case MonitorSmtp: return "SMTP";
    case MonitorPop3: return "POP";
    case MonitorImap: return "IMAP";
    case MonitorTelnet: return "Telnet";
    case MonitorEventLog: return "Event log";
    case MonitorServiceState: return "Service state";
    case MonitorRegistry: return "Registry state";
    case MonitorPerformance: return "System performance";
    case MonitorFileExists: return "File existence";
    case MonitorFileSize: return "File size";
    case MonitorFileCount: return "File count";
    case MonitorFileCompare: return "File compare";
    case MonitorDiskSpace: return "Disk space";
    case MonitorFileCrc: return "File CRC32";
    case MonitorFileContent: return "File content";
    default: return "";
    }
}

LNMonitor::Result LNMonitor::result() const
{
    std::lock_guard guard(lock_);
    return result_;
}

int LNMonitor::getActiveColor() const
{
    std::lock_guard guard(lock_);
    // Only a scheduled or checking monitor shows its colour; a stopped or paused one reads gray.
    return result_.runState == RunScheduled || result_.runState == RunChecking ? result_.color : ColorGray;
}

LNMonStat LNMonitor::statistics() const
{
    std::lock_guard guard(lock_);
    // The copy includes the whole history deque; counts() gives the list view's numbers without
    // it.
    return stat_;
}

LNMonStat::Counts LNMonitor::counts() const
{
    std::lock_guard guard(lock_);
    return stat_.counts();
}

void LNMonitor::updateStatistics()
{
    // Wall time and the boot-clock tick are taken together, so the statistics' time and tick
    // describe one moment.
    updateStatistics(platform::localNow(), systemTick());
}

void LNMonitor::updateStatistics(const platform::SystemTime& now, std::uint32_t tick)
{
    std::lock_guard guard(lock_);
    // Reads result_ as it stands, so the check's colour and response time must be stored before
    // this call.
    stat_.record(result_.color, interval_, result_.responseTime, now, tick);
}

void LNMonitor::clearHistory()
{
    std::lock_guard guard(lock_);
    stat_.clearHistory();
}

bool LNMonitor::statisticsChanged() const
{
    std::lock_guard guard(lock_);
    return stat_.changed;
}

void LNMonitor::setStatisticsChanged(bool value)
{
    std::lock_guard guard(lock_);
    stat_.changed = value;
}

bool LNMonitor::addAction(LNAction* action)
{
    if (!action)
        return false;
    std::lock_guard guard(lock_);
    // A second action with an id already present is refused: false, and the map unchanged.
    return actions_.emplace(action->id(), action).second;
}

void LNMonitor::removeAction(LNAction* action)
{
    if (!action)
        return;
    {
        std::lock_guard guard(lock_);
        const auto it = actions_.find(action->id());
        // An action that only shares the id of an entry is left alone.
        if (it == actions_.end() || it->second != action)
            return;
        // Erasing the cursor's entry would leave cursor_ dangling, so it moves to end first.
        if (cursor_ == it)
            cursor_ = actions_.end();
        actions_.erase(it);
    }
    // Outside the lock: freeing may wait for a run's thread to be joined.
    LNAction::dispose(action);
}

int LNMonitor::actionCount() const
{
    std::lock_guard guard(lock_);
    return static_cast<int>(actions_.size());
}

LNAction* LNMonitor::findAction(int id) const
{
    std::lock_guard guard(lock_);
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void LNMonitor::firstAction()
{
    std::lock_guard guard(lock_);
    // With no actions, cursor_ is already end.
    if (!actions_.empty())
        cursor_ = actions_.begin();
}

void LNMonitor::nextAction()
{
    std::lock_guard guard(lock_);
    // At end nothing moves, so a firstAction, currentAction, nextAction loop stops when
    // currentAction() returns nullptr.
    if (cursor_ != actions_.end())
        ++cursor_;
}

LNAction* LNMonitor::currentAction() const
{
    std::lock_guard guard(lock_);
    return cursor_ == actions_.end() ? nullptr : cursor_->second;
}

bool LNMonitor::hasActionNamed(const std::string& name) const
{
    std::lock_guard guard(lock_);
    // Each action's name is read while lock_ is held.
    return std::any_of(actions_.begin(), actions_.end(), [&](const auto& entry) { return entry.second->name() == name; });
}

std::vector<LNAction*> LNMonitor::actionList() const
{
    std::lock_guard guard(lock_);
    std::vector<LNAction*> list;
    list.reserve(actions_.size());
    for (const auto& [id, action] : actions_)
        list.push_back(action);
    // The pointers stay owned by the monitor; removeAction or the destructor disposes them.
    return list;
}

int LNMonitor::fireActions()
{
    std::lock_guard guard(lock_);
    if (actions_.empty())
        return 0;
    const int color = result_.color;
    // A count of one means this is the first green, red or black check recorded; gray checks are
    // not counted.
    const bool firstCounted = stat_.countedChecks() == 1;
    // Its own iterator: the GUI's cursor must not move under the dialog.
    for (auto& [id, action] : actions_) {
        // countRun is called with the colour for every action, before any of the tests below.
        const LNAction::RunView v = action->countRun(color);
        if (!v.enabled || !v.runsOnColor)
            continue;
        if (firstCounted && !v.onstartup)
            continue;
        // With after 1, the action fires when the colour changed, or at every such check when
        // repeatedly is set.
        if (v.after == 1) {
            if (result_.colorChanged || v.repeatedly)
                action->fire();
            ++stat_.firings;
        } else if (v.runCount == v.after || (v.runCount > v.after && v.repeatedly && v.runCount % v.after == 0)) {
            action->fire();
            ++stat_.firings;
        }
    }
    // The result is 0 in every case.
    return 0;
}

LNActionSource LNMonitor::actionSource()
{
    LNActionSource s;
    s.hasMonitor = true;
    // id() needs no lock: it is set before the monitor reaches other threads and does not change
    // after.
    s.monitorId = id();
    {
        std::lock_guard guard(lock_);
        s.monitorName = name_;
        s.description = description_;
        s.statusText = result_.statusText;
        s.monitorKind = monitorKind_;
        s.color = result_.color;
        // Called under lock_, since servicePortLocked reads params_ and monitorKind_.
        s.port = servicePortLocked();
    }
    // Device texts are read after lock_ is released, each under the device's own lock, so they may
    // come from different moments.
    if (device_) {
        s.hasDevice = true;
        s.deviceName = device_->name();
        s.hostName = device_->hostName();
        s.ipAddress = device_->ipAddress();
        s.uncRoot = device_->uncRoot();
        s.deviceUser = device_->user();
        s.devicePassword = device_->password();
    }
    return s;
}
