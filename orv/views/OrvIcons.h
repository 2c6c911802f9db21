// The program's pictures by their resource names ("QPL_MONITOR_GREEN",
// "QPL_DEVICE_SERVER_NORMAL", ...), so the windows' image lists keep their
// fixed names and order. One table maps each name to a picture of the
// Breeze icon theme, which the program selects itself (theme name and search
// path) so the windows look the same under any desktop and offscreen. The
// colours of monitors and their run states stay our own drawn dots, which
// carry the colour exactly; where the theme has nothing fitting we draw a
// picture of our own. Device types are all one kind of picture: a tile of
// the type's colour with the theme's line picture (or our router and switch
// signs) in white. Without the theme installed, each themed name falls
// back to a drawn tile of its own. An unknown name draws a neutral square.
// GUI thread.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <initializer_list>
#include <vector>

class OrvIcons
{
public:
    // The icon theme the program uses.
    static constexpr const char* kThemeName = "breeze";

    static QPixmap picture(const char* name, int size);
    static QIcon icon(const char* name, int size);
    // One icon per name, in order: an image list.
    static std::vector<QIcon> list(std::initializer_list<const char*> names, int size);
    // Every resource name of the table, in its order.
    static std::vector<const char*> names();
    // The freedesktop icon name the table gives a resource name; empty for
    // our own drawn pictures and unknown names.
    static QString themeName(const char* name);
    // Makes the program's theme the one QIcon::fromTheme reads (once; every
    // picture of this class does it first).
    static void selectTheme();
    // Whether the theme is installed and answers for the names of the table.
    static bool themeAvailable();
    // The splash and About pictures: the product's name and the version,
    // drawn in the top part down to kSplashTextBottom; what a window lays
    // over the picture starts below it.
    static constexpr int kSplashTextBottom = 154;
    static QPixmap splashPicture(const QString& productName, const QString& version, QSize size = QSize(420, 240));
};
