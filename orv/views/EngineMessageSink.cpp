#include "views/EngineMessageSink.h"

#include "views/EngineMessageEvent.h"

#include <QCoreApplication>

EngineMessageSink::EngineMessageSink(QObject* receiver, int generation) : receiver_(receiver), generation_(generation)
{
}

void EngineMessageSink::post(const LEMessage& message)
{
    if (!EngineMessageEvent::isEngineMessage(message.message))
        return;  // no number of ours: the window would not know the event
    QCoreApplication::postEvent(receiver_, new EngineMessageEvent(message, generation_));
}
