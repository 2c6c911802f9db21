// Checks monitors of kind 21: counts the lines of a text file of the device
// that hold "pattern" (plain text, or a regular expression when "use" is
// "true") and compares the count with "value" by "rule". Lines are read as
// Windows text mode reads them: a CR right before the LF is not part of the
// line. Runs on the probe's thread; made and owned by LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

#include <cstdint>
#include <string>

class LEFileContent : public LEReactorProbe
{
public:
    int kind() const override { return MonitorFileContent; }
    // Lines are tested in chunks of at most this many bytes; the rest of a
    // longer line is tested as further lines.
    static constexpr std::size_t kLineLimit = 10239;
    // PCRE2's match limit for one line: a few milliseconds of backtracking.
    static constexpr std::uint32_t kMatchLimit = 100000;

    using LEReactorProbe::LEReactorProbe;
    ~LEFileContent() override;

protected:
    int check() override;

private:
    // ColorGreen or ColorRed; writes the status text.
    int count_matches();

    bool useRegex_ = false;
    std::int32_t threshold_ = 0;
    std::string pattern_;
    std::string path_;
};
