/*
 * Stateless helpers for line-based protocol replies. Three predicates test whether a receive
 * buffer already holds a whole line, a whole numbered reply or a dot-ended data block, so a caller
 * can keep reading until one is true. Other helpers take the numeric code or a blank-delimited
 * token from the first line, build status texts for a refused step or a parameter carrying a line
 * break, and give a host name for a greeting.
 */
#include "monitoring/LEProtocolText.h"

#include "monitoring/LEParamRules.h"

#include "model/LNMonitor.h"
#include "monitoring/LEStatusText.h"

#include <unistd.h>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool LEProtocolText::isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool LEProtocolText::lineComplete(const std::string& reply)
{
    return reply.find('\n') != std::string::npos;
}

bool LEProtocolText::codedReplyComplete(const std::string& reply)
{
    const std::size_t firstEnd = reply.find('\n');
    if (firstEnd == std::string::npos)
        return false;
    // Only "ddd-" opens a multi-line reply: "250 OK\r\n" is whole at its first LF, while
    // "250-Hi\r\n250 OK\r\n" needs the loop to find "250 ".
    const bool multiLine = reply.size() > 3 && isDigit(reply[0]) && isDigit(reply[1]) && isDigit(reply[2]) && reply[3] == '-';
    if (!multiLine)
        return true;
    // Lines in between may say anything, even start with another number;
    // only the code itself followed by a blank (or the line's end) closes.
    const std::string code = reply.substr(0, 3);
    std::size_t start = firstEnd + 1;
    for (std::size_t end = reply.find('\n', start); end != std::string::npos; end = reply.find('\n', start)) {
        // end >= start + 3 keeps reply[start + 3] inside the string: at worst it is this line's
        // own LF.
        if (reply.compare(start, 3, code) == 0 && end >= start + 3) {
            const char next = reply[start + 3];
            if (next == ' ' || next == '\r' || next == '\n')
                return true;
        }
        start = end + 1;
    }
    return false;
}

bool LEProtocolText::dataBlockComplete(const std::string& reply)
{
    const std::size_t firstEnd = reply.find('\n');
    if (firstEnd == std::string::npos)
        return false;
    // The terminating "." stands on a line of its own right after a line end.
    for (const char* end : {"\n.\r\n", "\n.\n"}) {
        const std::string tail(end);
        // The size test lets the tail's LF be the status line's own end, so "+OK\n.\n" (firstEnd
        // 3, size 6) is already complete.
        if (reply.size() >= firstEnd + tail.size() && reply.compare(reply.size() - tail.size(), tail.size(), tail) == 0)
            return true;
    }
    return false;
}

int LEProtocolText::replyCode(const std::string& reply)
{
    std::size_t i = 0;
    while (i < reply.size() && isBlank(reply[i]))
        ++i;
    long code = 0;
    for (; i < reply.size() && isDigit(reply[i]); ++i) {
        code = code * 10 + (reply[i] - '0');
        // Stopping past five digits keeps long from overflowing on a long digit run; "  250 OK"
        // gives 250, "OK" gives 0.
        if (code > 99999)
            return 0;  // no protocol has such a code: not a reply line
    }
    return static_cast<int>(code);
}

std::string LEProtocolText::token(const std::string& reply, int index)
{
    // With no CR or LF, npos makes the whole reply the line.
    const std::size_t lineEnd = reply.find_first_of("\r\n");
    const std::string line = reply.substr(0, lineEnd);
    std::size_t i = 0;
    // Each pass skips blanks and spans one token; the loop ends only by a return, e.g. "USER bob"
    // with index 1 gives "bob".
    for (int n = 0;; ++n) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size())
            return std::string();
        std::size_t end = i;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        if (n == index)
            return line.substr(i, end - i);
        i = end;
    }
}

bool LEProtocolText::hasLineBreak(const std::string& text)
{
    return LEParamRules::holdsLineBreak(text);
}

std::string LEProtocolText::lineBreakFault(LNMonitor& monitor, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (hasLineBreak(monitor.getParam(key)))
            return std::string("Parameter \"") + key + "\" holds a line break.";
    return std::string();
}

std::string LEProtocolText::refused(const std::string& step, const std::string& reply)
{
    const std::string line = reply.substr(0, reply.find_first_of("\r\n"));
    if (line.find_first_not_of(" \t") == std::string::npos)
        return status_text(step + " (an empty answer).");
    return status_text(step + ": " + line);
}

std::string LEProtocolText::localHostName()
{
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps the name terminated even if it is
    // truncated.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0' || hasLineBreak(name))
        return "localhost";
    return name;
}
