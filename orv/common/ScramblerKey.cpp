/*
 * Builds the scrambler settings. The constructor copies the built-in key and multipliers.
 * fromEnvironment starts from those and replaces each part whose environment variable holds a
 * well-formed value, checked by the two helpers here. A malformed value leaves that part at its
 * default and logs a notice.
 */
#include "common/ScramblerKey.h"

#include <ace/Log_Msg.h>

#include <cstdlib>
#include <cstring>
#include <string>

ScramblerKey::ScramblerKey() : m1(kDefaultM1), m2(kDefaultM2)
{
    // kKeyLength + 1 bytes, so the terminating zero is copied too and key stays a string.
    std::memcpy(key, kDefaultKey, kKeyLength + 1);
}

namespace {

bool wellFormedKey(const char* text)
{
    // Exactly 32 characters, each a lower-case ASCII letter or a digit; upper-case letters or a
    // shorter text are refused.
    if (std::strlen(text) != ScramblerKey::kKeyLength)
        return false;
    for (const char* p = text; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')))
            return false;
    return true;
}

bool readMultiplier(const char* name, std::uint8_t& out)
{
    const char* text = std::getenv(name);
    // An unset variable is no error: out keeps its value and the caller logs nothing.
    if (!text)
        return true;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Rejects an empty text, trailing characters ("37x") and values outside 1 to 255 ("0", "256");
    // out is then left unchanged.
    if (*text == '\0' || *end != '\0' || v < 1 || v > 255)
        return false;
    out = static_cast<std::uint8_t>(v);
    return true;
}

} // namespace

ScramblerKey ScramblerKey::fromEnvironment()
{
    ScramblerKey k;
    if (const char* text = std::getenv("ORV_SCRAMBLER_KEY")) {
        if (wellFormedKey(text))
            std::memcpy(k.key, text, kKeyLength + 1);
        else
            ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  common\\scramblerkey(%d): ORV_SCRAMBLER_KEY is not 32 lower-case letters or digits; the built-in key stays\n"), __LINE__));
    }
    // Each override is checked on its own, so one bad value leaves the others in effect.
    if (!readMultiplier("ORV_SCRAMBLER_M1", k.m1))
        ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  common\\scramblerkey(%d): ORV_SCRAMBLER_M1 is not a number from 1 to 255; the built-in value stays\n"), __LINE__));
    if (!readMultiplier("ORV_SCRAMBLER_M2", k.m2))
        ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  common\\scramblerkey(%d): ORV_SCRAMBLER_M2 is not a number from 1 to 255; the built-in value stays\n"), __LINE__));
    return k;
}
