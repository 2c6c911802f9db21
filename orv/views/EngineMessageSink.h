// Turns the engine's messages into events posted to the main window, many
// messages to an event (EngineMessageBatch). One sink per engine the window
// starts, owned by the window and kept until that engine's thread has ended.
// post() on engine and probe threads; it only queues.
#pragma once

#include "model/LEMessageSink.h"

#include <chrono>
#include <memory>

class EngineMessageBatch;
class QObject;

class EngineMessageSink final : public LEMessageSink
{
public:
    // `receiver` must outlive the sink's engine, and hand every
    // EngineMessageBatchEvent it gets to the event's batch (deliver()).
    EngineMessageSink(QObject* receiver, int generation);
    ~EngineMessageSink() override;

    using LEMessageSink::post;
    void post(const LEMessage& message) override;

    int generation() const { return generation_; }
    // GUI thread: the least time from one delivery to the window to the
    // next (EngineMessageBatch::setPace); 0 at first.
    void setPace(std::chrono::milliseconds pace);

private:
    const int generation_;
    const std::shared_ptr<EngineMessageBatch> batch_;
};
