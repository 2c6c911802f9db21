// What follows a result written into a monitor, the same for TCP handlers
// (engine thread) and thread-based probes (their own thread): statistics,
// one message to the window, then the monitor's actions.
#pragma once

struct LEEngineContext;
class LNMonitor;

// `previous` is the colour before this result, `color` the new one;
// `refreshText` is the static text of the refresh message when the colour
// stayed the same (it names the layer: "HNDL: ", "PROB: ").
void announce_result(const LEEngineContext& context, LNMonitor& monitor, int previous, int color,
                     const char* refreshText);
