// Checks monitors of kind 15: whether a file of the device exists (a folder
// does not count as one). Runs on the probe's thread; made and owned by
// LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

class LEFileExistence : public LEReactorProbe
{
public:
    int kind() const override { return MonitorFileExists; }
    using LEReactorProbe::LEReactorProbe;
    ~LEFileExistence() override;

protected:
    int check() override;
};
