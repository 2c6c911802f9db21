#include "forms/TFrmWinAuth.h"

#include "support/DialogFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

TEST(CredentialsDialog, APasswordWithoutUserIsRefused)
{
    DialogFixture fx;
    TFrmWinAuth dialog(nullptr, &fx.language);
    struct Case
    {
        const char* user;
        const char* password;
        bool ok;
    };
    const Case cases[] = {
        {"", "", true}, {"admin", "", true}, {"admin", "pw", true}, {"", "pw", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        dialog.edtUser->setText(c.user);
        dialog.edtPasswd->setText(c.password);
        EXPECT_EQ(dialog.btnOK->isEnabled(), c.ok);
    }
    // Clearing the password enables OK again.
    dialog.edtPasswd->clear();
    EXPECT_TRUE(dialog.btnOK->isEnabled());
}

TEST(CredentialsDialog, EveryShowingUnticksTheResetBox)
{
    DialogFixture fx;
    TFrmWinAuth dialog(nullptr, &fx.language);
    dialog.edtUser->setText("admin");
    dialog.show();
    dialog.chbReset->setChecked(true);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.chbReset->isChecked());
    dialog.show();
    EXPECT_FALSE(dialog.chbReset->isChecked());
    EXPECT_EQ(dialog.edtUser->text(), "admin");
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
