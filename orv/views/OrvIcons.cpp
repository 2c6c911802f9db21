#include "views/OrvIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// How a resource name is pictured.
enum class Own {
    Theme,         // the theme's icon (with the emblem, when one is given)
    ThemeOff,      // the theme's icon as a disabled button shows it
    StateDot,      // a monitor's colour
    LogDot,        // a monitor-log row's colour, a smaller dot
    DeviceOverlay, // a device's worst colour, a dot in the lower right corner
    OverlayPause,  // a paused monitor's mark over its dot
    OverlayCheck,  // a monitor being checked, the same place
    MainIcon,      // the program's own sign; tray frames add a turning beam
    EyeOpen,
    EyeHalf,
    EyeClosed,
    DeviceTile,    // a device type: the theme's line picture on a tile of the type's colour
    Router,        // the usual network-diagram signs, which the theme lacks, on the same tile
    Switch,
};

struct Entry
{
    const char* resource;
    Own own;
    const char* theme;  // freedesktop icon name (Theme, ThemeOff)
    const char* emblem; // theme icon drawn small in the lower right corner
    QRgb tile = 0;      // the tile's colour (DeviceTile, Router, Switch)
};

// Every picture of the program. Commands take the theme's icon of the same
// meaning; device types the theme's device pictures, with our own router and
// switch signs; the monitor colours and run states our own dots.
const Entry kTable[] = {
    // Project, view and program commands.
    {"QPL_PROJECT_NEW", Own::Theme, "document-new", nullptr},
    {"QPL_PROJECT_OPEN", Own::Theme, "document-open", nullptr},
    {"QPL_PROJECT_SAVE", Own::Theme, "document-save", nullptr},
    {"QPL_PROJECT_SAVE_AS", Own::Theme, "document-save-as", nullptr},
    {"QPL_OPTIONS", Own::Theme, "configure", nullptr},
    {"QPL_CLOSE", Own::Theme, "application-exit", nullptr},
    {"QPL_VIEW_TREELIST", Own::Theme, "view-list-tree", nullptr},
    {"QPL_VIEW_MAP", Own::Theme, "map-flat", nullptr},
    {"QPL_HELP", Own::Theme, "help-contents", nullptr},
    {"QPL_ABOUT", Own::Theme, "help-about", nullptr},
    {"QPL_UPDATE", Own::Theme, "system-software-update", nullptr},
    {"QPL_GLOBE", Own::Theme, "globe", nullptr},
    {"QPL_COPY", Own::Theme, "edit-copy", nullptr},
    {"QPL_LANGUAGES", Own::Theme, "preferences-desktop-locale", nullptr},
    {"QPL_VIEW_SYNCHRONIZE", Own::Theme, "link", nullptr},
    {"QPL_EXPORT_TEXT", Own::Theme, "text-plain", nullptr},
    {"QPL_EXPORT_HTML", Own::Theme, "text-html", nullptr},
    {"QPL_EXPORT_XML", Own::Theme, "text-xml", nullptr},
    {"QPL_REMOVE", Own::Theme, "edit-delete", nullptr},
    {"QPL_PROPERTIES", Own::Theme, "document-properties", nullptr},
    {"QPL_DISCOVER_WIZARD", Own::Theme, "tools-wizard", nullptr},
    {"QPL_DISCOVER_WIZARD48", Own::Theme, "tools-wizard", nullptr},
    {"QPL_DISCOVER_OTHERPC", Own::Theme, "network-connect", nullptr},
    // Monitor commands.
    {"QPL_MONITOR_ADD", Own::Theme, "list-add", nullptr},
    {"QPL_MONITOR_REMOVE", Own::Theme, "list-remove", nullptr},
    {"QPL_MONITOR_CHECK", Own::Theme, "media-playback-start", nullptr},
    {"QPL_MONITOR_PAUSE", Own::Theme, "media-playback-pause", nullptr},
    {"QPL_MONITOR_STOP", Own::Theme, "media-playback-stop", nullptr},
    {"QPL_MONITOR_PROP", Own::Theme, "utilities-system-monitor", nullptr},
    {"QPL_MONITOR_CHECK_ALL", Own::Theme, "media-seek-forward", nullptr},
    {"QPL_MONITOR_ACTIONS_ENABLE", Own::Theme, "flag-green", nullptr},
    {"QPL_MONITOR_ACTIONS_DISABLE", Own::Theme, "flag-black", nullptr},
    {"QPL_MONITOR_ACTION_ADD", Own::Theme, "flag-red", "list-add"},
    // The tree's toolbar.
    {"QPL_TREE_REFRESH", Own::Theme, "view-refresh", nullptr},
    {"QPL_TREE_EXPAND", Own::Theme, "expand-all", nullptr},
    {"QPL_TREE_COLLAPSE", Own::Theme, "collapse-all", nullptr},
    {"QPL_TREE_FIND", Own::Theme, "edit-find", nullptr},
    {"QPL_TREE_SORT_DESCENDING", Own::Theme, "view-sort-descending", nullptr},
    {"QPL_TREE_SORT_ASCENDING", Own::Theme, "view-sort-ascending", nullptr},
    {"QPL_TREE_VIEWMODE", Own::Theme, "view-list-details", nullptr},
    // The View menu's Tree submenu: the tree's own commands, none of which
    // it may look like.
    {"QPL_TREE_TOOLS", Own::Theme, "tools", nullptr},
    {"QPL_TREE_GROUP_ADD", Own::Theme, "folder-network", "list-add"},
    {"QPL_TREE_DEVICE_ADD", Own::Theme, "computer", "list-add"},
    {"QPL_TREE_GROUP_REMOVE", Own::Theme, "folder-network", "list-remove"},
    {"QPL_TREE_DEVICE_REMOVE", Own::Theme, "computer", "list-remove"},
    {"QPL_TREE_GROUP_PROP", Own::Theme, "folder-network", "document-properties"},
    {"QPL_TREE_DEVICE_PROP", Own::Theme, "computer", "document-properties"},
    // The map's toolbar; the _OFF pictures are the same as a disabled button.
    {"QPL_MAP_HAND_POINT", Own::Theme, "edit-select", nullptr},
    {"QPL_MAP_HAND_POINT_OFF", Own::ThemeOff, "edit-select", nullptr},
    {"QPL_MAP_PLUG_ADD", Own::Theme, "draw-connector", nullptr},
    {"QPL_MAP_PLUG_ADD_OFF", Own::ThemeOff, "draw-connector", nullptr},
    {"QPL_MAP_CUBE_MOLECULE", Own::Theme, "show-grid", nullptr},
    {"QPL_MAP_CUBE_MOLECULE_OFF", Own::ThemeOff, "show-grid", nullptr},
    {"QPL_MAP_ALIGN", Own::Theme, "snap", nullptr},
    {"QPL_MAP_ALIGN_OFF", Own::ThemeOff, "snap", nullptr},
    {"QPL_MAP_BACK", Own::Theme, "go-up", nullptr},
    {"QPL_MAP_BACK_OFF", Own::ThemeOff, "go-up", nullptr},
    // The map's device buttons: the drop-down of the other device types.
    {"QPL_ARROW", Own::Theme, "overflow-menu", nullptr},
    // The log pages' selector: the eye blinks when new records arrive.
    {"QPL_EYE_OPEN", Own::EyeOpen, nullptr, nullptr},
    {"QPL_EYE_HALF", Own::EyeHalf, nullptr, nullptr},
    {"QPL_EYE_CLOSE", Own::EyeClosed, nullptr, nullptr},
    {"QPL_LOG_TYPE_MONITOR", Own::Theme, "view-list-text", nullptr},
    {"QPL_LOG_TYPE_ACTIVITY", Own::Theme, "view-statistics", nullptr},
    {"QPL_LOG_TYPE_ACTION", Own::Theme, "system-run", nullptr},
    {"QPL_LOG_GREEN", Own::LogDot, nullptr, nullptr},
    {"QPL_LOG_RED", Own::LogDot, nullptr, nullptr},
    {"QPL_LOG_BLACK", Own::LogDot, nullptr, nullptr},
    // Small buttons of the dialogs and panels.
    {"QPL_CONTROL_ADD", Own::Theme, "list-add", nullptr},
    {"QPL_CONTROL_REMOVE", Own::Theme, "list-remove", nullptr},
    {"QPL_CONTROL_EDIT", Own::Theme, "document-edit", nullptr},
    {"QPL_CONTROL_TEST", Own::Theme, "media-playback-start", nullptr},
    {"QPL_CONTROL_UP", Own::Theme, "go-up", nullptr},
    {"QPL_CONTROL_DOWN", Own::Theme, "go-down", nullptr},
    {"QPL_CONTROL_CLEAR", Own::Theme, "edit-clear", nullptr},
    {"QPL_CONTROL_RESOLVE", Own::Theme, "go-next", nullptr},
    {"QPL_CONTROL_RESOLVE_BACK", Own::Theme, "go-previous", nullptr},
    {"QPL_CONTROL_AUTH", Own::Theme, "dialog-password", nullptr},
    // The options dialog's pages.
    {"QPL_OPTIONS_GENERAL", Own::Theme, "preferences-system", nullptr},
    {"QPL_OPTIONS_EMAIL", Own::Theme, "internet-mail", nullptr},
    {"QPL_OPTIONS_IM", Own::Theme, "dialog-messages", nullptr},
    {"QPL_OPTIONS_LOGGING", Own::Theme, "text-x-log", nullptr},
    // The monitor dialog: kind families and kinds, pages, interval and time-out.
    // The kind list is line pictures only, one globe (the Internet family):
    // the theme's full-colour application and file-type pictures stood out
    // among them, and three of them were globes.
    {"QPL_TYPE_INTERNET", Own::Theme, "globe", nullptr},
    {"QPL_TYPE_WINDOWS", Own::Theme, "window", nullptr},
    {"QPL_TYPE_MISC", Own::Theme, "document-multiple", nullptr},
    {"QPL_KIND_ICMP", Own::Theme, "network-connect", nullptr},
    {"QPL_KIND_TCP", Own::Theme, "network-wired", nullptr},
    {"QPL_KIND_HTTP", Own::Theme, "format-text-code", nullptr},
    {"QPL_KIND_FTP", Own::Theme, "document-import", nullptr},
    {"QPL_KIND_SMTP", Own::Theme, "mail-send", nullptr},
    {"QPL_KIND_POP", Own::Theme, "mail-receive", nullptr},
    {"QPL_KIND_IMAP", Own::Theme, "mail-folder-inbox", nullptr},
    {"QPL_KIND_TELNET", Own::Theme, "dialog-scripts", nullptr},
    {"QPL_KIND_EVENT_LOG", Own::Theme, "view-calendar-list", nullptr},
    {"QPL_KIND_SERVICE", Own::Theme, "run-build", nullptr},
    {"QPL_KIND_REGISTRY", Own::Theme, "preferences-other", nullptr},
    {"QPL_KIND_PERFORMANCE", Own::Theme, "office-chart-line", nullptr},
    {"QPL_KIND_FILE_EXISTS", Own::Theme, "text-x-generic", nullptr},
    {"QPL_KIND_FILE_SIZE", Own::Theme, "measure", nullptr},
    {"QPL_KIND_FILE_COUNT", Own::Theme, "format-list-ordered", nullptr},
    {"QPL_KIND_FILE_COMPARE", Own::Theme, "vcs-diff", nullptr},
    {"QPL_KIND_DISK_SPACE", Own::Theme, "drive-harddisk", nullptr},
    {"QPL_KIND_FILE_CRC", Own::Theme, "kt-check-data", nullptr},
    {"QPL_KIND_FILE_CONTENT", Own::Theme, "edit-find", nullptr},
    {"QPL_MONITOR_COMMON", Own::Theme, "document-properties", nullptr},
    {"QPL_MONITOR_PROBE", Own::Theme, "edit-find-replace", nullptr},
    {"QPL_MONITOR_ACTIONS", Own::Theme, "flag-red", nullptr},
    {"QPL_MONITOR_AUTH", Own::Theme, "dialog-password", nullptr},
    {"QPL_MONITOR_INTERVAL", Own::Theme, "clock", nullptr},
    {"QPL_MONITOR_TIMEOUT", Own::Theme, "chronometer", nullptr},
    // Action kinds.
    {"QPL_ACTION_COMMON", Own::Theme, "document-properties", nullptr},
    {"QPL_ACTION_ALERT_MSG", Own::Theme, "dialog-information", nullptr},
    {"QPL_ACTION_ALERT_POPUP", Own::Theme, "notifications", nullptr},
    {"QPL_ACTION_ALERT_FILE", Own::Theme, "document-edit-sign", nullptr},
    {"QPL_ACTION_ALERT_SOUND", Own::Theme, "audio-volume-high", nullptr},
    {"QPL_ACTION_EXEC_APP", Own::Theme, "system-run", nullptr},
    {"QPL_ACTION_EMAIL", Own::Theme, "mail-message-new", nullptr},
    {"QPL_ACTION_JABBER", Own::Theme, "im-user", nullptr},
    {"QPL_ACTION_EVENT_LOG", Own::Theme, "text-x-log", nullptr},
    {"QPL_ACTION_PC_RESTART", Own::Theme, "system-reboot", nullptr},
    {"QPL_ACTION_SERVICES_RESTART", Own::Theme, "run-build", nullptr},
    {"QPL_ACTION_SCRIPT", Own::Theme, "application-x-shellscript", nullptr},
    // Groups and device types (tree, map, device dialog, discovery wizard).
    // The theme draws its small device pictures as black lines and its large
    // ones in colour, and has no router, switch or fax: every device type is
    // one kind of tile instead, told apart by its colour and its picture.
    {"QPL_WORKGROUP_NORMAL", Own::Theme, "folder-network", nullptr},
    {"QPL_DEVICE_WORKSTATION_NORMAL", Own::DeviceTile, "computer", nullptr, qRgb(40, 110, 190)},
    {"QPL_DEVICE_LAPTOP_NORMAL", Own::DeviceTile, "computer-laptop", nullptr, qRgb(0, 150, 160)},
    {"QPL_DEVICE_MAC_NORMAL", Own::DeviceTile, "preferences-desktop-display", nullptr, qRgb(125, 130, 140)},
    {"QPL_DEVICE_SERVER_NORMAL", Own::DeviceTile, "network-server", nullptr, qRgb(55, 65, 90)},
    {"QPL_DEVICE_LINUX_NORMAL", Own::DeviceTile, "preferences-system-linux", nullptr, qRgb(225, 150, 20)},
    {"QPL_DEVICE_ROUTER_NORMAL", Own::Router, nullptr, nullptr, qRgb(205, 85, 30)},
    {"QPL_DEVICE_SWITCH_NORMAL", Own::Switch, nullptr, nullptr, qRgb(95, 60, 165)},
    {"QPL_DEVICE_REMOTE_NORMAL", Own::DeviceTile, "globe", nullptr, qRgb(25, 135, 80)},
    {"QPL_DEVICE_MODEM_NORMAL", Own::DeviceTile, "network-modem", nullptr, qRgb(150, 55, 150)},
    {"QPL_DEVICE_PRINTER_NORMAL", Own::DeviceTile, "printer", nullptr, qRgb(120, 85, 50)},
    {"QPL_DEVICE_PDA_NORMAL", Own::DeviceTile, "tablet", nullptr, qRgb(205, 60, 110)},
    {"QPL_DEVICE_MOBILE_NORMAL", Own::DeviceTile, "smartphone", nullptr, qRgb(160, 150, 20)},
    {"QPL_DEVICE_FAX_NORMAL", Own::DeviceTile, "input-dialpad", nullptr, qRgb(155, 40, 45)},
    {"QPL_DEVICE_SATELLITE_NORMAL", Own::DeviceTile, "kstars_satellites", nullptr, qRgb(25, 45, 115)},
    // Colours and run states.
    {"QPL_MONITOR_GRAY", Own::StateDot, nullptr, nullptr},
    {"QPL_MONITOR_GREEN", Own::StateDot, nullptr, nullptr},
    {"QPL_MONITOR_RED", Own::StateDot, nullptr, nullptr},
    {"QPL_MONITOR_BLACK", Own::StateDot, nullptr, nullptr},
    {"QPL_MONITOR_OVERLAY_PAUSE", Own::OverlayPause, nullptr, nullptr},
    {"QPL_MONITOR_OVERLAY_CHECK", Own::OverlayCheck, nullptr, nullptr},
    {"QPL_DEVICE_OVERLAY_BLACK", Own::DeviceOverlay, nullptr, nullptr},
    {"QPL_DEVICE_OVERLAY_RED", Own::DeviceOverlay, nullptr, nullptr},
    {"QPL_DEVICE_OVERLAY_GREEN", Own::DeviceOverlay, nullptr, nullptr},
    // The program, its tray frames and its companion.
    {"MAINICON", Own::MainIcon, nullptr, nullptr},
    {"QPL_TRAY_ICON_1", Own::MainIcon, nullptr, nullptr},
    {"QPL_TRAY_ICON_2", Own::MainIcon, nullptr, nullptr},
    {"QPL_TRAY_ICON_3", Own::MainIcon, nullptr, nullptr},
    {"QPL_TRAY_ICON_4", Own::MainIcon, nullptr, nullptr},
    {"QPL_TRAY_ICON_5", Own::MainIcon, nullptr, nullptr},
    {"QPX_MAINICON", Own::Theme, "draw-calligraphic", nullptr},
    // The project-file tool: its tree of boxes, not a second pen beside
    // Quillmark's.
    {"QPW_MAINICON", Own::Theme, "code-class", nullptr},
};

const Entry* find(const char* name)
{
    if (!name)
        return nullptr;
    for (const Entry& e : kTable)
        if (std::strcmp(e.resource, name) == 0)
            return &e;
    return nullptr;
}

bool contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

QIcon themeIcon(const char* themeName)
{
    OrvIcons::selectTheme();
    return QIcon::fromTheme(QString::fromLatin1(themeName));
}

QColor stateColor(const char* name)
{
    if (contains(name, "GREEN"))
        return QColor(40, 170, 60);
    if (contains(name, "RED"))
        return QColor(215, 45, 40);
    if (contains(name, "BLACK"))
        return QColor(35, 35, 35);
    return QColor(160, 160, 160);
}

qreal penWidth(int s, qreal share)
{
    return std::max(1.0, s / share);
}

void drawDot(QPainter& p, const QRectF& r, const QColor& c)
{
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() / 1.5);
    g.setColorAt(0, c.lighter(160));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.setPen(QPen(c.darker(160), penWidth(static_cast<int>(r.width()), 14)));
    p.drawEllipse(r);
}

void drawGlyph(QPainter& p, int s, const QString& glyph, const QColor& c)
{
    p.setPen(QPen(c.darker(150), penWidth(s, 16)));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), s / 6.0, s / 6.0);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(std::max(6, static_cast<int>(s * (glyph.size() > 1 ? 0.34 : 0.5))));
    p.setFont(f);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, glyph);
}

// Without the theme: a tile with the initials of the icon name's words, in
// a colour of its own, so two names still differ.
void drawThemeFallback(QPainter& p, int s, const char* themeName, const char* emblem)
{
    const QString name = QString::fromLatin1(themeName);
    QString initials;
    for (const QString& word : name.split('-', Qt::SkipEmptyParts))
        if (initials.size() < 2)
            initials += word.at(0).toUpper();
    if (emblem)
        initials = initials.left(1) + '+';
    const int hue = static_cast<int>(qHash(name + QString::fromLatin1(emblem ? emblem : "")) % 360);
    drawGlyph(p, s, initials, QColor::fromHsv(hue, 140, 150));
}

// An eye: open, half closed by its lid, or closed.
void drawEye(QPainter& p, int s, Own look)
{
    const QColor ink(40, 55, 70);
    const qreal w = penWidth(s, 12);
    const QRectF box(s * 0.08, s * 0.25, s * 0.84, s * 0.5);
    QPainterPath upper, lower;
    upper.moveTo(box.left(), box.center().y());
    upper.quadTo(box.center().x(), box.top() - box.height() * 0.45, box.right(), box.center().y());
    lower.moveTo(box.left(), box.center().y());
    lower.quadTo(box.center().x(), box.bottom() + box.height() * 0.45, box.right(), box.center().y());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (look == Own::EyeClosed) {
        p.drawPath(lower);
        for (const qreal x : {0.3, 0.5, 0.7}) {
            const QPointF root(s * x, box.center().y() + box.height() * 0.38);
            p.drawLine(root, root + QPointF((x - 0.5) * s * 0.3, s * 0.16));
        }
        return;
    }
    QPainterPath eye = upper;
    eye.connectPath(lower.toReversed());
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 110, 190));
    const qreal iris = s * 0.3;
    p.drawEllipse(QRectF(s / 2.0 - iris / 2, s / 2.0 - iris / 2, iris, iris));
    p.setBrush(ink);
    p.drawEllipse(QRectF(s / 2.0 - iris / 5, s / 2.0 - iris / 5, iris / 2.5, iris / 2.5));
    if (look == Own::EyeHalf) {
        // The lid covers the upper half.
        QPainterPath lid = upper;
        lid.lineTo(box.left(), box.center().y());
        p.setBrush(QColor(225, 185, 150));
        p.drawPath(lid);
        p.setPen(QPen(ink, w, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(eye);
}

// A short arrow from one point to another, with its head at the second.
void drawArrow(QPainter& p, QPointF from, QPointF to, qreal head)
{
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    if (len <= 0)
        return;
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF tip;
    tip << to + u * head * 0.3 << to - u * head + n * head * 0.7 << to - u * head - n * head * 0.7;
    p.save();
    p.setBrush(p.pen().color());
    p.setPen(Qt::NoPen);
    p.drawPolygon(tip);
    p.restore();
}

// The tile every device type is drawn on, in the type's colour.
void drawTile(QPainter& p, int s, const QColor& colour)
{
    p.setPen(QPen(colour.darker(150), penWidth(s, 16)));
    p.setBrush(colour);
    const qreal inset = s * 0.04;
    p.drawRoundedRect(QRectF(inset, inset, s - 2 * inset, s - 2 * inset), s / 6.0, s / 6.0);
}

// A device type: the theme's line picture in white on the type's tile. The
// picture is taken at the theme's own small sizes, where it is a line drawing
// that reads well in white.
void drawDeviceTile(QPainter& p, int s, const Entry& e)
{
    const QColor colour = QColor::fromRgb(e.tile);
    const QIcon glyph = themeIcon(e.theme);
    if (glyph.isNull()) {
        drawGlyph(p, s, QString(QChar::fromLatin1(e.theme[0]).toUpper()), colour);
        return;
    }
    drawTile(p, s, colour);
    const int g = s <= 20 ? s * 7 / 8 : s * 11 / 16;
    QImage white(g, g, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::transparent);
    QPainter w(&white);
    glyph.paint(&w, QRect(0, 0, g, g));
    w.setCompositionMode(QPainter::CompositionMode_SourceIn);
    w.fillRect(white.rect(), Qt::white);
    w.end();
    p.drawImage(QPointF((s - g) / 2.0, (s - g) / 2.0), white);
}

// The network-diagram signs on a device tile: a router has arrows in and out,
// a switch two pairs of opposed arrows.
void drawNetworkSign(QPainter& p, int s, const Entry& e)
{
    drawTile(p, s, QColor::fromRgb(e.tile));
    const qreal head = std::max(2.0, s * 0.13);
    const qreal c = s / 2.0;
    p.setPen(QPen(Qt::white, penWidth(s, 10), Qt::SolidLine, Qt::FlatCap));
    if (e.own == Own::Router) {
        // Two arrows lead out, two lead in.
        drawArrow(p, QPointF(c, c - s * 0.08), QPointF(c, s * 0.2), head);
        drawArrow(p, QPointF(c, c + s * 0.08), QPointF(c, s * 0.8), head);
        drawArrow(p, QPointF(s * 0.16, c), QPointF(c - s * 0.1, c), head);
        drawArrow(p, QPointF(s * 0.84, c), QPointF(c + s * 0.1, c), head);
        return;
    }
    drawArrow(p, QPointF(s * 0.18, s * 0.3), QPointF(s * 0.78, s * 0.3), head);
    drawArrow(p, QPointF(s * 0.82, s * 0.7), QPointF(s * 0.22, s * 0.7), head);
    drawArrow(p, QPointF(s * 0.18, s * 0.5), QPointF(s * 0.78, s * 0.5), head);
}

void drawMainIcon(QPainter& p, int s, const char* name)
{
    drawDot(p, QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), QColor(30, 110, 190));
    p.setPen(QPen(Qt::white, std::max(1.5, s / 9.0)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
    // The tray's frames differ by a beam that turns a fifth each frame, so
    // the cycling icon shows the program at work.
    if (std::strncmp(name, "QPL_TRAY_ICON_", 14) == 0) {
        const int frame = std::atoi(name + 14);
        const double angle = (frame - 1) * 2 * 3.14159265358979 / 5;
        const QPointF centre(s / 2.0, s / 2.0);
        p.setPen(QPen(QColor(255, 220, 60), std::max(1.5, s / 8.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, centre + QPointF(std::cos(angle), -std::sin(angle)) * (s * 0.42));
    }
}

void drawThemed(QPainter& p, int s, const Entry& e)
{
    const QIcon base = themeIcon(e.theme);
    if (base.isNull()) {
        drawThemeFallback(p, s, e.theme, e.emblem);
        return;
    }
    const QIcon::Mode mode = e.own == Own::ThemeOff ? QIcon::Disabled : QIcon::Normal;
    base.paint(&p, QRect(0, 0, s, s), Qt::AlignCenter, mode);
    if (!e.emblem)
        return;
    const QIcon emblem = themeIcon(e.emblem);
    const int es = std::max(8, s * 9 / 16);
    const QRect corner(s - es, s - es, es, es);
    // A white disc under the emblem keeps it apart from the picture.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(corner.adjusted(-1, -1, 1, 1));
    if (emblem.isNull())
        drawGlyph(p, es, "+", QColor(40, 140, 60));
    else
        emblem.paint(&p, corner, Qt::AlignCenter, mode);
}

void draw(QPainter& p, const char* name, int s)
{
    const Entry* e = find(name);
    if (!e) {
        // An unknown name: a neutral square.
        drawGlyph(p, s, QString(), QColor(150, 150, 150));
        return;
    }
    switch (e->own) {
    case Own::Theme:
    case Own::ThemeOff:
        drawThemed(p, s, *e);
        return;
    case Own::StateDot:
        drawDot(p, QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), stateColor(name));
        return;
    case Own::LogDot:
        drawDot(p, QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5), stateColor(name));
        return;
    case Own::DeviceOverlay:
        drawDot(p, QRectF(s * 0.55, s * 0.55, s * 0.4, s * 0.4), stateColor(name));
        return;
    case Own::OverlayPause:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 60, 200));
        p.drawRect(QRectF(s * 0.55, s * 0.5, s * 0.14, s * 0.45));
        p.drawRect(QRectF(s * 0.78, s * 0.5, s * 0.14, s * 0.45));
        return;
    case Own::OverlayCheck:
        p.setPen(QPen(QColor(30, 60, 200), std::max(1.5, s / 8.0)));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(s * 0.5, s * 0.5, s * 0.45, s * 0.45), 30 * 16, 300 * 16);
        return;
    case Own::MainIcon:
        drawMainIcon(p, s, name);
        return;
    case Own::EyeOpen:
    case Own::EyeHalf:
    case Own::EyeClosed:
        drawEye(p, s, e->own);
        return;
    case Own::DeviceTile:
        drawDeviceTile(p, s, *e);
        return;
    case Own::Router:
    case Own::Switch:
        drawNetworkSign(p, s, *e);
        return;
    }
}

} // namespace

QPixmap OrvIcons::picture(const char* name, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter, name, size);
    return pixmap;
}

QIcon OrvIcons::icon(const char* name, int size)
{
    selectTheme();
    // Made once per name and size: log rows ask for the same few pictures
    // over and over.
    static QHash<QString, QIcon> made;
    static const bool emptiedAtExit = [] {
        // Pictures go with the application object, not after it.
        qAddPostRoutine([] { made.clear(); });
        return true;
    }();
    (void)emptiedAtExit;
    const QString key = QString::fromLatin1(name ? name : "") + '/' + QString::number(size);
    const auto it = made.constFind(key);
    if (it != made.constEnd())
        return *it;
    QIcon result;
    const Entry* e = find(name);
    // A plain theme picture stays the theme's icon, sharp at every size.
    if (e && e->own == Own::Theme && !e->emblem)
        result = themeIcon(e->theme);
    if (result.isNull())
        result = QIcon(picture(name, size));
    made.insert(key, result);
    return result;
}

std::vector<QIcon> OrvIcons::list(std::initializer_list<const char*> names, int size)
{
    std::vector<QIcon> out;
    out.reserve(names.size());
    for (const char* name : names)
        out.push_back(icon(name, size));
    return out;
}

std::vector<const char*> OrvIcons::names()
{
    std::vector<const char*> out;
    for (const Entry& e : kTable)
        out.push_back(e.resource);
    return out;
}

QString OrvIcons::themeName(const char* name)
{
    const Entry* e = find(name);
    return e && e->theme ? QString::fromLatin1(e->theme) : QString();
}

// The theme is chosen once, before the first picture: the desktop's own
// theme would otherwise decide how the program looks.
void OrvIcons::selectTheme()
{
    static bool searched = false;
    if (!searched) {
        searched = true;
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList shared =
            QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory);
        for (const QString& dir : shared + QStringList{"/usr/share/icons"})
            if (!paths.contains(dir) && QDir(dir).exists())
                paths.append(dir);
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName("hicolor");
    }
    // Set again whenever something else (a desktop's platform theme) chose
    // another theme since.
    if (QIcon::themeName() != QLatin1String(kThemeName))
        QIcon::setThemeName(kThemeName);
}

bool OrvIcons::themeAvailable()
{
    selectTheme();
    return QIcon::themeName() == QLatin1String(kThemeName) && !themeIcon("document-new").isNull();
}

QPixmap OrvIcons::splashPicture(const QString& productName, const QString& version, QSize size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(25, 80, 150));
    g.setColorAt(1, QColor(10, 35, 75));
    p.fillRect(pixmap.rect(), g);
    const int dot = 18;
    const char* states[] = {"QPL_MONITOR_GREEN", "QPL_MONITOR_RED", "QPL_MONITOR_BLACK", "QPL_MONITOR_GRAY"};
    for (int i = 0; i < 4; ++i)
        p.drawPixmap(30 + i * (dot + 6), 40, picture(states[i], dot));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(30, 70, size.width() - 60, 60), Qt::AlignLeft | Qt::AlignVCenter, productName);
    f.setPixelSize(14);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(32, 130, size.width() - 60, kSplashTextBottom - 130), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Network monitor  ") + version);
    p.end();
    return pixmap;
}
