#include "forms/IpAddressEdit.h"

#include "support/DialogFixture.h"
#include "qt/QtApplication.h"
#include "qt/UserInput.h"
#include "views/LanguageForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

namespace {

// Dotted addresses go into the four fields; any other address is shown and
// kept as it is (it used to become "0.0.0.0", and OK then wrote that).
TEST(IpAddressEdit, AnAddressTheFieldsCannotShowIsKeptAsItIs)
{
    testApplication();
    IpAddressEdit edit;
    EXPECT_EQ(edit.text(), "0.0.0.0");
    struct Case { const char* given; const char* text; bool fields; } cases[] = {
        {"192.0.2.1", "192.0.2.1", true}, {"255.255.255.255", "255.255.255.255", true}, {"", "0.0.0.0", true},
        {"010.1.1.1", "10.1.1.1", true},  {"2001:db8::10", "2001:db8::10", false},      {"256.1.1.1", "256.1.1.1", false},
        {"1.2.3", "1.2.3", false},        {"a.b.c.d", "a.b.c.d", false},                {"1.2.3.4.5", "1.2.3.4.5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        edit.setText(c.given);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(edit.field(0)->isHidden(), !c.fields);
        EXPECT_EQ(edit.otherLine()->isHidden(), c.fields);
        if (!c.fields) {
            EXPECT_EQ(edit.otherLine()->text(), c.given);
        }
    }
    // Edited, the line's text is the address; a dotted one set later goes
    // back into the fields.
    edit.setText("2001:db8::10");
    edit.otherLine()->setFocus();
    edit.otherLine()->selectAll();
    QTest::keyClicks(edit.otherLine(), "2001:db8::20");
    EXPECT_EQ(edit.text(), "2001:db8::20");
    edit.setText("192.0.2.9");
    EXPECT_EQ(edit.text(), "192.0.2.9");
    EXPECT_TRUE(edit.otherLine()->isHidden());
}

// Typing "10.1.2.3" gave "101.0.0.0": "." stayed in the first field.
TEST(IpAddressEdit, TypingAndPastingAnAddressFillItsFields)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    window.show();
    struct Case { const char* typed; const char* text; } cases[] = {
        {"10.1.2.3", "10.1.2.3"}, {"192.168.100.254", "192.168.100.254"}, {"1921", "192.1.0.0"},
        {"10,20,30,40", "10.20.30.40"}, {"..5", "0.0.5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setText("");
        edit->field(0)->setFocus();
        edit->field(0)->selectAll();
        // Each key goes to the field that has the focus then.
        for (const char* k = c.typed; *k; ++k)
            QTest::keyClick(window.focusWidget(), *k);
        EXPECT_EQ(edit->text().toStdString(), c.text);
    }
    // Backspace in an emptied field goes back to the one before.
    edit->setText("10.1.2.3");
    edit->field(2)->setFocus();
    edit->field(2)->selectAll();
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(window.focusWidget(), edit->field(1));

    // A whole address pasted into any field fills all four.
    QApplication::clipboard()->setText(" 192.0.2.44 ");
    edit->setText("");
    edit->field(1)->setFocus();
    QTest::keySequence(edit->field(1), QKeySequence::Paste);
    EXPECT_EQ(edit->text(), "192.0.2.44");
    // Held, the fields take nothing typed or pasted.
    edit->setHeld(true);
    QApplication::clipboard()->setText("10.0.0.1");
    QTest::keySequence(edit->field(1), QKeySequence::Paste);
    EXPECT_EQ(edit->text(), "192.0.2.44");
}

// What the parts show, as the user reads them.
QString shown(const IpAddressEdit& edit)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << edit.field(i)->property("text").toString();
    return parts.join('|');
}

// A click on "0" left the cursor beside it: "192.168.10.25" typed after it
// gave "19.2.168.102". A click takes the part, a lone "0" gives way to the
// first digit, three digits or "." move on.
TEST(IpAddressEdit, AnAddressTypedAfterAClickLandsAsTyped)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    window.show();
    struct Case { const char* before; int clicked; const char* typed; const char* text; };
    const Case cases[] = {
        {"", 0, "192.168.10.25", "192.168.10.25"},
        {"", 0, "127.0.0.0", "127.0.0.0"},
        {"10.20.30.40", 0, "1.2.3.4", "1.2.3.4"},
        {"10.20.30.40", 2, "7", "10.20.7.40"},
        {"10.20.30.40", 1, "255.1", "10.255.1.40"},
        {"", 0, "8.8", "8.8.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + c.typed);
        edit->setText(c.before);
        QTest::mouseClick(edit->field(c.clicked), Qt::LeftButton);
        typeKeys(&window, c.typed);
        EXPECT_EQ(edit->text().toStdString(), c.text);
    }
    // The click selects whatever the part holds, wherever it lands.
    edit->setText("10.20.30.40");
    QTest::mouseClick(edit->field(1), Qt::LeftButton, {}, QPoint(2, edit->field(1)->height() / 2));
    typeKeys(&window, "9");
    EXPECT_EQ(edit->text(), "10.9.30.40");
}

// A part emptied with Backspace took its old value back when the focus
// left it. Emptied, it stays empty (and reads as 0); Backspace in an empty
// part goes on at the end of the one before.
TEST(IpAddressEdit, BackspaceEmptiesPartsAndCrossesIntoTheOneBefore)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 60);
    window.show();
    edit->setText("");
    QTest::mouseClick(edit->field(0), Qt::LeftButton);
    typeKeys(&window, "192.168.10.25");
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(shown(*edit).toStdString(), "192|16||");
    EXPECT_EQ(edit->text(), "192.16.0.0");
    typeKeys(&window, "7.8");
    EXPECT_EQ(edit->text(), "192.167.8.0");

    // The focus leaves: the emptied part stays empty.
    edit->setText("10.20.30.40");
    QTest::mouseClick(edit->field(2), Qt::LeftButton);
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(window.focusWidget(), edit->field(1));
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(shown(*edit).toStdString(), "10|2||40");
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(window.focusWidget(), other);
    EXPECT_EQ(shown(*edit).toStdString(), "10|2||40");
    EXPECT_EQ(edit->text(), "10.2.0.40");
}

// A paste that makes no address was dropped without a word.
TEST(IpAddressEdit, APasteThatIsNoAddressIsRefusedWithTheReason)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    window.show();
    struct Case { const char* pasted; int into; const char* text; const char* reason; };
    const Case cases[] = {
        {"10.0.0.300", 0, "192.0.2.1", "10.0.0.300\" is not an IPv4 address"},
        {"2001:db8::1", 1, "192.0.2.1", "is an IPv6 address"},
        {"fileserver", 2, "192.0.2.1", "\"fileserver\" is not an IPv4 address"},
        {"10.0.0.9", 3, "10.0.0.9", ""},
        {"77", 3, "192.0.2.77", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        edit->setText("192.0.2.1");
        QTest::mouseClick(edit->field(c.into), Qt::LeftButton);
        QApplication::clipboard()->setText(c.pasted);
        NextMessageBox box;
        QTest::keySequence(window.focusWidget(), QKeySequence::Paste);
        EXPECT_EQ(edit->text().toStdString(), c.text);
        if (*c.reason) {
            EXPECT_TRUE(box.text().contains(c.reason)) << box.text().toStdString();
            EXPECT_TRUE(box.text().contains("four numbers from 0 to 255")) << box.text().toStdString();
        } else {
            EXPECT_TRUE(box.text().isEmpty()) << box.text().toStdString();
        }
    }
    // A digit that would make a part above 255 is refused the same way.
    edit->setText("192.0.2.1");
    QTest::mouseClick(edit->field(1), Qt::LeftButton);
    NextMessageBox box;
    typeKeys(&window, "30");
    EXPECT_TRUE(box.text().isEmpty());
    typeKeys(&window, "0");
    EXPECT_EQ(edit->text().toStdString(), "192.30.2.1");
    EXPECT_TRUE(box.text().contains("300 is not a part of an IPv4 address")) << box.text().toStdString();
}

TEST(IpAddressEdit, ChangesInCodeSignalOnceAndHeldFieldsFollowOnlyTheProgram)
{
    testApplication();
    IpAddressEdit edit;
    QSignalSpy changes(&edit, &IpAddressEdit::textChanged);
    edit.setText("10.20.30.40");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), "10.20.30.40");
    edit.setText("10.20.30.40");
    EXPECT_EQ(changes.size(), 1);

    edit.setHeld(true);
    QTest::keyClicks(edit.field(0), "99");  // as typed: refused
    EXPECT_EQ(edit.text(), "10.20.30.40");
    edit.setText("192.0.2.5");  // a lookup's result: taken, and held there
    EXPECT_EQ(edit.text(), "192.0.2.5");
    EXPECT_EQ(edit.fieldMinimum(3), 5);
    EXPECT_EQ(edit.fieldMaximum(3), 5);
    edit.setHeld(false);
    edit.field(3)->setFocus();
    edit.field(3)->selectAll();
    QTest::keyClicks(edit.field(3), "200");
    EXPECT_EQ(edit.text(), "192.0.2.200");
}

TEST(IpAddressEdit, DialogDefaultsReachItByName)
{
    DialogFixture fx;
    QWidget form;
    auto* edit = new IpAddressEdit(&form);
    edit->setObjectName("edtIPAddress");
    edit->setText("10.1.1.1");
    LanguageForm language(&form);
    fx.language.applyDefaults(language, "DP");
    EXPECT_EQ(edit->text(), "0.0.0.0");
    edit->setText("10.1.1.1");
    fx.language.applyDefaults(language, "DevicePropWindow");
    EXPECT_EQ(edit->text(), "0.0.0.0");
}

} // namespace
