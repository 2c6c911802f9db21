/*
 * Checks the device-search dialog: each showing starts with an empty search text even after an
 * accepted search, and OK and Cancel sit in the button box with accept and reject roles, so Return
 * and Escape close it with the matching result.
 */
#include "forms/TFrmFindDevice.h"

#include "support/DialogFixture.h"

#include "qt/MnemonicCheck.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>

namespace {

TEST(FindDialog, OpensEmptyWhateverWasSearchedBefore)
{
    DialogFixture fx;
    TFrmFindDevice dialog(nullptr, &fx.language);
    dialog.show();
    EXPECT_TRUE(dialog.searchText().isEmpty());
    dialog.edtDevice->setText("router");
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.searchText(), "router");
    // Showing again must clear the text the accepted search left behind.
    dialog.show();
    EXPECT_TRUE(dialog.searchText().isEmpty());
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The row is the platform's button box, and the keys work it from inside
// the dialog's own loop: Enter in the field finds what was typed, Escape
// finds nothing.
TEST(FindDialog, EnterFindsTheTypedTextAndEscapeCloses)
{
    DialogFixture fx;
    TFrmFindDevice dialog(nullptr, &fx.language);
    // The roles are checked first because Return and Escape only reach OK and Cancel through the
    // button box.
    auto* box = dialog.findChild<QDialogButtonBox*>("bbxButtons");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->buttonRole(dialog.btnOK), QDialogButtonBox::AcceptRole);
    EXPECT_EQ(box->buttonRole(dialog.btnCancel), QDialogButtonBox::RejectRole);

    // The keys are sent from inside execDriven, so the compared value is the result code the
    // dialog's own loop returned.
    const int found = execDriven(&dialog, [&] {
        typeKeys(&dialog, "router");
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    });
    EXPECT_EQ(found, QDialog::Accepted);
    EXPECT_EQ(dialog.searchText(), "router");
    // Only the result code is checked here; the typed text is thrown away by Escape.
    const int closed = execDriven(&dialog, [&] {
        typeKeys(&dialog, "printer");
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    });
    EXPECT_EQ(closed, QDialog::Rejected);
}

} // namespace
