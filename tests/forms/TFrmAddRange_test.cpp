/*
 * Drives the range dialog through its two address edits and through its own exec loop. The checks
 * are that the end follows each new start, and that keys typed after a click end up in the range
 * the dialog returns.
 */
#include "forms/TFrmAddRange.h"

#include "forms/IpAddressEdit.h"
#include "support/DialogFixture.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

// "127.0.0.0" typed into the start gave 120.7.0.0 to 120.7.0.255: a scan
// of another network.
TEST(TFrmAddRange, ARangeTypedAfterAClickIsTheRangeScanned)
{
    DialogFixture fx;
    TFrmAddRange dialog(nullptr, &fx.language);
    struct Case { const char* start; const char* end; const char* rangeStart; const char* rangeEnd; };
    const Case cases[] = {
        {"127.0.0.0", "", "127.0.0.0", "127.0.0.255"},
        {"192.168.10.1", "192.168.10.200", "192.168.10.1", "192.168.10.200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Both edits are cleared so that each case types into empty fields rather than into the
        // previous case's range.
        dialog.edtStartIP->setText("");
        dialog.edtEndIP->setText("");
        // exec() blocks in its own loop, so a zero timer queues the clicks and keys to run inside
        // that loop. The OK click ends it.
        QTimer::singleShot(0, &dialog, [&] {
            QTest::mouseClick(dialog.edtStartIP->field(0), Qt::LeftButton);
            typeKeys(&dialog, c.start);
            if (*c.end) {
                QTest::mouseClick(dialog.edtEndIP->field(0), Qt::LeftButton);
                typeKeys(&dialog, c.end);
            }
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(dialog.startText(), c.rangeStart);
        EXPECT_EQ(dialog.endText(), c.rangeEnd);
    }
}

} // namespace
