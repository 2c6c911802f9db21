/*
 * Wraps one engine message as a posted event typed by its number.
 */
#include "views/EngineMessageEvent.h"

EngineMessageEvent::EngineMessageEvent(const LEMessage& message, int generation)
    : QEvent(static_cast<QEvent::Type>(message.message)), message_(message), generation_(generation)
{
}
