// Turns the engine's messages into events posted to the main window. One
// sink per engine the window starts, owned by the window and kept until that
// engine's thread has ended. post() on engine and probe threads; it only
// queues (QCoreApplication::postEvent is thread-safe).
#pragma once

#include "model/LEMessageSink.h"

class QObject;

class EngineMessageSink final : public LEMessageSink
{
public:
    // `receiver` must outlive the sink's engine.
    EngineMessageSink(QObject* receiver, int generation);

    using LEMessageSink::post;
    void post(const LEMessage& message) override;

    int generation() const { return generation_; }

private:
    QObject* const receiver_;
    const int generation_;
};
