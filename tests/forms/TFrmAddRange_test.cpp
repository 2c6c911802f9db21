#include "forms/TFrmAddRange.h"

#include "forms/IpAddressEdit.h"
#include "support/DialogFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(TFrmAddRange, EndFollowsTheStartKeepingItsLastFieldUnlessTheStartIsANetwork)
{
    DialogFixture fx;
    TFrmAddRange dialog(nullptr, &fx.language);
    EXPECT_EQ(dialog.startText(), "0.0.0.0");
    EXPECT_EQ(dialog.endText(), "0.0.0.0");
    struct Case { const char* end; const char* start; const char* expected; };
    const Case cases[] = {
        {"10.0.0.42", "10.0.0.7", "10.0.0.42"},
        {"10.0.0.42", "192.168.5.7", "192.168.5.42"},
        {"10.0.0.42", "10.0.0.0", "10.0.0.255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        dialog.edtEndIP->setText(c.end);
        dialog.edtStartIP->setText(c.start);
        EXPECT_EQ(dialog.endText(), c.expected);
        EXPECT_EQ(dialog.startText(), c.start);
    }
    EXPECT_EQ(dialog.startValue(), 0x0A000000u);
    EXPECT_EQ(dialog.endValue(), 0x0A0000FFu);
}

} // namespace
