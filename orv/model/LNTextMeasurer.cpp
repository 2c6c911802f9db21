#include "model/LNTextMeasurer.h"

#include "model/LNFixedWidthMeasurer.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// About the average character width of a small sans-serif map font.
const LNFixedWidthMeasurer kBuiltIn(6);
std::atomic<const LNTextMeasurer*> installed{nullptr};

// The text cut into its characters (UTF-8 sequences; a stray continuation
// byte stays with the character before it).
std::vector<std::string> characters(const std::string& text)
{
    std::vector<std::string> out;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !out.empty())
            out.back() += c;
        else
            out.emplace_back(1, c);
    }
    return out;
}

std::string join(const std::vector<std::string>& chars, std::size_t from, std::size_t to)
{
    std::string s;
    for (std::size_t i = from; i < to; ++i)
        s += chars[i];
    return s;
}

} // namespace

const LNTextMeasurer& LNTextMeasurer::current()
{
    const LNTextMeasurer* m = installed.load(std::memory_order_acquire);
    return m ? *m : kBuiltIn;
}

void LNTextMeasurer::install(const LNTextMeasurer* measurer)
{
    installed.store(measurer, std::memory_order_release);
}

std::string wrapCaption(const std::string& name)
{
    return wrapCaption(name, LNTextMeasurer::current());
}

std::string wrapCaption(const std::string& name, const LNTextMeasurer& measurer)
{
    const std::vector<std::string> chars = characters(name);
    std::string out;
    std::size_t pos = 0;  // the rest starts here
    std::size_t fit = 0;
    do {
        const std::size_t restLength = chars.size() - pos;
        fit = static_cast<std::size_t>(std::max(0, measurer.fittingCharacters(join(chars, pos, chars.size()), kCaptionWidth)));
        fit = std::min(fit, restLength);
        // A font in which not even one character fits would never get on.
        if (fit == 0 && restLength > 0)
            fit = 1;
        if (restLength > 0 && fit == restLength - 1)
            return out + join(chars, pos, chars.size());
        std::size_t blank = fit;
        for (std::size_t i = 0; i < fit; ++i) {
            if (chars[pos + i] == " ") {
                blank = i;
                break;
            }
        }
        if (blank == fit) {
            out += join(chars, pos, pos + fit) + " ";
            pos += fit;
        } else {
            out += join(chars, pos, pos + blank + 1);
            pos += blank + 1;
        }
    } while (chars.size() - pos > fit);
    out += join(chars, pos, chars.size());
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}
