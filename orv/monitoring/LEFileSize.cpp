/*
 * Checks a device file's size in KB against the "more" and "less" bounds; a missing file or a
 * folder throws, and the status quotes the size.
 */
#include "monitoring/LEFileSize.h"

#include "common/LCError.h"
#include "monitoring/LEFileAccess.h"

#include <cstdio>

LEFileSize::~LEFileSize() = default;

int LEFileSize::check()
{
    upper_ = static_cast<std::int32_t>(number("less"));
    lower_ = static_cast<std::int32_t>(number("more"));
    LEFileAccess::Info info;
    if (files().stat(device_path(param("name")), info) != 0 || info.directory)
        throw LCError("Can not open file.");
    // Truncated to whole KB, so a file of 2047 bytes counts 1.
    const std::uint64_t kb = info.size / 1024;
    char text[64];
    std::snprintf(text, sizeof text, "File size is %u KB.", static_cast<unsigned>(kb));
    set_status_text(text);
    // Each bound as an unsigned 32-bit number, as the dialog writes them.
    const std::uint64_t lower = static_cast<std::uint32_t>(lower_);
    const std::uint64_t upper = static_cast<std::uint32_t>(upper_);
    // A bound of 0 is skipped: "more" 10 with "less" 0 passes any file of 10 KB or more.
    const bool lowerHolds = lower == 0 || kb >= lower;
    const bool upperHolds = upper == 0 || kb <= upper;
    return lowerHolds && upperHolds ? ColorGreen : ColorRed;
}
