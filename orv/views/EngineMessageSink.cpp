/*
 * Passes each engine message with one of the window's numbers to the batch and drops any other;
 * the batch does the posting.
 */
#include "views/EngineMessageSink.h"

#include "views/EngineMessageBatch.h"
#include "views/EngineMessageEvent.h"

EngineMessageSink::EngineMessageSink(QObject* receiver, int generation)
    : generation_(generation), batch_(EngineMessageBatch::make(receiver, generation))
{
}

EngineMessageSink::~EngineMessageSink() = default;

void EngineMessageSink::post(const LEMessage& message)
{
    // Any other number would arrive as an event type that the window has no handling for.
    if (!EngineMessageEvent::isEngineMessage(message.message))
        return;  // no number of ours: the window would not know the message
    batch_->append(message);
}

void EngineMessageSink::setPace(std::chrono::milliseconds pace)
{
    batch_->setPace(pace);
}
