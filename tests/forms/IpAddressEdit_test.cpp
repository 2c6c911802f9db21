#include "forms/IpAddressEdit.h"

#include "support/DialogFixture.h"
#include "qt/QtApplication.h"
#include "views/LanguageForm.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSpinBox>

namespace {

TEST(IpAddressEdit, TakesOnlyDottedAddresses)
{
    testApplication();
    IpAddressEdit edit;
    EXPECT_EQ(edit.text(), "0.0.0.0");
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.1", "192.0.2.1"}, {"255.255.255.255", "255.255.255.255"}, {"256.1.1.1", "0.0.0.0"},
        {"1.2.3", "0.0.0.0"},       {"a.b.c.d", "0.0.0.0"},                 {"", "0.0.0.0"},
        {"1.2.3.4.5", "0.0.0.0"},   {"010.1.1.1", "10.1.1.1"},
    };
    for (const auto& [given, shown] : cases) {
        SCOPED_TRACE(given);
        edit.setText(given);
        EXPECT_EQ(edit.text(), shown);
    }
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
