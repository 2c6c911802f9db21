#include "monitoring/LEFileDiskSpace.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "monitoring/LEFileAccess.h"

#include <cstdint>
#include <cstdio>

LEFileDiskSpace::~LEFileDiskSpace() = default;

int LEFileDiskSpace::check()
{
    LEFileAccess::Space space;
    if (const int code = files().space(device_path(param("name")), space))
        throw LCError(systemErrorText(code));
    constexpr std::uint64_t mb = 1048576;
    const auto totalMb = static_cast<std::uint32_t>(space.total / mb);
    const auto freeMb = static_cast<std::uint32_t>(space.free / mb);
    const std::uint32_t usedMb = totalMb - freeMb;
    // Widened with its sign: a negative value is larger than any size.
    const auto threshold = static_cast<std::uint64_t>(static_cast<std::int64_t>(number("value")));

    // Shares of the volume. A volume under 1 MB is measured in bytes, and
    // one of no size at all has nothing free and nothing used.
    double freeShare = 0.0;
    double usedShare = 0.0;
    if (totalMb != 0) {
        freeShare = static_cast<double>(freeMb) / totalMb * 100.0;
        usedShare = static_cast<double>(usedMb) / totalMb * 100.0;
    } else if (space.total != 0) {
        freeShare = static_cast<double>(space.free) / static_cast<double>(space.total) * 100.0;
        usedShare = 100.0 - freeShare;
    }

    char text[160];
    std::snprintf(text, sizeof text, "Total space is %u GB. Space free \u2014 %u GB (%u%%).", totalMb / 1024, freeMb / 1024,
                  static_cast<unsigned>(freeShare));
    set_status_text(text);

    const bool inMb = param("size") == "value";
    bool holds;
    if (param("what") == "less")
        holds = inMb ? freeMb < threshold : freeShare < static_cast<double>(threshold);
    else
        holds = inMb ? usedMb > threshold : usedShare > static_cast<double>(threshold);
    return holds ? ColorGreen : ColorRed;
}
