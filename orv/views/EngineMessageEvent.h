// One engine message on its way to the main window: a posted event whose
// type is the message number (1025 to 1028), carrying the message as a value
// and the generation of the engine that sent it. Made on an engine or probe
// thread, delivered and deleted on the GUI thread.
#pragma once

#include "model/LEMessageSink.h"

#include <QEvent>

class EngineMessageEvent final : public QEvent
{
public:
    EngineMessageEvent(const LEMessage& message, int generation);

    // The message's element is named by id and looked up on arrival: it may
    // be gone by then.
    const LEMessage& message() const { return message_; }
    // Each engine the window starts has its own; a message of an engine the
    // window has already replaced is stale.
    int generation() const { return generation_; }

    static bool isEngineMessage(int type)
    {
        return type >= LEMessageSink::WM_ENGINE_NOTICE && type <= LEMessageSink::WM_MONITOR_RESULT;
    }

private:
    LEMessage message_;
    int generation_;
};
