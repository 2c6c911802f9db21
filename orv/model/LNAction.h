// Base of the action kinds: settings, parameters, result, and the thread on
// which each firing runs the kind's work and leaves one action-log record.
// Owned by its monitor; freed only through dispose(), which never frees an
// action under its running thread. Threads: settings are edited on the GUI
// thread and read by the engine side (fireActions) and the action's thread.
// Locks: runLock_ guards the run bookkeeping and the source of the run (taken
// under LNMonitor's lock by fire, and around thread start); lock_ guards the
// settings, parameters, result and error flag and is a leaf.
#pragma once

#include "model/LNActionSource.h"
#include "model/LNEnums.h"
#include "common/ScramblerKey.h"

#include <ace/Task.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LNMonitor;

class LNAction : public ACE_Task_Base
{
public:
    using Params = std::map<std::string, std::string>;
    // A key of a run's copy of the parameters; a missing key reads "".
    static std::string value(const Params& params, const std::string& key);

    // The failure text of a run that the program's end cut short.
    static constexpr const char* kClosingText = "Program is closing.";
    // What fireActions needs of the settings, read in one step.
    struct RunView
    {
        bool enabled = false;
        bool runsOnColor = false;
        int after = 1;
        bool repeatedly = false;
        bool onstartup = false;
        int runCount = 0;
    };

    // Frees the action. When its thread still runs, the action is only
    // marked and frees itself as that run ends; it is never fired again.
    // Safe for null.
    static void dispose(LNAction* action);

    int id() const { return id_; }
    int type() const { return type_; }  // an LNActionKind
    // The owning monitor, or null. Only for the GUI and the engine side:
    // a run reads source() instead, as the monitor may be gone by then.
    LNMonitor* monitor() const { return monitor_; }
    const ScramblerKey& key() const { return key_; }

    std::string name() const;
    void setName(const std::string& name);
    bool enabled() const;
    void setEnabled(bool value);
    // Equal results in a row after which the action fires; below 1 counts as 1.
    int after() const;
    // Also drops a kept unread count: the value set replaces it.
    void setAfter(int count);
    // The project file's "after" text when the number rule does not read it:
    // kept as it stands, saved back so, shown in the dialog and named by
    // every run until a count is set; none when it was read.
    std::optional<std::string> unreadAfter() const;
    void keepUnreadAfter(const std::string& text);
    bool green() const;
    void setGreen(bool value);
    bool red() const;
    void setRed(bool value);
    bool black() const;
    void setBlack(bool value);
    bool repeatedly() const;
    void setRepeatedly(bool value);
    bool onstartup() const;
    void setOnstartup(bool value);
    bool runsOnColor(int color) const;

    // Firing state, counted by the monitor's fireActions.
    int runCount() const;
    int lastColor() const;
    // Forgets the run of equal results (after the dialog changed the action).
    void resetRunCount();
    // Counts one result of `color` into the run and returns the settings
    // the firing rule needs.
    RunView countRun(int color);

    // What the action dialog writes when it confirms: the firing settings
    // and the kind's parameters (set in this order; other keys stay).
    struct Edit
    {
        std::string name;
        bool green = false;
        bool red = false;
        bool black = false;
        int after = 1;
        bool repeatedly = false;
        bool onstartup = false;
        std::vector<std::pair<std::string, std::string>> params;
    };
    // Writes the edit and resets the firing state (run count 0, last colour
    // -1) in one step under the settings lock: a firing rule or a run's copy
    // of the parameters sees the action wholly before or wholly after it.
    // The enabled flag is not touched.
    void applyEdit(const Edit& edit);

    // A missing key reads "" and stays missing: the action dialog's load
    // only reads, so it does not change what the project saves.
    std::string getParam(const std::string& key) const;
    void setParam(const std::string& key, const std::string& value);
    Params params() const;

    std::string result() const;
    void setResult(const std::string& text);
    bool isError() const;

    // Starts one run on a new thread with the monitor's data as of now; a
    // firing while the previous run still goes is dropped. Returns 0.
    virtual int fire();
    // One run as fire starts it, with the monitor's data the caller gives:
    // the monitor dialog's Test runs with what the dialog shows. Returns 0.
    int fireWith(const LNActionSource& source);
    // The thread body: execute(), any failure turned into the error flag
    // and the result text, then one action-log record; a failed run is also
    // told to the maintain log (LCActionFailureReport). Returns 0.
    int svc() override;
    // The end of each run's thread (ACE calls it after svc).
    int close(u_long flags = 0) override;

    // Replaces each macro's first occurrence, macros taken in byte order of
    // their names, with the data of the run's source; nothing without a
    // monitor or for an empty text.
    void expandMacros(std::string& text) const;
    void expandMacros(std::string& text, std::chrono::system_clock::time_point now) const;

    // The monitor's data of the run in progress (or the last one). Read it
    // on the action's thread only.
    const LNActionSource& source() const { return source_; }

    // Whether a run's thread has been started and not yet ended.
    bool running() const;

    // The program is ending: every run that waits (a sound, a script, a
    // server's answer) gives up within a second with kClosingText, so the
    // final wait for the action threads is short. Raised by the main window
    // before it waits for them; process-wide and any thread.
    static void raiseClosing();
    static bool closing();
    // Waits up to `limit`; true as soon as the program is closing.
    static bool waitForClosing(std::chrono::milliseconds limit);
    // For a process that opens a new main window after one closed (tests).
    static void resetClosing();

protected:
    // Base settings: enabled, all colours off, after 1, run count 0, last
    // colour -1, the next process-wide id.
    LNAction(LNMonitor* monitor, int type);
    // Protected so that nothing deletes an action under its thread: use
    // dispose(). Kinds keep their destructors protected too.
    ~LNAction() override;

    // The kind's work, on the action's thread. Reports its outcome with
    // setResult and a failure by throwing LCError.
    virtual void execute() = 0;

    // The parameters as they were when this run began, taken in one step:
    // a run never adds a key (so a firing never changes what the project
    // saves) and a dialog edit during the run cannot tear its values. Read
    // on the action's thread only.
    const Params& runParams() const { return runParams_; }

    // Starts the thread of one run with the given source.
    int start(const LNActionSource& source);

private:
    void setError(bool value);
    // The one record each run leaves in the action log.
    void writeLogRecord();

    const int id_;
    const int type_;
    LNMonitor* const monitor_;
    const ScramblerKey key_;

    mutable std::mutex lock_;
    bool enabled_ = true;
    bool isError_ = false;
    int after_ = 1;
    std::optional<std::string> unreadAfter_;
    bool green_ = false;
    bool red_ = false;
    bool black_ = false;
    bool repeatedly_ = false;
    bool onstartup_ = false;
    int runCount_ = 0;
    int lastColor_ = -1;
    std::string name_;
    std::string result_;
    std::map<std::string, std::string> params_;

    mutable std::mutex runLock_;
    int activeRuns_ = 0;      // runs started and not yet past close()
    bool disposed_ = false;   // dispose() came while a run went on
    bool selfDelete_ = false; // the last run's thread frees the action
    LNActionSource source_;   // written under runLock_ only while no run goes on
    Params runParams_;        // the action's thread only
};
