#include "qt/QtApplication.h"

#include <QInputDevice>

QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "orv-test";
    static char* argv[] = {name, nullptr};
    // Qt's device list is made first so it is torn down after the
    // application, whose children include the mouse Qt makes for a moved
    // pointer; the other way round that mouse's end crashes the exit.
    static const qsizetype knownDevices = QInputDevice::devices().size();
    (void)knownDevices;
    static QApplication app(argc, argv);
    return app;
}
