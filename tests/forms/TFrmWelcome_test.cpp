/*
 * Checks that the splash timer runs from construction at kMinimumMs (4000 ms), that showing it
 * fills the footer, and that one delivered timeout stops it.
 */
#include "forms/TFrmWelcome.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

namespace {

TEST(Splash, ItsTimerRunsFromCreationAndItsFirstTickEndsIt)
{
    testApplication();
    TFrmWelcome splash;
    EXPECT_TRUE(splash.timerEnabled());
    EXPECT_EQ(splash.timer()->interval(), TFrmWelcome::kMinimumMs);
    EXPECT_EQ(TFrmWelcome::kMinimumMs, 4000);
    splash.show();
    EXPECT_FALSE(splash.findChild<QLabel*>("lblFooter1")->text().isEmpty());
    // Calls the timer's timeout signal directly, so the test does not wait four seconds.
    QMetaObject::invokeMethod(splash.timer(), "timeout", Qt::DirectConnection);
    EXPECT_FALSE(splash.timerEnabled());
}

} // namespace
