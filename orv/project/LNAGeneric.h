// Stands in for an action kind not built yet: keeps type, settings and
// parameters so a file is written back unchanged; a firing logs an error.
// Owned by its monitor (freed by dispose); runs on its own thread.
#pragma once

#include "model/LNAction.h"

class LNAGeneric : public LNAction
{
public:
    static constexpr const char* kNotAvailable = "action kind not available";

    LNAGeneric(LNMonitor* monitor, int type);

protected:
    ~LNAGeneric() override;

    void execute() override;
};
