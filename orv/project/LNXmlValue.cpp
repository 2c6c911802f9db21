/*
 * Reads integers with one strict parser on which readInt, intAttribute and readBool build, and
 * checks a value's length before handing it to the cryptography routines for scrambling.
 */
#include "project/LNXmlValue.h"

#include "common/Cryptography.h"
#include "common/LCError.h"
#include "common/LCXmlElement.h"

#include <cstdint>
#include <strings.h>

std::optional<int> LNXmlValue::parseInt(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // A lone sign or an empty text is not a number.
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that INT64_MIN fits too.
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        const int d = c - '0';
        // Stops before v * 10 - d would go below INT64_MIN.
        if (v < (INT64_MIN + d) / 10)
            return std::nullopt;
        v = v * 10 - d;
    }
    if (!negative) {
        // Only "-9223372036854775808" reaches INT64_MIN; without a minus it has no positive 64-bit
        // counterpart, so it is refused.
        if (v == INT64_MIN)
            return std::nullopt;
        v = -v;
    }
    // Keeps the low 32 bits: "4294967297" gives 1, and "-1" gives -1.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

int LNXmlValue::readInt(const std::string& text)
{
    return parseInt(text).value_or(-1);
}

int LNXmlValue::intAttribute(const LCXmlElement& e, const char* name, int absent)
{
    return e.hasAttribute(name) ? readInt(e.attribute(name)) : absent;
}

bool LNXmlValue::readBool(const std::string& text)
{
    // The words are tried before the number rule, so "TRUE" is true and "yes" falls through to
    // false.
    if (strcasecmp(text.c_str(), "true") == 0)
        return true;
    if (strcasecmp(text.c_str(), "false") == 0)
        return false;
    const std::optional<int> n = parseInt(text);
    return n && *n != 0;
}

bool LNXmlValue::boolAttribute(const LCXmlElement& e, const char* name, bool absent)
{
    return e.hasAttribute(name) ? readBool(e.attribute(name)) : absent;
}

bool LNXmlValue::isScrambledName(const std::string& name)
{
    return name.size() >= 2 && name[0] == 'x' && name[1] == '_';
}

std::string LNXmlValue::scramble(const ScramblerKey& key, const std::string& value, const std::string& what)
{
    // Measured in bytes; a value of exactly kMaxStoredPassword bytes is still scrambled.
    if (value.size() > kMaxStoredPassword)
        throw LCError(what + " is longer than " + std::to_string(kMaxStoredPassword) + " bytes and cannot be stored scrambled");
    return encryptPassword(key, value);
}

std::string LNXmlValue::unscramble(const ScramblerKey& key, const std::string& stored)
{
    return decryptPassword(key, stored);
}
