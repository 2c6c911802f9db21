#include "qt/QtApplication.h"

#include <QInputDevice>

#include <gtest/gtest.h>

namespace {

QApplication* application = nullptr;

// The application ends with the test run, before the program's statics go:
// its destructor frees Qt's per-thread font caches, and once static
// destruction has taken their thread storage away they are only leaked.
class ApplicationEnd final : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete application;
        application = nullptr;
    }
};

} // namespace

QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "orv-test";
    static char* argv[] = {name, nullptr};
    if (!application) {
        // Qt's device list is made first so it is torn down after the
        // application, whose children include the mouse Qt makes for a
        // moved pointer; the other way round that mouse's end crashes.
        static const qsizetype knownDevices = QInputDevice::devices().size();
        (void)knownDevices;
        application = new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new ApplicationEnd);
    }
    return *application;
}
