#include "model/LNTextMeasurer.h"

#include "model/LNFixedWidthMeasurer.h"
#include "model/LNGroup.h"

#include <gtest/gtest.h>

namespace {

// Eight characters fit into a caption line.
const LNFixedWidthMeasurer kEight(8);

// Nothing at all fits: a font far too large for the map.
struct NothingFits : LNTextMeasurer
{
    int fittingCharacters(const std::string&, int) const override { return 0; }
};

} // namespace

TEST(LNTextMeasurer, WrapCaption)
{
    struct Case { const char* name; const char* in; const char* out; };
    const Case cases[] = {
        {"empty", "", ""},
        {"short words stay", "Web server", "Web server"},
        {"exactly fits", "abcdefgh", "abcdefgh"},
        {"all but the last fit: stays whole", "abcdefghi", "abcdefghi"},
        {"long word cut every eight", "abcdefghijklmnopqrst", "abcdefgh ijklmnop qrst"},
        {"words broken at their blank", "Main office router", "Main office router"},
        {"long word after a short one", "HQ averyveryverylongname", "HQ averyver yverylon gname"},
        {"characters, not bytes", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
         "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4 \xC3\xA4\xC3\xA4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapCaption(c.in, kEight), c.out);
    }
}

TEST(LNTextMeasurer, AFontInWhichNothingFitsStillEnds)
{
    // One character a pass; the last two stay together as any short rest does.
    EXPECT_EQ(wrapCaption("abc", NothingFits()), "a bc");
}

TEST(LNTextMeasurer, GroupCaptionsFollowTheInstalledMeasurer)
{
    LNTextMeasurer::install(&kEight);
    LNGroup g(0, "Servers");
    EXPECT_EQ(g.caption(), "Servers");
    EXPECT_EQ(g.groupType(), GroupOfGroups);
    EXPECT_EQ(g.description(), "");
    g.setName("abcdefghijklmnopqrst");
    EXPECT_EQ(g.caption(), "abcdefgh ijklmnop qrst");
    LNTextMeasurer::install(nullptr);
}

namespace {

// Eight characters a line, counting the characters it was given to measure.
struct CountingMeasurer : LNTextMeasurer
{
    int fittingCharacters(const std::string& text, int maxWidth) const override
    {
        measured += text.size();
        return kEight.fittingCharacters(text, maxWidth);
    }
    mutable std::size_t measured = 0;
};

} // namespace

// Each caption line measured the whole rest of the name: a 50 KB name took
// a minute to load, 200 MB gigabytes. A line costs what it holds, and a
// caption shows only what the map has room for, ending in "…".
TEST(LNTextMeasurer, WrappingCostsTimeLinearInTheNameAndLongNamesAreCut)
{
    for (const std::size_t length : {200u, 400u, 800u}) {
        SCOPED_TRACE(length);
        CountingMeasurer m;
        const std::string wrapped = wrapCaption(std::string(length, 'w'), m);
        EXPECT_EQ(wrapped.size(), length + (length - 1) / 8 - (length % 8 == 1 ? 1 : 0));
        EXPECT_LE(m.measured, 4 * length) << "measured no more than a few times the name";
    }

    CountingMeasurer m;
    const std::string name = "Long " + std::string(5'000'000, 'x');
    const std::string caption = wrapCaption(name, m);
    EXPECT_EQ(caption.substr(0, 15), "Long xxxxxxxx x");
    EXPECT_EQ(caption.substr(caption.size() - 3), "\xE2\x80\xA6");
    EXPECT_LE(caption.size(), kCaptionCharacters + kCaptionCharacters / 8 + 4);
    EXPECT_LE(m.measured, 4 * kCaptionCharacters);

    LNTextMeasurer::install(&kEight);
    LNGroup g(0, name);
    EXPECT_EQ(g.name(), name) << "the name itself stays whole";
    EXPECT_EQ(g.caption(), caption);
    LNTextMeasurer::install(nullptr);
}
