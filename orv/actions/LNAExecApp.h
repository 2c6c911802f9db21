// Kind 5: starts a program.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

class LNAExecApp : public LNAction
{
public:
    explicit LNAExecApp(LNMonitor* monitor);

protected:
    ~LNAExecApp() override;

    void execute() override;
};
