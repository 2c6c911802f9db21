#include "qt/QtApplication.h"

QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "orv-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
