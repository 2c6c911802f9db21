#include "platform/SystemErrorText.h"

#include <cstring>

namespace platform {

std::string errnoText(int code)
{
    char buf[256] = {};
    // GNU strerror_r may return a static text instead of filling buf.
    const char* text = ::strerror_r(code, buf, sizeof buf);
    std::string out = (text && *text) ? text : "Unknown error " + std::to_string(code);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

} // namespace platform
