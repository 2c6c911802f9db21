#include "model/LNTextMeasurer.h"

#include "model/LNFixedWidthMeasurer.h"

#include <algorithm>
#include <atomic>

namespace {

// About the average character width of a small sans-serif map font.
const LNFixedWidthMeasurer kBuiltIn(6);
std::atomic<const LNTextMeasurer*> installed{nullptr};

// The byte after the UTF-8 character at `at` (a stray continuation byte
// stays with the character before it).
std::size_t nextCharacter(const std::string& text, std::size_t at)
{
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

// The byte `count` characters after `at`.
std::size_t skipCharacters(const std::string& text, std::size_t at, std::size_t count)
{
    for (; count > 0 && at < text.size(); --count)
        at = nextCharacter(text, at);
    return at;
}

std::size_t characterCount(const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = nextCharacter(text, at))
        ++count;
    return count;
}

// How many of the `rest` characters from byte `at` fit into a caption line.
// Measured on a window of the rest that doubles while all of it fits, so
// that a line costs what it holds, not what follows it: measuring the
// whole rest for every line made a long name cost the square of its length.
std::size_t fittingInRest(const std::string& text, std::size_t at, std::size_t rest, const LNTextMeasurer& measurer)
{
    for (std::size_t window = 16;; window *= 2) {
        const std::size_t taken = std::min(window, rest);
        const std::size_t end = skipCharacters(text, at, taken);
        const int fit = measurer.fittingCharacters(text.substr(at, end - at), kCaptionWidth);
        const std::size_t fits = std::min(static_cast<std::size_t>(std::max(0, fit)), taken);
        // A longer text never lets more of its start fit.
        if (fits < taken || taken == rest)
            return fits;
    }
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

std::string wrapCaption(const std::string& whole, const LNTextMeasurer& measurer)
{
    // The map shows a few lines of a caption: what lies beyond the first
    // kCaptionCharacters is never seen, and is neither measured nor kept.
    const std::size_t shownEnd = skipCharacters(whole, 0, kCaptionCharacters);
    const bool cut = shownEnd < whole.size();
    const std::string name = cut ? whole.substr(0, shownEnd) : std::string();
    const std::string& text = cut ? name : whole;
    const std::size_t count = characterCount(text);
    std::string out;
    std::size_t pos = 0;   // the rest starts at this byte
    std::size_t done = 0;  // characters before it
    std::size_t fit = 0;
    do {
        const std::size_t restLength = count - done;
        fit = fittingInRest(text, pos, restLength, measurer);
        // A font in which not even one character fits would never get on.
        if (fit == 0 && restLength > 0)
            fit = 1;
        if (restLength > 0 && fit == restLength - 1)
            return out + text.substr(pos) + (cut ? kCaptionEllipsis : "");
        std::size_t blank = fit;
        std::size_t at = pos;
        for (std::size_t i = 0; i < fit; ++i) {
            if (text[at] == ' ') {
                blank = i;
                break;
            }
            at = nextCharacter(text, at);
        }
        const std::size_t taken = blank == fit ? fit : blank + 1;
        const std::size_t end = skipCharacters(text, pos, taken);
        out.append(text, pos, end - pos);
        if (blank == fit)
            out += ' ';
        pos = end;
        done += taken;
    } while (count - done > fit);
    out.append(text, pos, std::string::npos);
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return cut ? out + kCaptionEllipsis : out;
}
