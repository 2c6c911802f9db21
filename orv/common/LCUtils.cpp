#include "common/LCUtils.h"

#include "platform/InterfaceAddresses.h"
#include "common/LCLanguage.h"
#include "platform/SystemErrorText.h"
#include "platform/SystemServices.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace {

constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int portFromAddress(std::string text)
{
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        size_t i = colon + 1;
        if (i >= text.size() || !isDigit(text[i]))
            continue;
        // 64 bits and a stop beyond the 32-bit range: a long run of digits
        // must not wrap into some other port.
        std::int64_t value = 0;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            value = value * 10 + (text[i] - '0');
            if (value > kIntMax)
                return 0;
        }
        return static_cast<int>(value);
    }
    return 0;
}

UrlPort urlPort(const std::string& url)
{
    UrlPort found;
    if (url.empty() || url[0] == '/')
        return found;
    std::size_t hostBegin = 0;
    if (const std::size_t scheme = url.find("://"); scheme != std::string::npos && scheme < url.find_first_of("/?#"))
        hostBegin = scheme + 3;
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", hostBegin), url.size());
    if (const std::size_t at = url.rfind('@', hostEnd - 1); at != std::string::npos && at >= hostBegin)
        hostBegin = at + 1;
    // A bracketed address has colons of its own.
    if (hostBegin < hostEnd && url[hostBegin] == '[') {
        const std::size_t close = url.find(']', hostBegin);
        hostBegin = close == std::string::npos || close > hostEnd ? hostEnd : close + 1;
    }
    for (std::size_t colon = url.find(':', hostBegin); colon < hostEnd; colon = url.find(':', colon + 1)) {
        std::size_t i = colon + 1;
        if (i >= hostEnd || !isDigit(url[i]))
            continue;
        while (i < hostEnd && isDigit(url[i]))
            ++i;
        found.begin = colon;
        found.end = i;
        found.port = portFromAddress(url.substr(colon, i - colon));
        return found;
    }
    return found;
}

bool isLocalAddress(const std::string& address)
{
    // Every file check asks this, thousands of times a second, and each
    // listing is a netlink dump of every interface: the list is kept for a
    // second, which an address change may take to show.
    using Clock = std::chrono::steady_clock;
    static std::mutex lock;
    static std::shared_ptr<const std::vector<std::string>> kept;  // guarded by lock
    static Clock::time_point listed;                               // guarded by lock
    std::shared_ptr<const std::vector<std::string>> addresses;
    {
        std::lock_guard<std::mutex> guard(lock);
        const Clock::time_point now = Clock::now();
        if (!kept || now - listed >= std::chrono::seconds(1)) {
            kept = std::make_shared<const std::vector<std::string>>(platform::interfaceAddresses());
            listed = now;
        }
        addresses = kept;
    }
    return std::find(addresses->begin(), addresses->end(), address) != addresses->end();
}

std::optional<long> wholeNumber(const std::string& text, PastLong past)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Past a long, strtol reads every digit all the same and gives the
    // bound on the number's side.
    const bool pastLong = errno == ERANGE;
    if ((errno != 0 && !pastLong) || end == text.c_str() || *end != '\0' ||
        std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    if (pastLong && past == PastLong::Refused)
        return std::nullopt;
    return value;
}

std::optional<long> writtenNumber(const std::string& text)
{
    // A plus sign or a leading zero makes it a text that only looks like
    // the number a field would write.
    const std::optional<long> number = wholeNumber(text);
    if (!number || text != std::to_string(*number))
        return std::nullopt;
    return number;
}

bool writtenPastLong(const std::string& text)
{
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= digits || text[digits] == '0' ||
        text.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    return !wholeNumber(text);
}

int leadingNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::int64_t v = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        if (v <= kIntMax + 1)
            v = v * 10 + (text[i] - '0');
    if (negative)
        v = -v;
    if (v > kIntMax)
        return static_cast<int>(kIntMax);
    if (v < -kIntMax - 1)
        return static_cast<int>(-kIntMax - 1);
    return static_cast<int>(v);
}

std::vector<std::string> serviceItems(const std::string& machine)
{
    std::vector<std::string> items;
    for (const platform::ServiceEntry& s : platform::listSystemServices(machine))
        items.push_back(s.name + " [" + s.displayName + "]");
    return items;
}

std::string systemErrorText(int code)
{
    std::string text = platform::errnoText(code);
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string cutUtf8(std::string text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

std::size_t lineBreakAt(const std::string& text, std::size_t at)
{
    if (at >= text.size())
        return 0;
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f')
        return 1;
    // U+0085 is C2 85 in UTF-8; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85)
        return 2;
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        if (last == 0xA8 || last == 0xA9)
            return 3;
    }
    return 0;
}

std::string linesAsBlanks(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = lineBreakAt(text, at)) {
            line += ' ';
            at += length;
        } else {
            line += text[at++];
        }
    }
    return line;
}

std::size_t bidiControlAt(const std::string& text, std::size_t at)
{
    if (at + 1 >= text.size())
        return 0;
    const auto c = static_cast<unsigned char>(text[at]);
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // U+061C is D8 9C in UTF-8.
    if (c == 0xD8 && second == 0x9C)
        return 2;
    if (c != 0xE2 || at + 2 >= text.size())
        return 0;
    const auto last = static_cast<unsigned char>(text[at + 2]);
    // U+200E, U+200F and U+202A to U+202E are E2 80 8E, E2 80 8F and
    // E2 80 AA to E2 80 AE; U+2066 to U+2069 are E2 81 A6 to E2 81 A9.
    if (second == 0x80 && (last == 0x8E || last == 0x8F || (last >= 0xAA && last <= 0xAE)))
        return 3;
    if (second == 0x81 && last >= 0xA6 && last <= 0xA9)
        return 3;
    return 0;
}

namespace {

// The code point that begins at `at` in UTF-8 `text`, and its length in
// `length` (1 for a byte that begins none).
char32_t codePointAt(const std::string& text, std::size_t at, std::size_t& length)
{
    const auto c = static_cast<unsigned char>(text[at]);
    length = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (at + length > text.size())
        length = 1;
    if (length == 1)
        return c;
    char32_t point = c & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return c;
        }
        point = (point << 6) | (next & 0x3Fu);
    }
    return point;
}

// Whether `point` orders the characters around it: a letter or number of
// a right-to-left script (the Hebrew, Arabic, Syriac, Thaana, N'Ko and
// their neighbours' blocks, their presentation forms, and the
// right-to-left planes' blocks), or a bidirectional control.
bool ordersAround(char32_t point)
{
    return (point >= 0x0590 && point <= 0x08FF) || (point >= 0xFB1D && point <= 0xFDFF) ||
           (point >= 0xFE70 && point <= 0xFEFF) || (point >= 0x10800 && point <= 0x10FFF) ||
           (point >= 0x1E800 && point <= 0x1EFFF) || point == 0x200E || point == 0x200F ||
           (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

// One line (no line break in it) with what it opens closed at its end and
// the closes of nothing dropped, between FSI and PDI where it orders.
std::string isolatedLine(const std::string& line)
{
    static const std::string kPdf = "\xE2\x80\xAC";
    static const std::string kPdi = "\xE2\x81\xA9";
    std::string kept;
    kept.reserve(line.size() + 8);
    std::string open;  // 'e' for an embedding or override, 'i' for an isolate; innermost last
    bool orders = false;
    for (std::size_t at = 0; at < line.size();) {
        std::size_t length = 1;
        const char32_t point = codePointAt(line, at, length);
        orders = orders || ordersAround(point);
        if ((point >= 0x202A && point <= 0x202B) || (point >= 0x202D && point <= 0x202E)) {
            open += 'e';
        } else if (point >= 0x2066 && point <= 0x2068) {
            open += 'i';
        } else if (point == 0x202C) {
            // A close of the innermost embedding, never past an isolate.
            if (open.empty() || open.back() != 'e') {
                at += length;
                continue;
            }
            open.pop_back();
        } else if (point == 0x2069) {
            // Closes the innermost isolate and every embedding within it.
            const std::size_t isolate = open.rfind('i');
            if (isolate == std::string::npos) {
                at += length;
                continue;
            }
            open.erase(isolate);
        }
        kept.append(line, at, length);
        at += length;
    }
    if (!orders)
        return line;
    for (auto c = open.rbegin(); c != open.rend(); ++c)
        kept += *c == 'e' ? kPdf : kPdi;
    return "\xE2\x81\xA8" + kept + kPdi;
}

} // namespace

std::string isolatedPart(const std::string& text)
{
    std::string isolated;
    isolated.reserve(text.size() + 8);
    std::size_t start = 0;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t length = at < text.size() ? lineBreakAt(text, at) : 0;
        if (at < text.size() && length == 0) {
            ++at;
            continue;
        }
        if (at > start)
            isolated += isolatedLine(text.substr(start, at - start));
        if (at == text.size())
            break;
        isolated.append(text, at, length);
        at += length;
        start = at;
    }
    return isolated;
}

std::string logLineText(std::string text, std::size_t limit)
{
    std::string line;
    line.reserve(std::min(text.size(), limit + 3));
    for (std::size_t at = 0; at < text.size() && line.size() <= limit;) {
        if (const std::size_t length = lineBreakAt(text, at)) {
            line += ' ';
            at += length;
            continue;
        }
        if (const std::size_t length = bidiControlAt(text, at)) {
            // Named, not obeyed: the mark would reorder the rest of the line.
            const auto byte = [&text, at](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(text[at + i])); };
            const unsigned point = length == 2 ? ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu)
                                               : ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", point);
            line += code;
            at += length;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[at++]);
        line += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    // The loop stops one byte past the limit: a line that long is cut.
    return line.size() <= limit ? line : cutUtf8(std::move(line), limit) + "...";
}

std::string shownValue(const std::string& text)
{
    std::string line;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = lineBreakAt(text, at)) {
            if (characters++ == kQuotedValueChars)
                return isolatedPart(line) + "\xE2\x80\xA6";
            line += ' ';
            at += length;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[at]);
        // A character begins at every byte that does not continue one.
        if ((c & 0xC0) != 0x80 && characters++ == kQuotedValueChars)
            return isolatedPart(line) + "\xE2\x80\xA6";
        line += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
        ++at;
    }
    return isolatedPart(line);
}

std::string quotedValue(const std::string& text)
{
    return "\"" + shownValue(text) + "\"";
}

void replaceAll(std::string& text, char c, const char* replacement)
{
    if (!replacement)
        return;
    const size_t length = std::strlen(replacement);
    for (size_t pos = text.find(c); pos != std::string::npos; pos = text.find(c, pos + length))
        text.replace(pos, 1, replacement, length);
}

std::string durationText(std::uint32_t seconds, bool withSeconds)
{
    return durationText(seconds, withSeconds, *LCLanguage::instance());
}

std::string durationText(std::uint32_t seconds, bool withSeconds, const LCLanguage& language)
{
    const std::uint32_t days = seconds / 86400;
    const std::uint32_t hours = (seconds / 3600) % 24;
    const std::uint32_t minutes = (seconds / 60) % 60;
    const std::uint32_t secs = seconds % 60;
    const std::string minuteWord = language.getText("MainWordMinute");
    std::string text;
    if (days != 0)
        text += std::to_string(days) + language.getText("MainWordDay") + " ";
    if (hours != 0)
        text += std::to_string(hours) + language.getText("MainWordHour") + " ";
    if (minutes != 0)
        text += std::to_string(minutes) + minuteWord + " ";
    if (!withSeconds) {
        if (text.empty())
            text = "< 1" + minuteWord;
        return text;
    }
    if (secs == 0 && !text.empty())
        return text;
    return text + std::to_string(secs) + language.getText("MainWordSecond");
}

std::string dateTimeText(const platform::SystemTime& time)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(time.year), unsigned(time.month),
                  unsigned(time.day), unsigned(time.hour), unsigned(time.minute), unsigned(time.second));
    return buf;
}
