// The value encodings of the project file: how integers, the two boolean
// forms and scrambled texts are written and read. Plain functions of a
// static class; any thread.
#pragma once

#include <optional>
#include <string>

class LCXmlElement;
struct ScramblerKey;

class LNXmlValue
{
public:
    // A signed decimal number (an optional sign, then digits, nothing else)
    // that fits 64 bits, cut to its low 32 bits; none for any other text.
    static std::optional<int> parseInt(const std::string& text);
    // parseInt, with -1 for a text that is not a number.
    static int readInt(const std::string& text);
    // The attribute read as readInt, or `absent` when the element lacks it.
    static int intAttribute(const LCXmlElement& e, const char* name, int absent);

    // "true" and "false" in any letter case, or a number (0 false, any other
    // true); anything else is false.
    static bool readBool(const std::string& text);
    static bool boolAttribute(const LCXmlElement& e, const char* name, bool absent);
    static const char* boolWord(bool value) { return value ? "true" : "false"; }
    // The device form: "-1" true, "0" false.
    static const char* deviceBool(bool value) { return value ? "-1" : "0"; }
    // A one-byte flag: "1" or "0".
    static const char* flag(bool value) { return value ? "1" : "0"; }

    // True for names that are stored scrambled: at least two characters,
    // the first two "x_".
    static bool isScrambledName(const std::string& name);
    // Throws LCError for a value too long for the scrambler, which would
    // otherwise be stored empty: `what` names the value in the message.
    static std::string scramble(const ScramblerKey& key, const std::string& value, const std::string& what);
    static std::string unscramble(const ScramblerKey& key, const std::string& stored);
};
