/*
 * Maps action type codes to constructors through a fixed table that is searched in order. create
 * builds the kind for a monitor, and knows only reports whether an entry exists.
 */
#include "project/LNActionFactory.h"

#include "actions/LNAAlertFile.h"
#include "actions/LNAAlertMsg.h"
#include "actions/LNAAlertPopup.h"
#include "actions/LNAAlertSound.h"
#include "actions/LNAEventLog.h"
#include "actions/LNAExecApp.h"
#include "actions/LNAExecScript.h"
#include "actions/LNAMsgEmail.h"
#include "actions/LNAMsgJabber.h"
#include "actions/LNARestartComp.h"
#include "actions/LNARestartServ.h"
#include "model/LNEnums.h"

namespace {

using Maker = LNAction* (*)(LNMonitor*);

// One instantiation per class gives every entry the same plain function-pointer type, Maker.
template <class Kind>
LNAction* make(LNMonitor* monitor)
{
    return new Kind(monitor);
}

struct Entry
{
    int type;
    Maker make;
};

// Eleven entries, one per code. A code listed twice would only reach its first entry, since find
// stops at the first match.
constexpr Entry kKinds[] = {
    {ActionAlertMsg, make<LNAAlertMsg>},       {ActionAlertFile, make<LNAAlertFile>},
    {ActionAlertPopup, make<LNAAlertPopup>},   {ActionAlertSound, make<LNAAlertSound>},
    {ActionExecApp, make<LNAExecApp>},         {ActionMsgEmail, make<LNAMsgEmail>},
    {ActionMsgJabber, make<LNAMsgJabber>},     {ActionEventLog, make<LNAEventLog>},
    {ActionRestartComp, make<LNARestartComp>}, {ActionRestartServ, make<LNARestartServ>},
    {ActionExecScript, make<LNAExecScript>},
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
    // An unknown code gives null rather than an exception.
    return e ? e->make(monitor) : nullptr;
}

bool LNActionFactory::knows(int type)
{
    return find(type) != nullptr;
}
