// One check of one device: what to check, how often, the last result, the
// statistics, and the actions that run on results. Owned by the tree facade;
// owns its actions. Threads: the GUI thread edits it; engine and probe
// threads write results, read settings and fire actions; the window reads
// results after the engine's message.
// Lock: lock_ (recursive, because an action's fire() asks the monitor for
// its data while fireActions holds the lock) guards every field below except
// device_, which is set before the monitor is inserted and never changes.
// Lock order: engine handler/probe locks -> LNMonitor::lock_ ->
// LNAction's run lock -> LNDevice::lock_ and LNAction's settings lock (leaves).
#pragma once

#include "model/LNActionSource.h"
#include "model/LNElement.h"
#include "model/LNMonStat.h"
#include "platform/SystemTime.h"

#include <ace/INET_Addr.h>
#include <ace/Time_Value.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class LNAction;
class LNDevice;

class LNMonitor : public LNElement
{
public:
    // The result of the latest check as one consistent value.
    struct Result
    {
        int runState = RunStopped;  // an LNRunState
        int color = ColorGray;      // an LNColor
        bool unchanged = false;     // the last check kept the colour
        bool colorChanged = false;  // the last check changed the colour
        int failureLevel = 0;       // 0 none, 1 the service failed, 2 the check failed
        int responseTime = 0;       // milliseconds
        std::string statusText;
        std::string errorText;
        platform::SystemTime lastChange;  // time of the last colour change
    };

    // The device is not owned and may be null (a monitor placed directly
    // under a group has no address). Creators pass kind -1 and interval 0
    // and set the rest afterwards.
    LNMonitor(int id, LNDevice* device, const std::string& name, int monitorKind, int interval);
    // Disposes of the actions in ascending id order; an action whose thread
    // still runs is freed when that run ends (LNAction::dispose).
    ~LNMonitor() override;

    LNDevice* device() const { return device_; }
    // Only before the monitor is inserted into the tree.
    void setDevice(LNDevice* device) { device_ = device; }

    // Settings.
    std::string name() const;
    void setName(const std::string& name);
    // Where the monitor stands, for a log line: its number and its path in
    // the tree, "12 (group / device / monitor)" (without the parts it has
    // no element for), each name on one line (line breaks and other
    // control characters become blanks, bidirectional controls their
    // codes, as logLineText) and cut to kLoggedNameLimit bytes, a "/" or
    // "\" in a name written "\/" or "\\". Any thread.
    std::string loggedName() const;
    static constexpr std::size_t kLoggedNameLimit = 200;
    std::string description() const;
    void setDescription(const std::string& text);
    int monitorKind() const;  // an LNMonitorKind
    void setMonitorKind(int kind);
    int interval() const;  // seconds between checks
    // Also drops a kept unread interval: the value set replaces it.
    void setInterval(int seconds);
    int timeout() const;  // seconds a check waits for the service
    // Also drops a kept unread timeout.
    void setTimeout(int seconds);
    // The project file's text of the interval or the timeout when it is no
    // whole number as the number rule reads one ("+060", "1e3"): kept as it
    // stands, saved back so, shown in the dialog and named by every check
    // until a value is set; none when the value was read.
    std::optional<std::string> unreadInterval() const;
    void keepUnreadInterval(const std::string& text);
    std::optional<std::string> unreadTimeout() const;
    void keepUnreadTimeout(const std::string& text);
    // A stored interval or timeout by the number rule (writtenNumber): a
    // whole number of seconds an int holds; none for any other text.
    static std::optional<int> storedSeconds(const std::string& text);
    // Why the stored text of the interval or the timeout (`what`) is not
    // taken, in the number rule's words.
    static std::string unreadSecondsText(const char* what, const std::string& text);
    // Why no check of this monitor runs: the kept unread interval, else the
    // kept unread timeout, in unreadSecondsText's words; none when both
    // were read.
    std::optional<std::string> timingFault() const;
    // The pending one-shot time-out of a TCP check, -1 when none.
    int timeoutTimerId() const;
    void setTimeoutTimerId(int id);

    // Parameters of the kind; values in clear, also under "x_" keys. Also
    // drops what a check kept under the key.
    void setParam(const std::string& key, const std::string& value);
    // A missing key reads its kind's default (LNParamDefaults, "" for most)
    // and stays missing: the dialogs' loads and the checks only read, so
    // neither changes what the project saves, and both read one value. A
    // value a check kept under the key is read before the parameter.
    std::string getParam(const std::string& key) const;
    // The parameters the project stores, without what checks kept.
    std::map<std::string, std::string> params() const;
    // What a check remembers of its own from one run to the next (the
    // checksum a file's "change" watch compares with): read by getParam,
    // but no parameter until storeCheckValues, so that running a check
    // never leaves the project changed.
    void keepCheckValue(const std::string& key, const std::string& value);
    // The kept values become parameters, for a save to write them: a
    // recording then outlives the program, as the user saved it.
    void storeCheckValues();

    // The device's IP address text; empty without a device.
    std::string ipAddress() const;
    // The service port of the kind: TCP and HTTP take the port the host part
    // of "request" names ("host:8080/...") or else "serverPort"; FTP to Telnet take
    // "serverPort"; the mail round trip, NNTP and DNS take "serverPort"
    // when it holds a port, else 25, 119 and 53; every other kind 0. A
    // missing "serverPort" reads as getParam reads it (HTTP 80, FTP 21, the
    // mail kinds and Telnet their own port), and stays missing.
    int servicePort();
    // The service port a monitor of `kind` with `params` connects to; 0 for
    // kinds without one.
    static int servicePortOf(int kind, const std::map<std::string, std::string>& params);
    // Host = the device's IP address text, resolved (this may block: not on
    // the engine thread); port = servicePort(). An empty or unresolvable
    // host gives 0.0.0.0: callers treat an empty ipAddress() as no address.
    ACE_INET_Addr getAddress();
    ACE_Time_Value getInterval() const;
    // The display name of the kind; "" for kinds 0, 9, 14, 100-102 and -1.
    std::string kindName() const;
    static std::string kindName(int kind);

    // Results: written by the engine side, read by the window.
    Result result() const;
    // Runs f(Result&) under the lock, so a check's fields change in one step.
    template <class F>
    void changeResult(F&& f)
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        f(result_);
    }
    // Runs f() under the lock, so an edit of settings and parameters made
    // through the setters reaches a check or a firing whole.
    template <class F>
    void editSettings(F&& f)
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        f();
    }
    int runState() const;
    void setRunState(int state);
    int color() const;
    void setColor(int color);
    std::string statusText() const;
    void setStatusText(const std::string& text);
    std::string errorText() const;
    void setErrorText(const std::string& text);
    // The colour while the monitor is scheduled or being checked, else gray.
    int getActiveColor() const;

    // Set when an add request for this monitor was queued to an engine and
    // cleared when a remove request has completed: until then the engine may
    // hold the monitor even though its run state still reads 0.
    bool handedToEngine() const;
    void setHandedToEngine(bool value);

    // Statistics.
    LNMonStat statistics() const;
    // Only the colour counts: no copy of the history.
    LNMonStat::Counts counts() const;
    // Counts the current result as one check (now, with the system tick).
    void updateStatistics();
    void updateStatistics(const platform::SystemTime& now, std::uint32_t tick);
    // Empties the colour history; counts, sums and times stay.
    void clearHistory();
    bool statisticsChanged() const;
    void setStatisticsChanged(bool value);

    // Actions (owned). addAction is false, and the caller keeps the action,
    // when one with that id is present already.
    bool addAction(LNAction* action);
    // Disposes of the action when it is one of this monitor's.
    void removeAction(LNAction* action);
    int actionCount() const;
    LNAction* findAction(int id) const;
    // The GUI's walk: first, then actionCount() times current and next.
    void firstAction();
    void nextAction();
    LNAction* currentAction() const;
    bool hasActionNamed(const std::string& name) const;
    // The actions in ascending id order (for saving and listing).
    std::vector<LNAction*> actionList() const;

    // Runs the actions that the current result calls for; the engine side
    // calls it after updateStatistics and its message. Returns 0.
    int fireActions();

    // What an action run needs of this monitor and its device, now.
    LNActionSource actionSource();

private:
    int servicePortLocked();

    LNDevice* device_;

    mutable std::recursive_mutex lock_;
    std::string name_;
    std::string description_;
    int monitorKind_;
    int interval_;
    int timeout_ = 0;
    std::optional<std::string> unreadInterval_;
    std::optional<std::string> unreadTimeout_;
    int timeoutTimerId_ = 0;
    std::map<std::string, std::string> params_;
    std::map<std::string, std::string> checkValues_;
    std::map<int, LNAction*> actions_;
    std::map<int, LNAction*>::iterator cursor_;
    Result result_;
    bool handedToEngine_ = false;
    LNMonStat stat_;
};
