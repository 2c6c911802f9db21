#include "HeldListDriver.h"

#include "HeldServiceList.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

void refreshWhileHeld(HeldServiceList& systemd, QToolButton* refresh, QComboBox* box)
{
    ASSERT_TRUE(systemd.ready());
    const int before = box->count();
    QTest::mouseClick(refresh, Qt::LeftButton);
    // systemd has not answered yet: the click is back all the same, and
    // the window takes what is typed meanwhile.
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(box->count(), before);
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "cron");
    EXPECT_EQ(box->currentText(), "cron");
    systemd.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }, 30000));
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0).toStdString(), systemd.name + " [" + systemd.description + "]");
    EXPECT_EQ(box->currentText(), "cron");
}
