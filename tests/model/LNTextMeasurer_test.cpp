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
