/*
 * Stores a record's named text fields and turns them into text. Values are read back as text or as
 * an int clamped to the int range, and fill() puts them into a template in plain, one-line or
 * markup form. markupEscape(), used by the markup form, walks the text byte by byte: it turns the
 * three markup characters into entities, copies each sequence that xmlCharLength accepts, and
 * writes kReplacement for every other byte. field() and intField() add a missing name, while
 * value() and intValue() only read.
 */
#include "logs/LCBaseRecord.h"

#include "common/LCUtils.h"

#include <cctype>
#include <climits>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence at s[i] that encodes a character XML
// allows, or 0 when there is none.
std::size_t xmlCharLength(const std::string& s, std::size_t i)
{
    // The cast makes bytes above 0x7F compare as 0x80–0xFF whether char is signed or not.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    // Among the control characters only tab, LF and CR pass, so a byte such as 0x07 gives 0 and is
    // replaced.
    if (b0 < 0x80)
        return (b0 >= 0x20 || b0 == '\t' || b0 == '\n' || b0 == '\r') ? 1 : 0;
    std::size_t len;
    char32_t cp;
    // The lead byte fixes the length and its payload bits. A continuation byte or a byte from 0xF8
    // up cannot start a sequence.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is rejected.
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits. For C3 A9: (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length, this rejects overlong forms (C0 80 decodes to 0, below 0x80), values past
    // 0x10FFFF, surrogates, and FFFE/FFFF.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
        return 0;
    return len;
}

} // namespace

LCBaseRecord::LCBaseRecord(int tag) : time_(platform::localNow()), tag_(tag) {}

void LCBaseRecord::setField(const std::string& name, const std::string& text)
{
    fields_[name] = text;
}

void LCBaseRecord::setIntField(const std::string& name, int value)
{
    fields_[name] = std::to_string(value);
}

void LCBaseRecord::setBoolField(const std::string& name, bool value)
{
    fields_[name] = value ? "true" : "false";
}

std::string LCBaseRecord::field(const std::string& name)
{
    return fields_[name];
}

int LCBaseRecord::intField(const std::string& name)
{
    // Reads through field() so a missing name is added, unlike intValue().
    field(name);
    return intValue(name);
}

bool LCBaseRecord::hasField(const std::string& name) const
{
    return fields_.count(name) != 0;
}

std::string LCBaseRecord::value(const std::string& name) const
{
    const auto it = fields_.find(name);
    return it == fields_.end() ? std::string() : it->second;
}

int LCBaseRecord::intValue(const std::string& name) const
{
    const std::string text = value(name);
    // Skips leading blanks, takes one optional sign, then digits up to the first non-digit. "
    // -12ab" gives -12, and no digits gives 0.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        // Holding at INT_MAX + 1 keeps long digit runs from overflowing, and lets "-2147483648"
        // reach INT_MIN while a positive value is cut to INT_MAX below.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1;  // clamped below to the 32-bit range
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        number = INT_MAX;
    return static_cast<int>(number);
}

std::string LCBaseRecord::format(const std::string& templ) const
{
    return fill(templ, Fill::Plain);
}

std::string LCBaseRecord::formatLine(const std::string& templ) const
{
    return fill(templ, Fill::Line);
}

std::string LCBaseRecord::fill(const std::string& templ, Fill how) const
{
    if (templ.empty())
        return {};
    std::string result = templ;
    // Later fields are searched in the text already substituted, so a value holding "%B%" is
    // itself filled by field B when B sorts after it.
    for (const auto& [name, text] : fields_) {
        const std::string pattern = "%" + name + "%";
        const std::size_t at = result.find(pattern);
        if (at == std::string::npos)
            continue;
        if (how == Fill::Markup)
            result.replace(at, pattern.size(), markupEscape(text));
        else if (how == Fill::Line)
            result.replace(at, pattern.size(), linesAsBlanks(text));
        else
            result.replace(at, pattern.size(), text);
    }
    return result;
}

std::string LCBaseRecord::formatMarkup(const std::string& before, const std::string& after)
{
    // The result goes into the template itself, so patterns inside a status
    // text are filled in as before; only its markup characters are new.
    return fill(before + markupEscape(field("RESULT")) + after, Fill::Markup);
}

std::string LCBaseRecord::markupEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
            ++i;
        } else if (c == '<') {
            out += "&lt;";
            ++i;
        } else if (c == '>') {
            out += "&gt;";
            ++i;
        } else if (const std::size_t len = xmlCharLength(text, i)) {
            out.append(text, i, len);
            i += len;
        } else {
            // Each rejected byte gets its own replacement, so a broken three-byte sequence yields
            // three.
            out += kReplacement;
            ++i;
        }
    }
    return out;
}
