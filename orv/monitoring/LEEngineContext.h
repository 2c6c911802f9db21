// What the engine thread hands to its factories and handlers: the message
// sink, the reactor, the name resolver. A plain value; what it points to
// belongs to the engine thread and outlives every factory and handler.
#pragma once

class ACE_Reactor;
class LEMessageSink;
class LEResolver;
class LEStartPacer;
class LETCPLoad;

struct LEEngineContext
{
    LEMessageSink* sink = nullptr;  // may be null: messages go nowhere
    ACE_Reactor* reactor = nullptr;
    LEResolver* resolver = nullptr;
    void* icmpModule = nullptr;     // the loaded ICMP library, for the ICMP checks
    LETCPLoad* load = nullptr;      // the TCP checks' slots (the thread-based checks only tell it their lateness); null: unbounded
    LEStartPacer* pacer = nullptr;  // checks due together; null: none paced
};
