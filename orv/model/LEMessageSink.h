// Where the engine's messages to the main window go: the window turns each
// into a posted event, tests record them. Called on the engine and probe
// threads, so an implementation only queues. A message names its element by
// id, never by pointer: the receiver looks the id up in the tree when the
// message arrives, and the element may have been removed by then.
#pragma once

#include "platform/SystemTime.h"

#include <string>

// One engine message as a value; a copy travels, so the engine moves on.
struct LEMessage
{
    int message = 0;        // one of LEMessageSink::Message
    // A static text of the program (never freed). For WM_MONITOR_RESULT it
    // is the word of the colour the monitor showed before the change
    // ("green", "red", "black", "gray" or "pause").
    const char* text = "";
    int elementId = 0;      // the element the message names, 0 for none
    int monitorId = 0;      // the monitor concerned, 0 for engine notices
    // What the monitor shows after the change, so the window can keep its
    // colour counts without reading the monitor: its colour while it is in
    // the engine and not paused, else gray (0); and its run state.
    int color = 0;
    int runState = 0;
    // The monitor's status text as the change left it (for a check, the
    // result's own text): the window's monitor log records what the result
    // said, not what the monitor shows when the message arrives, by which
    // time its next check may have begun.
    std::string statusText;
    // When the message was made: a result's record carries this time, not
    // the time the window got round to it (later when the window was held
    // up, so that several results of one monitor could read as one second's).
    platform::SystemTime time = platform::localNow();
};

class LEMessageSink
{
public:
    enum Message {
        WM_ENGINE_NOTICE = 1025,
        WM_ENGINE_ERROR = 1026,
        WM_MONITOR_REFRESH = 1027,
        WM_MONITOR_RESULT = 1028,
    };

    virtual ~LEMessageSink() = default;

    virtual void post(const LEMessage& message) = 0;

    // A message that concerns no monitor state: `text` is a static text,
    // `elementId` the element concerned or 0.
    void post(int message, const char* text, int elementId)
    {
        LEMessage m;
        m.message = message;
        m.text = text;
        m.elementId = elementId;
        post(m);
    }
};
