#include "forms/IpAddressEdit.h"

#include "support/DialogFixture.h"
#include "qt/QtApplication.h"
#include "views/LanguageForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QSpinBox>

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
        EXPECT_EQ(edit->text(), c.text);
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
    edit.field(0)->setValue(99);  // as typed: refused
    EXPECT_EQ(edit.text(), "10.20.30.40");
    edit.setText("192.0.2.5");  // a lookup's result: taken, and held there
    EXPECT_EQ(edit.text(), "192.0.2.5");
    EXPECT_EQ(edit.fieldMinimum(3), 5);
    EXPECT_EQ(edit.fieldMaximum(3), 5);
    edit.setHeld(false);
    edit.field(3)->setValue(200);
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
