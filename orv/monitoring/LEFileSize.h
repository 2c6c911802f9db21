// Checks monitors of kind 16: whether the size of a file of the device, in
// KB, lies within the bounds "more" and "less" (0 is no bound). Runs on the
// probe's thread; made and owned by LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

#include <cstdint>

class LEFileSize : public LEReactorProbe
{
public:
    int kind() const override { return MonitorFileSize; }
    using LEReactorProbe::LEReactorProbe;
    ~LEFileSize() override;

protected:
    int check() override;

private:
    std::int32_t upper_ = 0;  // "less", KB
    std::int32_t lower_ = 0;  // "more", KB
};
