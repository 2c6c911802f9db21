/*
 * Splits a log's text into lines and tests each line against fixed patterns with std::regex.
 */
#include "MaintainLogLines.h"

#include <regex>

namespace maintainlog {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool stamped(const std::string& line)
{
    // Example: "12:03:04.123456  started" matches; one space, or three spaces, before the text
    // does not.
    static const std::regex form(R"(^[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}  \S.*)");
    return std::regex_match(line, form);
}

bool runHeader(const std::string& line)
{
    // The date and time must fill the whole line, and the time has milliseconds only; a stamp with
    // microseconds does not match.
    static const std::regex start(R"(^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}$)");
    return line == ">>" || std::regex_match(line, start);
}

bool namesASourcePlace(const std::string& line)
{
    // The word boundary after the extension lets "LNAction.cpp:42" match but not "x.cppfile".
    static const std::regex place(R"([A-Za-z0-9_]+\.(cpp|cc|cxx|c|h|hpp)\b)");
    return std::regex_search(line, place);
}

bool endsWith(const std::string& line, const std::string& text)
{
    return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
}

} // namespace maintainlog
