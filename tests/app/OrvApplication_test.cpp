#include "app/OrvApplication.h"

#include "common/ProductName.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>


#include <cstdlib>
#include <unistd.h>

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

// A desktop start refused because the service ran the folder wrote only to
// standard error and ended: from a menu or launcher nobody saw a thing. On
// a desktop the same words come in a box, and the line stays; the exit code
// tells what the box said (2: no box, 3: other words).
[[noreturn]] void refuseStartOnADesktop()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "orv";
    char* argv[] = {name, nullptr};
    OrvApplication app(argc, argv, false);
    QString seen;
    QString title;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            seen = box->text();
            title = box->windowTitle();
            box->accept();
        }
    });
    poll.start(20);
    app.tellStartRefused("the service (process 42) runs the program folder /opt/orvanta/; stop it", 1);
    // _exit: fontconfig's caches, which a box's text fills, are no leak of ours.
    if (seen.isEmpty())
        ::_exit(2);
    ::_exit(seen == "The service (process 42) runs the program folder /opt/orvanta/; stop it" &&
                      title == QLatin1String(kProductName)
                  ? 0
                  : 3);
}

TEST(OrvApplication, ARefusedDesktopStartSaysWhoRunsTheFolderInABox)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(refuseStartOnADesktop(), ::testing::ExitedWithCode(0),
                "orv: the service \\(process 42\\) runs the program folder /opt/orvanta/; stop it");
}

} // namespace
