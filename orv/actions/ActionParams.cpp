/*
 * Parameter lookup that gives an empty string for a missing key, and a lenient leading-integer
 * parse.
 */
#include "actions/ActionParams.h"

#include <climits>

std::string paramOf(const ActionParams& params, const std::string& key)
{
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

int leadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Digits stop adding once v passes INT_MAX + 1, so v cannot overflow. For example,
    // "-2147483648" gives INT_MIN, longer runs clamp, "12ab" gives 12, and "" gives 0.
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v <= std::int64_t(INT_MAX) + 1)
            v = v * 10 + (text[i] - '0');
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}
