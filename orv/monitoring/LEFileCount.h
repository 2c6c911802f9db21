// Checks monitors of kind 17: the number of entries of a folder of the
// device, compared with "count" by "rule"; "look" descends into subfolders,
// "subfolders" counts each subfolder as an entry. Runs on the probe's
// thread; made and owned by LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

#include <string>

class LEFileCount : public LEReactorProbe
{
public:
    int kind() const override { return MonitorFileCount; }
    // A folder path longer than this counts 0 and is not opened; it also
    // bounds how deep the count descends.
    static constexpr std::size_t kMaxPath = 258;

    using LEReactorProbe::LEReactorProbe;
    ~LEFileCount() override;

protected:
    int check() override;

private:
    int count_files(const std::string& folder);

    bool countSubfolders_ = false;
    bool descend_ = false;
};
