// The map presenter's drawing and hit tests.
#include "views/LNMapPresenter.h"

#include "model/LNDevice.h"
#include "model/LNElement.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"
#include "views/OrvIcons.h"
#include "views/QtTextMeasurer.h"
#include "views/TColor.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace {

constexpr int kGroupIcon = 4;
constexpr int kFirstDeviceIcon = 5;
// The black, red and green overlays follow in the image list.
constexpr int kOverlayBlack = 19;
constexpr int kIconSize = 32;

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
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor tint = highlight();
    tint.setAlpha(128);
    p.fillRect(picture.rect(), tint);
    return picture;
}

} // namespace

QSize LNMapPresenter::mapSize() const
{
    return paintBox_ ? paintBox_->size() : mapSize_;
}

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

bool LNMapPresenter::isShownChild(const LNElement* element) const
{
    if (shownGroupId_ == 0 || !element)
        return false;
    const LNElement* parent = treeInterface_->parentOf(element);
    return parent && parent->id() == shownGroupId_;
}

void LNMapPresenter::drawBackground()
{
    const QSize size = mapSize();
    if (size.isEmpty()) {
        background_ = QImage();
        return;
    }
    background_ = QImage(size, QImage::Format_RGB32);
    background_.fill(Qt::white);
    if (!gridShown_)
        return;
    const QRgb black = qRgb(0, 0, 0);
    for (int y = gridStep_; y < size.height() - 3; y += gridStep_)
        for (int x = gridStep_; x < size.width() - 3; x += gridStep_)
            background_.setPixel(x, y, black);
}

QImage LNMapPresenter::composeMap()
{
    const QSize size = mapSize();
    if (size.isEmpty())
        return QImage();
    if (background_.size() != size)
        drawBackground();
    QImage map = background_;
    QPainter p(&map);
    p.setRenderHint(QPainter::Antialiasing, false);

    if (lineShown_ && (lineStart_[0] >= 0 || lineStart_[1] >= 0)) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawLine(lineStart_[0], lineStart_[1], lineEnd_[0], lineEnd_[1]);
    }

    if (!connectors_.empty())
        connectorsPresent_ = true;
    if (connectorsPresent_) {
        for (LNConnector* c : connectors_) {
            if (!isShownChild(c->first()) || !isShownChild(c->second()))
                continue;
            const LNConnector::Point a = c->firstEndPoint();
            const LNConnector::Point b = c->secondEndPoint();
            p.setPen(QPen(fromTColor(c->color()), c->penWidth(), Qt::SolidLine, Qt::SquareCap));
            p.drawLine(a.x, a.y, b.x, b.y);
        }
    }

    if (shownGroupId_ != 0) {
        const std::vector<LNElement*> children = shownChildren();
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
        p.drawRect(band.adjusted(0, 0, -1, -1));
    }
    p.end();
    return map;
}

void LNMapPresenter::drawElement(QPainter& p, LNElement* element)
{
    const int x = element->xpos();
    const int y = element->ypos();
    const bool selected = element->selected();
    const std::vector<QIcon>& icons = images();
    const auto iconAt = [&](int index) -> const QIcon* {
        return index >= 0 && index < static_cast<int>(icons.size()) ? &icons[static_cast<std::size_t>(index)] : nullptr;
    };

    if (element->kind() == ElementNode) {
        p.setPen(QPen(Qt::black, selected ? 2 : 1));
        p.setBrush(selected ? highlight() : QColor(Qt::white));
        p.drawRect(x + 13, y + 13, 5, 5);
        return;
    }
    if (element->kind() == ElementGroup) {
        if (const QIcon* icon = iconAt(kGroupIcon))
            p.drawPixmap(x, y, iconPicture(*icon, selected));
        drawCaption(p, element, static_cast<const LNGroup*>(element)->caption());
        return;
    }
    const auto* device = static_cast<const LNDevice*>(element);
    if (const QIcon* icon = iconAt(kFirstDeviceIcon + device->devType()))
        p.drawPixmap(x, y, iconPicture(*icon, selected));
    const int worst = treeInterface_->deviceOverlay(element);
    const int overlay = worst < 0 ? -1 : kOverlayBlack + worst;
    if (const QIcon* icon = iconAt(overlay))
        p.drawPixmap(x + 16, y + 6, icon->pixmap(kIconSize, kIconSize));
    drawCaption(p, element, device->caption());
}

void LNMapPresenter::drawCaption(QPainter& p, const LNElement* element, const std::string& caption)
{
    const int x = element->xpos();
    const int y = element->ypos();
    const QString text = QString::fromStdString(caption);
    const QFont font = QtTextMeasurer::mapFont();
    const QFontMetrics metrics(font);
    const QRect area(x - 17, y + 35, 66, 50);
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop;
    const QRect measured = metrics.boundingRect(area, flags, text);
    const int w = measured.width();
    const int left = x - 17 + (66 - w) / 2;
    const QRect box(left, y + 35, w, measured.height());
    const QColor fill = element->selected() ? highlight() : QColor(Qt::white);
    p.setPen(fill);
    p.setBrush(fill);
    p.drawRect(box.adjusted(-2, -2, 1, 1));
    p.setFont(font);
    p.setPen(element->selected() ? QGuiApplication::palette().color(QPalette::HighlightedText) : QColor(Qt::black));
    p.drawText(box, flags, text);
}

int LNMapPresenter::elementAt(int px, int py)
{
    if (shownGroupId_ == 0) {
        LNTree* tree = treeInterface_->tree();
        if (!tree || tree->begin() == tree->end() || !*tree->begin())
            return 0;
        const LNElement* first = *tree->begin();
        const int x = first->xpos();
        const int y = first->ypos();
        return x + 4 < px && px < x + 70 && y < py && py < y + 70 ? 1 : 0;
    }
    for (const LNElement* child : shownChildren()) {
        const int x = child->xpos();
        const int y = child->ypos();
        bool hit = false;
        switch (child->kind()) {
        case ElementDevice:
            hit = x - 17 < px && px < x + 49 && y - 4 < py && py < y + 81;
            break;
        case ElementGroup:
            hit = x - 17 < px && px < x + 49 && y < py && py < y + 81;
            break;
        case ElementNode:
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
    if (std::fabs(x1 - x2) < tolerance && std::fabs(y1 - y2) < tolerance)
        return false;
    bool near = false;
    if (std::fabs(x1 - x2) >= tolerance)
        near = std::fabs(py - (y1 + (y2 - y1) * (px - x1) / (x2 - x1))) < tolerance;
    else
        near = std::fabs(px - x1) < tolerance;
    if (!near)
        return false;
    const auto within = [](double p, double a, double b) {
        const long long da = static_cast<long long>(p - a);
        const long long db = static_cast<long long>(p - b);
        return (da < 0 && db > 0) || (da > 0 && db < 0) || a == b;
    };
    return within(px, x1, x2) && within(py, y1, y2);
}
