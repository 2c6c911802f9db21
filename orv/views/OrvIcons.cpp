#include "views/OrvIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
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

void drawDot(QPainter& p, const QRectF& r, const QColor& c)
{
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() / 1.5);
    g.setColorAt(0, c.lighter(160));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.setPen(QPen(c.darker(160), std::max(1.0, r.width() / 14)));
    p.drawEllipse(r);
}

// A computer-like box with a letter naming the kind of device.
void drawDevice(QPainter& p, int s, const QString& letter, const QColor& body)
{
    const QRectF screen(s * 0.12, s * 0.12, s * 0.76, s * 0.56);
    p.setPen(QPen(body.darker(170), std::max(1.0, s / 16.0)));
    p.setBrush(body);
    p.drawRoundedRect(screen, s / 10.0, s / 10.0);
    p.setBrush(body.darker(130));
    p.drawRect(QRectF(s * 0.3, s * 0.72, s * 0.4, s * 0.14));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(std::max(6, static_cast<int>(s * 0.36)));
    p.setFont(f);
    p.drawText(screen, Qt::AlignCenter, letter);
}

void drawFolder(QPainter& p, int s)
{
    QPainterPath path;
    path.moveTo(s * 0.08, s * 0.25);
    path.lineTo(s * 0.4, s * 0.25);
    path.lineTo(s * 0.48, s * 0.35);
    path.lineTo(s * 0.92, s * 0.35);
    path.lineTo(s * 0.92, s * 0.85);
    path.lineTo(s * 0.08, s * 0.85);
    path.closeSubpath();
    p.setPen(QPen(QColor(170, 120, 20), std::max(1.0, s / 16.0)));
    p.setBrush(QColor(240, 195, 70));
    p.drawPath(path);
}

void drawGlyph(QPainter& p, int s, const QString& glyph, const QColor& c)
{
    p.setPen(QPen(c.darker(150), std::max(1.0, s / 16.0)));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), s / 6.0, s / 6.0);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(std::max(6, static_cast<int>(s * (glyph.size() > 1 ? 0.34 : 0.5))));
    p.setFont(f);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, glyph);
}

struct DeviceLook
{
    const char* part;
    const char* letter;
};

const DeviceLook kDevices[] = {
    {"WORKSTATION", "W"}, {"LAPTOP", "L"}, {"MAC", "M"},     {"SERVER", "S"},    {"LINUX", "X"},
    {"ROUTER", "R"},      {"SWITCH", "Sw"}, {"REMOTE", "?"},  {"MODEM", "Mo"},    {"PRINTER", "P"},
    {"PDA", "Pd"},        {"MOBILE", "Ph"}, {"FAX", "F"},     {"SATELLITE", "Sa"},
};

void draw(QPainter& p, const char* name, int s)
{
    if (startsWith(name, "QPL_MONITOR_OVERLAY_PAUSE")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 60, 200));
        p.drawRect(QRectF(s * 0.55, s * 0.5, s * 0.14, s * 0.45));
        p.drawRect(QRectF(s * 0.78, s * 0.5, s * 0.14, s * 0.45));
        return;
    }
    if (startsWith(name, "QPL_MONITOR_OVERLAY_CHECK")) {
        p.setPen(QPen(QColor(30, 60, 200), std::max(1.5, s / 8.0)));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(s * 0.5, s * 0.5, s * 0.45, s * 0.45), 30 * 16, 300 * 16);
        return;
    }
    if (startsWith(name, "QPL_DEVICE_OVERLAY_")) {
        drawDot(p, QRectF(s * 0.55, s * 0.55, s * 0.4, s * 0.4), stateColor(name));
        return;
    }
    if (startsWith(name, "QPL_MONITOR_") && (contains(name, "GREEN") || contains(name, "RED") ||
                                             contains(name, "BLACK") || contains(name, "GRAY"))) {
        drawDot(p, QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7), stateColor(name));
        return;
    }
    if (startsWith(name, "QPL_LOG_") && !startsWith(name, "QPL_LOG_TYPE")) {
        drawDot(p, QRectF(s * 0.25, s * 0.25, s * 0.5, s * 0.5), stateColor(name));
        return;
    }
    if (startsWith(name, "QPL_WORKGROUP")) {
        drawFolder(p, s);
        return;
    }
    if (startsWith(name, "QPL_DEVICE_")) {
        for (const DeviceLook& d : kDevices)
            if (contains(name, d.part)) {
                drawDevice(p, s, d.letter, QColor(60, 110, 180));
                return;
            }
        drawDevice(p, s, "", QColor(60, 110, 180));
        return;
    }
    if (startsWith(name, "MAINICON") || startsWith(name, "QPL_TRAY_ICON") || startsWith(name, "QPX_MAINICON")) {
        drawDot(p, QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), QColor(30, 110, 190));
        p.setPen(QPen(Qt::white, std::max(1.5, s / 9.0)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
        // The tray's frames differ by a beam that turns a fifth each frame,
        // so the cycling icon shows the program at work.
        if (startsWith(name, "QPL_TRAY_ICON_")) {
            const int frame = std::atoi(name + std::strlen("QPL_TRAY_ICON_"));
            const double angle = (frame - 1) * 2 * 3.14159265358979 / 5;
            const QPointF centre(s / 2.0, s / 2.0);
            p.setPen(QPen(QColor(255, 220, 60), std::max(1.5, s / 8.0), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(centre, centre + QPointF(std::cos(angle), -std::sin(angle)) * (s * 0.42));
        }
        return;
    }
    // Commands: a tile with a short sign taken from the name.
    QString sign = "·";
    const struct { const char* part; const char* sign; } signs[] = {
        {"ADD", "+"},     {"REMOVE", "−"}, {"CLOSE", "×"},   {"HELP", "?"},  {"ABOUT", "i"},
        {"OPTIONS", "⚙"}, {"SAVE", "S"},   {"OPEN", "O"},    {"NEW", "N"},   {"CHECK", "▶"},
        {"PAUSE", "Ⅱ"},   {"STOP", "■"},   {"REFRESH", "↻"}, {"FIND", "F"},  {"EXPAND", "+"},
        {"COLLAPSE", "−"}, {"WIZARD", "W"}, {"UPDATE", "U"},  {"GLOBE", "G"}, {"COPY", "C"},
        {"EYE", "◉"},     {"MAP", "M"},    {"VIEW", "V"},    {"SORT", "↕"},  {"ARROW", "↖"},
    };
    for (const auto& entry : signs)
        if (contains(name, entry.part)) {
            sign = QString::fromUtf8(entry.sign);
            break;
        }
    drawGlyph(p, s, sign, QColor(95, 125, 150));
}

} // namespace

QPixmap OrvIcons::picture(const char* name, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, name, size);
    return pixmap;
}

QIcon OrvIcons::icon(const char* name, int size)
{
    return QIcon(picture(name, size));
}

std::vector<QIcon> OrvIcons::list(std::initializer_list<const char*> names, int size)
{
    std::vector<QIcon> out;
    out.reserve(names.size());
    for (const char* name : names)
        out.push_back(icon(name, size));
    return out;
}

QPixmap OrvIcons::splashPicture(const QString& productName, const QString& version)
{
    const QSize size(420, 240);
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
    p.drawText(QRect(32, 130, size.width() - 60, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Network monitor  ") + version);
    p.end();
    return pixmap;
}
