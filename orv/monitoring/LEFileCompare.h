// Checks monitors of kind 18: whether two files of the device are equal by
// size and, with "content" "set", by their bytes; "what" says which outcome
// is green. Runs on the probe's thread; made and owned by LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

class LEFileCompare : public LEReactorProbe
{
public:
    int kind() const override { return MonitorFileCompare; }
    static constexpr std::size_t kBlock = 1024;

    using LEReactorProbe::LEReactorProbe;
    ~LEFileCompare() override;

protected:
    int check() override;

private:
    // 1 when the files count as equal, 2 when they differ; writes the status.
    int compare_files();

    bool compareContent_ = false;
};
