// Kind 11: runs a script function.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

class LNAExecScript : public LNAction
{
public:
    explicit LNAExecScript(LNMonitor* monitor);

protected:
    ~LNAExecScript() override;

    void execute() override;
};
