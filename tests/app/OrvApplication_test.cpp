#include "app/OrvApplication.h"

#include "common/ProductName.h"

#include <gtest/gtest.h>

#include <QGuiApplication>


#include <cstdlib>

namespace {

// The desktop appends an application's display name, once set, to every
// window title ("Orvanta 1.1.3 - default.xml — Orvanta"), though each of
// our titles names the program already: the display name stays unset, so it
// follows the application's name instead of standing on its own.
// In a process of its own: whether the application keeps our name and
// leaves the display name to follow it.
[[noreturn]] void startAndRename()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "orv";
    char* argv[] = {name, nullptr};
    OrvApplication app(argc, argv, true);
    const bool named = QCoreApplication::applicationName() == QLatin1String(kProductName);
    QCoreApplication::setApplicationName(QStringLiteral("renamed"));
    std::exit(named && QGuiApplication::applicationDisplayName() == QLatin1String("renamed") ? 0 : 1);
}

TEST(OrvApplication, WindowTitlesGetNoDisplayNameAppended)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startAndRename(), ::testing::ExitedWithCode(0), "");
}

} // namespace
