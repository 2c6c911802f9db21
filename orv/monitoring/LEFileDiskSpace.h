// Checks monitors of kind 19: the free or used space of the volume that
// holds a folder of the device, in MB or as a percentage of the volume.
// Runs on the probe's thread; made and owned by LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

class LEFileDiskSpace : public LEReactorProbe
{
public:
    int kind() const override { return MonitorDiskSpace; }
    using LEReactorProbe::LEReactorProbe;
    ~LEFileDiskSpace() override;

protected:
    int check() override;
};
