// The engine's messages about one monitor, built in one place for the TCP
// handlers (engine thread), the thread-based probes (their own thread) and
// both factories: what follows a result written into a monitor (statistics,
// one message to the window, then the monitor's actions), and the messages
// of the monitor operations (add, pause, run, remove, refresh).
#pragma once

#include <string>

struct LEEngineContext;
struct LEMessage;
class LNMonitor;

// The status text a check's result shows, whatever kind of check made it:
// a red or black result always says why, so the list, the monitor log and
// %RESULT% never show a failure without a reason. `status` is what the
// check said; a failure that said nothing gets a text that says so.
// Both result writers (the TCP handlers' and the probes') pass it.
std::string reasoned_status(int color, const std::string& status);
// The texts of a red and of a black result that came without a reason.
inline constexpr const char* kRedWithoutReason = "Fail: the check gave no reason.";
inline constexpr const char* kBlackWithoutReason = "Error: the check could not be made and gave no reason.";

// `previous` is the colour before this result, `color` the new one and
// `statusText` the status text the result wrote; `refreshText` is the static
// text of the refresh message when the colour stayed the same (it names the
// layer: "HNDL: ", "PROB: ").
void announce_result(const LEEngineContext& context, LNMonitor& monitor, int previous, int color,
                     const std::string& statusText, const char* refreshText);

// The word of the colour the monitor shows before an operation, as the
// window reads it; `none` for a monitor that shows no colour (paused or not
// scheduled).
const char* color_before(const LNMonitor& monitor, const char* none);

// The element the messages of a removal name: for ElementGroup the group
// above the monitor's device, ElementDevice the device, ElementMonitor the
// monitor; 0 (none) for anything else or a missing element.
int report_element(const LNMonitor& monitor, int reportKind);

// A message about `monitor` carrying what it shows now: its colour while it
// is in the engine and not paused (else gray), its run state and its status
// text. `text` is a static text of the program.
LEMessage monitor_message(int message, const char* text, const LNMonitor& monitor, int elementId);

// monitor_message() to the context's sink, when there is one.
void post_monitor_message(const LEEngineContext& context, int message, const char* text, const LNMonitor& monitor,
                          int elementId);

// The monitor is not being checked (stopped, or paused): `runState` and no
// texts; `gray` also drops its colour and response time.
void set_idle(LNMonitor& monitor, int runState, bool gray);
