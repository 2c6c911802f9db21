#include "project/LNActionFactory.h"

#include "project/LNAGeneric.h"
#include "model/LNEnums.h"

namespace {

using Maker = LNAction* (*)(LNMonitor*, int);

// Until the kinds have classes of their own, each code gets the stand-in
// that keeps its settings.
LNAction* makeGeneric(LNMonitor* monitor, int type)
{
    return new LNAGeneric(monitor, type);
}

struct Entry
{
    int type;
    Maker make;
};

constexpr Entry kKinds[] = {
    {ActionAlertMsg, makeGeneric},    {ActionAlertFile, makeGeneric},   {ActionAlertPopup, makeGeneric},
    {ActionAlertSound, makeGeneric},  {ActionExecApp, makeGeneric},     {ActionMsgEmail, makeGeneric},
    {ActionMsgJabber, makeGeneric},   {ActionEventLog, makeGeneric},    {ActionRestartComp, makeGeneric},
    {ActionRestartServ, makeGeneric}, {ActionExecScript, makeGeneric},
};

const Entry* find(int type)
{
    for (const Entry& e : kKinds)
        if (e.type == type)
            return &e;
    return nullptr;
}

} // namespace

LNAction* LNActionFactory::create(int type, LNMonitor* monitor)
{
    const Entry* e = find(type);
    return e ? e->make(monitor, type) : nullptr;
}

bool LNActionFactory::knows(int type)
{
    return find(type) != nullptr;
}
