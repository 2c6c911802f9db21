// The stored-password scrambler's key and multipliers, shared by orv and
// Planwright. They are settings: the environment may override them
// (ORV_SCRAMBLER_KEY: 32 lower-case letters or digits; ORV_SCRAMBLER_M1,
// ORV_SCRAMBLER_M2: 1 to 255). The defaults never change, or files written
// earlier could no longer be read. The scrambler is obfuscation, not
// encryption: anyone with the program can undo it.
#pragma once

#include <cstdint>

struct ScramblerKey
{
    static constexpr int kKeyLength = 32;
    static constexpr const char* kDefaultKey = "q7n2vx9kd4m8tz1cw6rb3hy5pj0fsl8e";
    static constexpr std::uint8_t kDefaultM1 = 37;
    static constexpr std::uint8_t kDefaultM2 = 91;

    char key[kKeyLength + 1];  // the terminating zero takes part (position 32)
    std::uint8_t m1;
    std::uint8_t m2;

    // The defaults.
    ScramblerKey();
    // The defaults, overridden by well-formed environment values; a
    // malformed override is ignored with a line in the maintain log.
    static ScramblerKey fromEnvironment();
};
