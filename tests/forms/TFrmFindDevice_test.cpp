#include "forms/TFrmFindDevice.h"

#include "support/DialogFixture.h"

#include <gtest/gtest.h>

#include <QLineEdit>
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
    dialog.show();
    EXPECT_TRUE(dialog.searchText().isEmpty());
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
