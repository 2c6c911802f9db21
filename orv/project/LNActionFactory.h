// Makes the action object of a type code (LNActionKind 1 to 11) for the
// project reader and the action dialog. One table maps each code to its
// class. Static; any thread.
#pragma once

class LNAction;
class LNMonitor;

class LNActionFactory
{
public:
    // A new action of the type for the monitor, with the base settings; the
    // caller owns it until LNMonitor::addAction takes it (free it with
    // LNAction::dispose otherwise). Null for a code without a kind.
    static LNAction* create(int type, LNMonitor* monitor);
    static bool knows(int type);
};
