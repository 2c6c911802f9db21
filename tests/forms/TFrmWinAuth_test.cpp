#include "forms/TFrmWinAuth.h"

#include "common/Cryptography.h"
#include "support/DialogFixture.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

// A password longer than the project file can store was taken, and every
// later save and close failed on it. OK refuses it, says why and leaves
// the focus in the field; a storable one is then taken.
TEST(CredentialsDialog, APasswordTooLongToStoreIsRefusedAtOk)
{
    DialogFixture fx;
    TFrmWinAuth dialog(nullptr, &fx.language);
    dialog.edtUser->setText("admin");
    QString refusal;
    bool stillShown = false;
    bool focusInField = false;
    QTimer::singleShot(0, &dialog, [&] {
        QTest::mouseClick(dialog.edtPasswd, Qt::LeftButton);
        typeKeys(&dialog, QString(static_cast<int>(kMaxStoredPassword) + 1, 'p'));
        {
            NextMessageBox box;
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);  // the box's loop runs inside
            refusal = box.text();
        }
        QCoreApplication::processEvents();
        stillShown = dialog.isVisible();
        focusInField = dialog.focusWidget() == dialog.edtPasswd;
        // The refusal selects the password for typing over; whether the
        // selection is still there once Qt has handled the typing's last
        // events depends on timing, so the user goes to its end first and
        // takes one character off.
        QTest::keyClick(dialog.edtPasswd, Qt::Key_End);
        QTest::keyClick(dialog.edtPasswd, Qt::Key_Backspace);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(refusal.toStdString(), unstorablePasswordText());
    EXPECT_NE(refusal.indexOf("506 bytes"), -1) << refusal.toStdString();
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(focusInField);
    EXPECT_EQ(dialog.edtPasswd->text().size(), static_cast<int>(kMaxStoredPassword));
}

} // namespace
