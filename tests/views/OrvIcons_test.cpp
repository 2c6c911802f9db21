/*
 * Renders the program's named icons through OrvIcons and checks them as images. The program must
 * keep its own icon theme selected, every name must draw something at 16 and 32 pixels, and names
 * mapped to a theme icon must find it there. No two pictures in one window's image list may look
 * alike. Names under a few prefixes are drawn by the program; the colour dots are checked for
 * their centre colour and for having no theme name. Every other name must come from the theme, and
 * an unknown name must still draw something unlike any known picture.
 */
#include "views/OrvIcons.h"

#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

QImage rendered(const char* name, int size)
{
    // Converting to ARGB32 gives every image one format, so images compare pixel for pixel and
    // alpha can be read.
    return OrvIcons::icon(name, size).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool blank(const QImage& image)
{
    // Any pixel with non-zero alpha means the image is not blank.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

// Every pair of pictures of a list differs somewhere.
void expectAllDifferent(const char* list, const std::vector<const char*>& names, int size)
{
    SCOPED_TRACE(list);
    std::vector<QImage> images;
    for (const char* name : names)
        images.push_back(rendered(name, size));
    // Compares every pair once and names both pictures when two match.
    for (std::size_t a = 0; a < names.size(); ++a)
        for (std::size_t b = a + 1; b < names.size(); ++b)
            EXPECT_NE(images[a], images[b]) << names[a] << " looks like " << names[b] << " at " << size;
}

TEST(OrvIcons, TheProgramSelectsTheBreezeThemeWhateverTheDesktopSays)
{
    testApplication();
    // As a desktop's platform theme would.
    QIcon::setThemeName("hicolor");
    const QIcon icon = OrvIcons::icon("QPL_PROJECT_OPEN", 16);
    // After one icon request, the theme name must be kThemeName again.
    EXPECT_EQ(QIcon::themeName().toStdString(), OrvIcons::kThemeName);
    EXPECT_TRUE(OrvIcons::themeAvailable()) << "breeze-icon-theme and libqt6svg6 (scripts/install-deps.sh)";
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.name(), "document-open");
}

TEST(OrvIcons, EveryNameHasAPictureAndEveryThemedNameIsInTheTheme)
{
    testApplication();
    ASSERT_TRUE(OrvIcons::themeAvailable()) << "breeze-icon-theme and libqt6svg6 (scripts/install-deps.sh)";
    for (const char* name : OrvIcons::names()) {
        SCOPED_TRACE(name);
        for (const int size : {16, 32}) {
            EXPECT_FALSE(blank(rendered(name, size))) << size;
            // picture, the pixmap form, must draw something as well.
            EXPECT_FALSE(blank(OrvIcons::picture(name, size).toImage())) << size;
        }
        const QString theme = OrvIcons::themeName(name);
        // An empty theme name means the program draws the picture itself, so only names that have
        // a theme name are looked up in the theme.
        if (!theme.isEmpty()) {
            EXPECT_TRUE(QIcon::hasThemeIcon(theme)) << theme.toStdString();
        }
    }
}

// The image lists as the windows fill them, with the size they show.
struct ImageList
{
    // Labels the list in failure traces.
    const char* where;
    std::vector<const char*> names;
    // The pixel size the list is drawn at.
    int size;
};

TEST(OrvIcons, NoTwoPicturesAlikeWithinAnImageList)
{
    testApplication();
    ASSERT_TRUE(OrvIcons::themeAvailable());
    const std::vector<const char*> devices = {
        "QPL_WORKGROUP_NORMAL",         "QPL_DEVICE_WORKSTATION_NORMAL", "QPL_DEVICE_LAPTOP_NORMAL",
        "QPL_DEVICE_MAC_NORMAL",        "QPL_DEVICE_SERVER_NORMAL",      "QPL_DEVICE_LINUX_NORMAL",
        "QPL_DEVICE_ROUTER_NORMAL",     "QPL_DEVICE_SWITCH_NORMAL",      "QPL_DEVICE_REMOTE_NORMAL",
        "QPL_DEVICE_MODEM_NORMAL",      "QPL_DEVICE_PRINTER_NORMAL",     "QPL_DEVICE_PDA_NORMAL",
        "QPL_DEVICE_MOBILE_NORMAL",     "QPL_DEVICE_FAX_NORMAL",         "QPL_DEVICE_SATELLITE_NORMAL",
        "QPL_MONITOR_GREEN",            "QPL_MONITOR_RED",               "QPL_MONITOR_BLACK",
    };
    // Names may repeat across lists, for example QPL_TREE_REFRESH in both tree tools and controls,
    // because only pictures within one list must differ.
    const ImageList lists[] = {
        {"tree and map", devices, 16},
        {"tree and map", devices, 32},
        {"tree tools",
         {"QPL_TREE_REFRESH", "QPL_TREE_EXPAND", "QPL_TREE_COLLAPSE", "QPL_TREE_FIND", "QPL_TREE_SORT_DESCENDING",
          "QPL_TREE_SORT_ASCENDING", "QPL_TREE_VIEWMODE", "QPL_TREE_GROUP_ADD", "QPL_TREE_DEVICE_ADD",
          "QPL_DISCOVER_WIZARD"},
         16},
        {"map tools",
         {"QPL_VIEW_TREELIST", "QPL_MONITOR_ADD", "QPL_MAP_HAND_POINT", "QPL_MAP_HAND_POINT_OFF", "QPL_MAP_PLUG_ADD",
          "QPL_MAP_PLUG_ADD_OFF", "QPL_MAP_CUBE_MOLECULE", "QPL_MAP_CUBE_MOLECULE_OFF", "QPL_MAP_ALIGN",
          "QPL_MAP_ALIGN_OFF", "QPL_MAP_BACK", "QPL_MAP_BACK_OFF"},
         32},
        {"log pages",
         {"QPL_EYE_OPEN", "QPL_EYE_HALF", "QPL_EYE_CLOSE", "QPL_LOG_TYPE_MONITOR", "QPL_LOG_TYPE_ACTIVITY",
          "QPL_LOG_TYPE_ACTION"},
         16},
        {"controls",
         {"QPL_CONTROL_ADD", "QPL_CONTROL_REMOVE", "QPL_CONTROL_EDIT", "QPL_CONTROL_TEST", "QPL_CONTROL_UP",
          "QPL_CONTROL_DOWN", "QPL_CONTROL_CLEAR", "QPL_CONTROL_RESOLVE", "QPL_CONTROL_RESOLVE_BACK",
          "QPL_TREE_REFRESH", "QPL_CONTROL_AUTH"},
         16},
        {"options pages",
         {"QPL_OPTIONS_GENERAL", "QPL_OPTIONS_EMAIL", "QPL_OPTIONS_IM", "QPL_OPTIONS_LOGGING"},
         32},
        {"action kinds",
         {"QPL_ACTION_COMMON", "QPL_ACTION_ALERT_MSG", "QPL_ACTION_ALERT_FILE", "QPL_ACTION_ALERT_POPUP",
          "QPL_ACTION_ALERT_SOUND", "QPL_ACTION_EXEC_APP", "QPL_ACTION_EMAIL", "QPL_ACTION_JABBER",
          "QPL_ACTION_EVENT_LOG", "QPL_ACTION_PC_RESTART", "QPL_ACTION_SERVICES_RESTART", "QPL_ACTION_SCRIPT",
          "QPL_CONTROL_ADD", "QPL_CONTROL_EDIT", "QPL_CONTROL_REMOVE", "QPL_CONTROL_TEST"},
         16},
        {"monitor dialog",
         {"QPL_MONITOR_COMMON", "QPL_MONITOR_PROBE", "QPL_MONITOR_ACTIONS", "QPL_MONITOR_AUTH",
          "QPL_MONITOR_INTERVAL", "QPL_MONITOR_TIMEOUT", "QPL_TYPE_INTERNET", "QPL_TYPE_WINDOWS", "QPL_TYPE_MISC"},
         24},
        {"tray menu",
         {"MAINICON", "QPL_DISCOVER_WIZARD", "QPL_DISCOVER_OTHERPC", "QPL_OPTIONS", "QPL_HELP", "QPL_ABOUT",
          "QPL_CLOSE"},
         16},
        {"colours and states",
         {"QPL_MONITOR_GRAY", "QPL_MONITOR_GREEN", "QPL_MONITOR_RED", "QPL_MONITOR_BLACK", "QPL_LOG_GREEN",
          "QPL_LOG_RED", "QPL_LOG_BLACK", "QPL_MONITOR_OVERLAY_PAUSE", "QPL_MONITOR_OVERLAY_CHECK",
          "QPL_DEVICE_OVERLAY_BLACK", "QPL_DEVICE_OVERLAY_RED", "QPL_DEVICE_OVERLAY_GREEN"},
         16},
    };
    for (const ImageList& list : lists)
        expectAllDifferent(list.where, list.names, list.size);
}

// Colours are our own dots: their middle carries the colour exactly.
TEST(OrvIcons, MonitorColoursKeepTheirOwnColour)
{
    testApplication();
    struct Case { const char* name; QColor hue; };
    const Case cases[] = {
        {"QPL_MONITOR_GREEN", QColor(40, 170, 60)},
        {"QPL_MONITOR_RED", QColor(215, 45, 40)},
        {"QPL_MONITOR_BLACK", QColor(35, 35, 35)},
    };
    for (const Case& c : cases) {
        // Pixel (19, 19) lies near the middle of the 32-pixel dot. Its red, green and blue
        // distances from the hue, added together, must stay under 60.
        const QColor mid = rendered(c.name, 32).pixelColor(19, 19);
        EXPECT_LT(std::abs(mid.red() - c.hue.red()) + std::abs(mid.green() - c.hue.green()) +
                      std::abs(mid.blue() - c.hue.blue()),
                  60)
            << c.name << " " << mid.name().toStdString();
        // An empty theme name shows that the dot is drawn by the program.
        EXPECT_EQ(OrvIcons::themeName(c.name), QString()) << c.name;
    }
}

// Only the colours, run states, the log selector's eye, the program's own
// sign and the network-diagram signs are ours; every command, program and
// page shows a picture of the theme, never a letter tile.
TEST(OrvIcons, EveryCommandAndProgramPictureComesFromTheTheme)
{
    testApplication();
    ASSERT_TRUE(OrvIcons::themeAvailable());
    // Entries ending in an underscore act as prefixes; full names match themselves and any longer
    // name that begins with them.
    const std::vector<std::string> ours = {"QPL_MONITOR_GRAY", "QPL_MONITOR_GREEN", "QPL_MONITOR_RED",
                                           "QPL_MONITOR_BLACK", "QPL_LOG_", "QPL_MONITOR_OVERLAY_",
                                           "QPL_DEVICE_OVERLAY_", "QPL_EYE_", "MAINICON", "QPL_TRAY_ICON_",
                                           "QPL_DEVICE_ROUTER_", "QPL_DEVICE_SWITCH_"};
    for (const char* name : OrvIcons::names()) {
        const std::string resource = name;
        bool own = false;
        for (const std::string& prefix : ours)
            own = own || resource.rfind(prefix, 0) == 0;
        if (own)
            continue;
        const QString theme = OrvIcons::themeName(name);
        EXPECT_FALSE(theme.isEmpty()) << name;
        EXPECT_TRUE(QIcon::hasThemeIcon(theme)) << name << " " << theme.toStdString();
    }
}

TEST(OrvIcons, AnUnknownNameDrawsANeutralSquareUnlikeAnyKnownPicture)
{
    testApplication();
    // The unknown name must still draw something and must differ from every known picture at 16
    // pixels.
    const QImage unknown = rendered("QPL_NO_SUCH_PICTURE", 16);
    EXPECT_FALSE(blank(unknown));
    for (const char* name : OrvIcons::names())
        EXPECT_NE(rendered(name, 16), unknown) << name;
}

} // namespace
