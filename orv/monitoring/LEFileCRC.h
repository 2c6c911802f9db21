// Checks monitors of kind 20: the CRC-32 of a file of the device, watched
// for a change since the probe recorded it ("what" "change", the recording
// kept in the monitor's "crc32") or compared with the hexadecimal "value".
// Runs on the probe's thread; made and owned by LEReactorFactory.
#pragma once

#include "model/LNEnums.h"
#include "monitoring/LEReactorProbe.h"

#include <cstdint>
#include <string>

class LEFileCRC : public LEReactorProbe
{
public:
    int kind() const override { return MonitorFileCrc; }
    static constexpr std::size_t kBlock = 1048576;

    using LEReactorProbe::LEReactorProbe;
    ~LEFileCRC() override;

    // Hexadecimal digits of either case; any other character makes the
    // whole text 0; of more than 8 digits the last 8 count.
    static std::uint32_t parse_hex(const std::string& text);

protected:
    int check() override;
    // The CRC-32 of the file at the path parameter `path`; throws LCError
    // when it cannot be read whole.
    virtual std::uint32_t checksum(const std::string& path);
};
