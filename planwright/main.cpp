// Planwright: the project file tool. One window; no settings, no arguments.
#include "planwright/window/TForm1.h"
#include "forms/KeysAfterModal.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Planwright");
    QApplication::setApplicationDisplayName("Planwright");
    KeysAfterModal::watch();
    TForm1 window;
    window.show();
    return app.exec();
}
