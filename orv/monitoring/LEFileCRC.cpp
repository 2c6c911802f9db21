#include "monitoring/LEFileCRC.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "monitoring/LECrc32.h"
#include "model/LNMonitor.h"

#include <cctype>
#include <cstdio>

LEFileCRC::~LEFileCRC() = default;

std::uint32_t LEFileCRC::parse_hex(const std::string& text)
{
    std::uint32_t value = 0;
    for (char c : text) {
        const int u = std::toupper(static_cast<unsigned char>(c));
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return 0;
        value = (value << 4) + static_cast<std::uint32_t>(digit);
    }
    return value;
}

int LEFileCRC::check()
{
    std::uint32_t table[256];
    crc32_build_table(table);
    std::uint32_t crc = 0;
    int readError = 0;
    if (!crc32_of_file(table, files(), device_path(param("name")), crc, kBlock, readError))
        throw LCError("Can not calculate CRC32 of file.");
    // The checksum of part of a file would pass for a change of the file.
    if (readError != 0)
        throw LCError(systemErrorText(readError));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", crc);
    set_status_text(std::string("CRC32 of file is ") + hex + ".");

    const std::string what = param("what");
    if (what == "change") {
        const std::string recorded = param("crc32");
        if (recorded.empty()) {
            // LNMonitor's lock keeps this write apart from the window's use
            // of the parameters.
            monitor()->setParam("crc32", hex);
            return ColorRed;
        }
        return crc != parse_hex(recorded) ? ColorGreen : ColorRed;
    }
    const bool equal = crc == parse_hex(param("value"));
    if (what == "equal")
        return equal ? ColorGreen : ColorRed;
    return equal ? ColorRed : ColorGreen;
}
