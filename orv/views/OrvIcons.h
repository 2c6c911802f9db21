// The program's pictures by their resource names ("QPL_MONITOR_GREEN",
// "QPL_DEVICE_SERVER_NORMAL", ...), drawn at the size asked for, so the
// windows' image lists keep the fixed names and order while the pictures
// stay small and sharp at any size. Any name draws something: an unknown
// one a neutral square. GUI thread (QPainter on pixmaps).
#pragma once

#include <QIcon>
#include <QPixmap>

#include <initializer_list>
#include <vector>

class OrvIcons
{
public:
    static QPixmap picture(const char* name, int size);
    static QIcon icon(const char* name, int size);
    // One icon per name, in order: an image list.
    static std::vector<QIcon> list(std::initializer_list<const char*> names, int size);
    // The splash and About pictures.
    static QPixmap splashPicture(const QString& productName, const QString& version);
};
