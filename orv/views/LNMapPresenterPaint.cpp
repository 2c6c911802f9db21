// The map presenter's drawing and hit tests.
#include "views/LNMapPresenter.h"

#include "model/LNDevice.h"
#include "model/LNElement.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"
#include "views/OrvIcons.h"
#include "views/QtText.h"
#include "views/QtTextMeasurer.h"
#include "views/TColor.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QStaticText>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Positions in the list images() builds: index 4 is the group icon, so reordering that list
// changes what each map element shows.
constexpr int kGroupIcon = 4;
// A device shows the icon at 5 plus its device type: type 0 takes index 5, and type 13 takes index
// 18, the last one before the overlays.
constexpr int kFirstDeviceIcon = 5;
// The black, red and green overlays follow in the image list.
constexpr int kOverlayBlack = 19;
// Side of every icon pixmap in pixels; it is also the icon's square in elementBounds, so the
// repaint areas follow it.
constexpr int kIconSize = 32;

// Read from the application palette at each call, so a palette change reaches the next paint;
// picture() compares it to drop tinted pixmaps made in the old colour.
QColor highlight()
{
    return QGuiApplication::palette().color(QPalette::Highlight);
}

// The icon as the map shows it; a selected one is half the highlight colour.
QPixmap iconPicture(const QIcon& icon, bool selected)
{
    QPixmap picture = icon.pixmap(kIconSize, kIconSize);
    if (!selected || picture.isNull())
        return picture;
    QPainter p(&picture);
    // SourceAtop paints only where the icon already has coverage, so its transparent background
    // stays transparent and only the drawn shape takes the tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor tint = highlight();
    // With alpha 128, the highlight colour is blended half over the icon's own colours.
    tint.setAlpha(128);
    p.fillRect(picture.rect(), tint);
    return picture;
}

// Used both when fitting and when measuring a caption, so the stored size matches the lines the
// fitted text wraps into.
constexpr int kCaptionFlags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop;
// The caption's width in pixels; captionLeft centres this same 66 under the 32-pixel icon.
constexpr int kCaptionWidthOnMap = 66;
// A caption takes at most this many lines below its icon; a longer one ends
// with "…" on the last, so a long name does not cover the map below it.
constexpr int kMapCaptionLines = 4;

// `text` as the map shows it: whole when it wraps into kMapCaptionLines
// lines, else what fits into them, ending with "…".
QString fittedCaption(const QString& text, const QFontMetrics& metrics)
{
    // Lays the text out with the map font at the caption width only to count lines and find where
    // the fourth line ends; this layout is never drawn.
    QTextLayout layout(text, QtTextMeasurer::mapFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    qsizetype end = text.size();
    // The loop runs to the last line so that lines counts every line; end keeps the text's size
    // unless a fourth line exists.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kCaptionWidthOnMap);
        if (++lines == kMapCaptionLines)
            end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (lines <= kMapCaptionLines)
        return text;
    const QRect room(0, 0, kCaptionWidthOnMap, 50);
    // The height of the first four lines sets the limit: if they measure 52 pixels, kept shrinks
    // until kept plus "…" also fits within 52 pixels.
    const int tallest = metrics.boundingRect(room, kCaptionFlags, text.left(end)).height();
    QString kept = text.left(end).trimmed();
    const QString ellipsis(QChar(0x2026));
    // Drops one character at a time from the end; the text was trimmed first, so the ellipsis
    // follows the last word rather than a space.
    while (!kept.isEmpty() && metrics.boundingRect(room, kCaptionFlags, kept + ellipsis).height() > tallest) {
        kept.chop(1);
        // After a chop the last unit may be the high half of a surrogate pair; dropping it too
        // keeps half a character from standing before the ellipsis.
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return kept + ellipsis;
}

} // namespace

// When a paint box is set, its size decides, so the map follows that widget's size; without one,
// the stored size is used.
QSize LNMapPresenter::mapSize() const
{
    return paintBox_ ? paintBox_->size() : mapSize_;
}

// A list handed in through images_ takes precedence; otherwise the presenter loads its own list
// once and keeps it. The order of the names fixes the indices that kGroupIcon, kFirstDeviceIcon
// and kOverlayBlack count into, with 19 to 21 being the black, red and green overlays.
const std::vector<QIcon>& LNMapPresenter::images()
{
    if (images_)
        return *images_;
    if (ownImages_.empty())
        ownImages_ = OrvIcons::list(
            {"QPL_DEVICE_REMOTE_NORMAL", "QPL_MONITOR_GREEN", "QPL_MONITOR_RED", "QPL_MONITOR_BLACK",
             "QPL_WORKGROUP_NORMAL", "QPL_DEVICE_WORKSTATION_NORMAL", "QPL_DEVICE_LAPTOP_NORMAL",
             "QPL_DEVICE_MAC_NORMAL", "QPL_DEVICE_SERVER_NORMAL", "QPL_DEVICE_LINUX_NORMAL",
             "QPL_DEVICE_ROUTER_NORMAL", "QPL_DEVICE_SWITCH_NORMAL", "QPL_DEVICE_REMOTE_NORMAL",
             "QPL_DEVICE_MODEM_NORMAL", "QPL_DEVICE_PRINTER_NORMAL", "QPL_DEVICE_PDA_NORMAL",
             "QPL_DEVICE_MOBILE_NORMAL", "QPL_DEVICE_FAX_NORMAL", "QPL_DEVICE_SATELLITE_NORMAL",
             "QPL_DEVICE_OVERLAY_BLACK", "QPL_DEVICE_OVERLAY_RED", "QPL_DEVICE_OVERLAY_GREEN"},
            kIconSize);
    return ownImages_;
}

// Id 0 means no group is shown. The children are copied into a fresh vector at each call, and the
// walk stops at the first null child, so nothing after a null entry is painted or hit-tested.
std::vector<LNElement*> LNMapPresenter::shownChildren() const
{
    std::vector<LNElement*> children;
    if (shownGroupId_ == 0)
        return children;
    const LNTreeInterface::iterator group = treeInterface_->findById(shownGroupId_);
    LNTree* tree = treeInterface_->tree();
    if (group.empty() || group == tree->end())
        return children;
    for (auto child = tree->child_begin(group); child != tree->child_end(group); ++child) {
        if (!*child)
            break;
        children.push_back(*child);
    }
    return children;
}

// True only for an element whose parent is the shown group itself; a deeper descendant, a null
// element or a missing parent gives false, so connectors to those are not drawn.
bool LNMapPresenter::isShownChild(const LNElement* element) const
{
    if (shownGroupId_ == 0 || !element)
        return false;
    const LNElement* parent = treeInterface_->parentOf(element);
    return parent && parent->id() == shownGroupId_;
}

void LNMapPresenter::drawGrid(QPainter& p, const QRect& area)
{
    // Dots at every step from one step in, stopping short of the last
    // three columns and rows.
    const QSize size = mapSize();
    const QRect dotted = QRect(QPoint(gridStep_, gridStep_), QPoint(size.width() - 4, size.height() - 4)) & area;
    if (dotted.isEmpty())
        return;
    constexpr int kStepsPerTile = 32;
    // With step 8 the tile is 256 pixels wide, with a black pixel at each multiple of 8. A dotted
    // area starting at x 300 gets offset 300 % 256 = 44, which puts tile column 0 at map x 256, so
    // the dots stay on multiples of the step however the area is cut.
    const int tileSide = gridStep_ * kStepsPerTile;
    // The tile is made again only when the step gives a tile of a different width.
    if (!gridTile_ || gridTile_->width() != tileSide) {
        QImage tile(tileSide, tileSide, QImage::Format_RGB32);
        tile.fill(Qt::white);
        for (int y = 0; y < tileSide; y += gridStep_)
            for (int x = 0; x < tileSide; x += gridStep_)
                tile.setPixel(x, y, qRgb(0, 0, 0));
        gridTile_ = std::make_unique<QPixmap>(QPixmap::fromImage(tile));
    }
    // The tile's origin lies on every multiple of its side.
    p.drawTiledPixmap(dotted, *gridTile_, QPoint(dotted.left() % tileSide, dotted.top() % tileSide));
}

// Only the cast differs between the branches: a group's caption or a device's caption.
QString LNMapPresenter::captionOf(const LNElement* element)
{
    if (element->kind() == ElementGroup)
        return QString::fromStdString(static_cast<const LNGroup*>(element)->caption());
    return QString::fromStdString(static_cast<const LNDevice*>(element)->caption());
}

const LNMapPresenter::Caption& LNMapPresenter::caption(const QString& text)
{
    // Keyed by the full caption text, so elements with the same caption share one entry, and a
    // rename makes a new one.
    const auto known = captions_.constFind(text);
    if (known != captions_.constEnd())
        return *known;
    // Captions come and go with renames: the cache is only ever as large
    // as a few maps' worth.
    if (captions_.size() >= 16384)
        captions_.clear();
    Caption made;
    const QFontMetrics metrics(QtTextMeasurer::mapFont());
    const QString shown = fittedCaption(text, metrics);
    // The stored size is that of the fitted text, not the whole text, so a cut caption's box ends
    // where its "…" line ends.
    made.size = metrics.boundingRect(QRect(0, 0, kCaptionWidthOnMap, 50), kCaptionFlags, shown).size();
    made.text.setText(shown);
    made.text.setTextFormat(Qt::PlainText);
    // The static text wraps at the measured width, the width boundingRect wrapped to, so its lines
    // break where the box was sized for them.
    made.text.setTextWidth(made.size.width());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    made.text.setTextOption(option);
    return *captions_.insert(text, made);
}

// Two cached pixmaps per icon: plain at 2·index and tinted at 2·index + 1, so a selected index 5
// lives in slot 11. An index outside the list gets a static null pixmap, which callers check with
// isNull.
const QPixmap& LNMapPresenter::picture(int index, bool selected)
{
    static const QPixmap none;
    const std::vector<QIcon>& icons = images();
    if (index < 0 || index >= static_cast<int>(icons.size()))
        return none;
    const QRgb tint = highlight().rgba();
    // A change in the number of icons or in the highlight colour empties every slot; each slot is
    // then made again only when it is first asked for.
    if (pictures_.size() != 2 * icons.size() || picturesHighlight_ != tint) {
        pictures_.assign(2 * icons.size(), QPixmap());
        picturesHighlight_ = tint;
    }
    QPixmap& made = pictures_[2 * static_cast<std::size_t>(index) + (selected ? 1 : 0)];
    if (made.isNull())
        made = iconPicture(icons[static_cast<std::size_t>(index)], selected);
    return made;
}

// The area an element covers on the map, used for culling and for the content size: the icon
// square, the overlay's square for devices, and the caption box.
QRect LNMapPresenter::elementBounds(const LNElement* element)
{
    const int x = element->xpos();
    const int y = element->ypos();
    // A node's square is drawn at +13 with side 5; the 10-pixel box from +11 leaves a margin
    // around it and its 2-pixel selected pen.
    if (element->kind() == ElementNode)
        return QRect(x + 11, y + 11, 10, 10);
    QRect bounds(x, y, kIconSize, kIconSize);
    // The overlay is drawn at (x + 16, y + 6) at the icon's size, so it reaches past the icon to
    // the right and below.
    if (element->kind() == ElementDevice)
        bounds |= QRect(x + 16, y + 6, kIconSize, kIconSize);
    const QSize caption = captionSize(captionOf(element));
    // The caption box sits 35 pixels below the element's top and grows by 3 on every side, enough
    // to hold the background rectangle drawCaption fills around it.
    return bounds | QRect(captionLeft(x, caption.width()), y + 35, caption.width(), caption.height()).adjusted(-3, -3, 3, 3);
}

// The union of the shown children's bounds; with no group shown or no children, it is a null
// rectangle.
QRect LNMapPresenter::shownContentBounds()
{
    QRect content;
    for (const LNElement* child : shownChildren())
        content |= elementBounds(child);
    return content;
}

QRect LNMapPresenter::connectorBounds(const LNConnector* connector)
{
    // Up to three pixels wide, with square caps.
    const LNConnector::Point a = connector->firstPoint();
    const LNConnector::Point b = connector->secondPoint();
    // Normalising first makes the box right whichever end lies to the left or above; the 4-pixel
    // margin covers the pen and its caps.
    return QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized().adjusted(-4, -4, 4, 4);
}

// Layers from bottom to top: white ground, grid, the dashed line being drawn, connectors,
// elements, rubber band; each later layer paints over the earlier ones.
void LNMapPresenter::paintMap(QPainter& p, const QRect& area)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, Qt::white);
    if (gridShown_)
        drawGrid(p, area);

    // Both start coordinates negative means no line is being drawn.
    if (lineShown_ && (lineStart_[0] >= 0 || lineStart_[1] >= 0)) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawLine(lineStart_[0], lineStart_[1], lineEnd_[0], lineEnd_[1]);
    }

    // connectorsPresent_ is only ever switched on here, never off.
    if (!connectors_.empty())
        connectorsPresent_ = true;
    if (connectorsPresent_) {
        for (LNConnector* c : connectors_) {
            // A connector is drawn only when both of its ends lie directly in the shown group, and
            // it is skipped when its box misses the area being painted.
            if (!isShownChild(c->first()) || !isShownChild(c->second()))
                continue;
            const LNConnector::Point a = c->firstEndPoint();
            const LNConnector::Point b = c->secondEndPoint();
            if (!connectorBounds(c).intersects(area))
                continue;
            p.setPen(QPen(fromTColor(c->color()), c->penWidth(), Qt::SolidLine, Qt::SquareCap));
            p.drawLine(a.x, a.y, b.x, b.y);
        }
    }

    if (shownGroupId_ != 0) {
        std::vector<LNElement*> children = shownChildren();
        // Removes elements of any other kind, and those outside the area, before the passes below,
        // so each pass scans only what will be drawn.
        std::erase_if(children, [&](LNElement* child) {
            const int kind = child->kind();
            return (kind != ElementGroup && kind != ElementDevice && kind != ElementNode)
                || !elementBounds(child).intersects(area);
        });
        // Six passes: unselected groups, devices and nodes, then the selected ones in the same
        // order, so a selected element lies above every unselected one.
        for (bool selected : {false, true})
            for (int kind : {ElementGroup, ElementDevice, ElementNode})
                for (LNElement* child : children)
                    if (child->kind() == kind && child->selected() == selected)
                        drawElement(p, child);
    }

    if (rubberBandActive_) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        const QRect band = QRect(QPoint(rubberBandRect_[0], rubberBandRect_[1]),
                                 QPoint(rubberBandRect_[2], rubberBandRect_[3]))
                               .normalized();
        // Shrinking by one on the right and bottom keeps the 1-pixel outline inside the band,
        // because a drawn rectangle's outline covers one pixel more than its size.
        p.drawRect(band.adjusted(0, 0, -1, -1));
    }
}

QImage LNMapPresenter::composeMap(const QRect& area)
{
    // An empty area means the whole map; an empty map then gives a null image.
    const QRect part = area.isEmpty() ? QRect(QPoint(0, 0), mapSize()) : area;
    if (part.isEmpty())
        return QImage();
    QImage image(part.size(), QImage::Format_RGB32);
    QPainter p(&image);
    // The translation moves the part's corner to the image origin: for the part (100, 50, 200×100)
    // the image is 200×100, and map point (100, 50) lands at pixel (0, 0). The image is not
    // cleared here, because paintMap fills the area white first.
    p.translate(-part.topLeft());
    paintMap(p, part);
    // Ending the painter finishes all drawing into the image before it is returned.
    p.end();
    return image;
}

void LNMapPresenter::drawElement(QPainter& p, LNElement* element)
{
    const int x = element->xpos();
    const int y = element->ypos();
    const bool selected = element->selected();

    // A node is a 5-pixel square, filled white or with the highlight colour, with a 2-pixel pen
    // when selected.
    if (element->kind() == ElementNode) {
        p.setPen(QPen(Qt::black, selected ? 2 : 1));
        p.setBrush(selected ? highlight() : QColor(Qt::white));
        p.drawRect(x + 13, y + 13, 5, 5);
        return;
    }
    if (element->kind() == ElementGroup) {
        if (const QPixmap& icon = picture(kGroupIcon, selected); !icon.isNull())
            p.drawPixmap(x, y, icon);
        drawCaption(p, element, captionOf(element));
        return;
    }
    // Any element that is neither a node nor a group is drawn as a device; paintMap passes only
    // groups, devices and nodes.
    const auto* device = static_cast<const LNDevice*>(element);
    if (const QPixmap& icon = picture(kFirstDeviceIcon + device->devType(), selected); !icon.isNull())
        p.drawPixmap(x, y, icon);
    // A negative overlay means none; otherwise the value counts from the black overlay, so 0, 1
    // and 2 pick indices 19, 20 and 21, always untinted.
    const int worst = treeInterface_->deviceOverlay(element);
    if (worst >= 0)
        if (const QPixmap& overlay = picture(kOverlayBlack + worst, false); !overlay.isNull())
            p.drawPixmap(x + 16, y + 6, overlay);
    drawCaption(p, element, captionOf(element));
}

void LNMapPresenter::drawCaption(QPainter& p, const LNElement* element, const QString& text)
{
    const int x = element->xpos();
    const int y = element->ypos();
    const Caption& look = caption(text);
    const int w = look.size.width();
    // The same box elementBounds uses, 35 pixels below the element's top.
    const QRect box(captionLeft(x, w), y + 35, w, look.size.height());
    const QColor fill = element->selected() ? highlight() : QColor(Qt::white);
    // Pen and brush share one colour, so the background has no outline of another colour; the
    // rectangle is grown by 2 on the left and top and by 1 on the right and bottom.
    p.setPen(fill);
    p.setBrush(fill);
    p.drawRect(box.adjusted(-2, -2, 1, 1));
    p.setFont(QtTextMeasurer::mapFont());
    // Selected text takes the palette's highlighted-text colour, over the highlight fill.
    p.setPen(element->selected() ? QGuiApplication::palette().color(QPalette::HighlightedText) : QColor(Qt::black));
    p.drawStaticText(box.topLeft(), look.text);
}

// With the icon 32 wide, its centre is x + 16, and a 66-wide caption starts 17 pixels to the left
// of x: x = 100 with width 40 gives 100 − 17 + 13 = 96, and x = 0 with width 66 gives −17, clamped
// to 0.
int LNMapPresenter::captionLeft(int x, int width)
{
    // Centred under the icon; an element in the map's first column keeps
    // its caption's start on the map rather than beyond its left edge.
    return std::max(0, x - 17 + (66 - width) / 2);
}

QString LNMapPresenter::cutCaptionAt(int px, int py)
{
    // Only a group or a device under the point has a caption; anything else, or no element at all,
    // gives an empty text.
    const LNElement* element = elementAtId(elementAt(px, py));
    if (!element || (element->kind() != ElementGroup && element->kind() != ElementDevice))
        return {};
    const std::string whole = element->kind() == ElementGroup ? static_cast<const LNGroup*>(element)->name()
                                                              : static_cast<const LNDevice*>(element)->name();
    // A name that shownEnd reports as cut before its end gives the whole name, as qtShown renders
    // it.
    if (shownEnd(whole) < whole.size())
        return qtShown(whole);
    const QString name = qt(whole);
    // With whitespace removed, a caption that was only wrapped matches the name; a fitted one with
    // its "…" differs, and then the name is returned.
    const auto letters = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    };
    // Wrapped, a caption has line breaks where the name had none.
    return letters(caption(captionOf(element)).text.text()) != letters(name) ? name : QString();
}

int LNMapPresenter::elementAt(int px, int py)
{
    // With no group shown, only the tree's first element can be hit, and a hit returns 1, not that
    // element's id.
    if (shownGroupId_ == 0) {
        LNTree* tree = treeInterface_->tree();
        if (!tree || tree->begin() == tree->end() || !*tree->begin())
            return 0;
        const LNElement* first = *tree->begin();
        const int x = first->xpos();
        const int y = first->ypos();
        return x + 4 < px && px < x + 70 && y < py && py < y + 70 ? 1 : 0;
    }
    // The first child in tree order whose box holds the point wins, whatever the drawing order;
    // the bounds are strict, so a point exactly on an edge misses.
    for (const LNElement* child : shownChildren()) {
        const int x = child->xpos();
        const int y = child->ypos();
        bool hit = false;
        switch (child->kind()) {
        case ElementDevice:
            // The horizontal span from x − 17 to x + 49 is the 66-pixel caption width centred on
            // the icon; a device's box starts 4 pixels higher than a group's.
            hit = x - 17 < px && px < x + 49 && y - 4 < py && py < y + 81;
            break;
        case ElementGroup:
            hit = x - 17 < px && px < x + 49 && y < py && py < y + 81;
            break;
        case ElementNode:
            // In whole pixels this runs from x + 11 to x + 24, around the square drawn at x + 13.
            hit = x + 10 < px && px < x + 25 && y + 10 < py && py < y + 25;
            break;
        default:
            break;
        }
        if (hit)
            return child->id();
    }
    return 0;
}

bool LNMapPresenter::nearSegment(double px, double py, double x1, double y1, double x2, double y2, double tolerance)
{
    // A segment shorter than the tolerance on both axes never counts as near.
    if (std::fabs(x1 - x2) < tolerance && std::fabs(y1 - y2) < tolerance)
        return false;
    bool near = false;
    // When the segment is not near-vertical, the line's height at px is compared with py;
    // near-vertical segments compare x instead, which avoids dividing by a tiny x2 − x1.
    if (std::fabs(x1 - x2) >= tolerance)
        near = std::fabs(py - (y1 + (y2 - y1) * (px - x1) / (x2 - x1))) < tolerance;
    else
        near = std::fabs(px - x1) < tolerance;
    if (!near)
        return false;
    // Each difference is truncated toward zero. The point must lie strictly between the ends
    // (differences of opposite sign), or the ends must share that coordinate; a difference under
    // one pixel truncates to 0 and counts as outside.
    const auto within = [](double p, double a, double b) {
        const long long da = static_cast<long long>(p - a);
        const long long db = static_cast<long long>(p - b);
        return (da < 0 && db > 0) || (da > 0 && db < 0) || a == b;
    };
    // Example: for the segment (0, 0)–(100, 50) with tolerance 3, the point (40, 21) is 1 away
    // from the line's y of 20, and both 40 and 21 lie between the ends, so it counts as near.
    return within(px, x1, x2) && within(py, y1, y2);
}
