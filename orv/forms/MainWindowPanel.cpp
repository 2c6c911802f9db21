// What the main window's monitor panel and activity page show, the rich
// hint of a list row, and the tree's own drawing: a light grey bar across
// the whole selected row and the colour overlay of a device.
#include "forms/TFrmMainORV.h"

#include "forms/ActivityPage.h"
#include "forms/MonitorPanel.h"

#include "common/LCLanguage.h"
#include "forms/MainWindowParts.h"
#include "forms/PlainTips.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNTreePresenter.h"
#include "views/NetTreeModel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>

#include <functional>

using mainwindow::EventHook;

namespace {

// The colours the hint names, as the list's rich text shows them.
const QString kNavy = "#000080";
const QString kGray = "#808080";
const QString kGreen = "#008000";
const QString kRed = "#ff0000";
const QString kBlack = "#000000";

// The selected tree row's bar.
const QColor kSelectionBar(235, 235, 235);

QString coloured(const QString& color, const QString& text)
{
    return "<font color=\"" + color + "\">" + text + "</font>";
}

QString escaped(const std::string& text)
{
    return qt(text).toHtmlEscaped();
}

// The characters of each name or description a hint shows at most: a hint
// holds several, and stays within the screen with all of them long.
constexpr int kHintCharacters = 300;

// A text from outside in the hint: plain, cut, and wrapped within the hint.
QString outside(const std::string& text)
{
    const std::size_t end = shownEnd(text);
    return PlainTips::tipPart(QString::fromUtf8(text.data(), static_cast<qsizetype>(end)) +
                                  (end < text.size() ? QString(QChar(0x2026)) : QString()),
                              kHintCharacters);
}

// The words after a count: for exactly one the singular under key + "One",
// where the language file has it ("1 second", "2 seconds"). A file that
// gives the plural but no singular keeps its own plural rather than the
// built-in English singular.
std::string countWords(const LCLanguage& language, int count, const std::string& key)
{
    if (count == 1 && (language.hasOwnText(key + "One") || !language.hasOwnText(key)))
        if (std::string one = language.getText(key + "One"); !one.empty())
            return one;
    return language.getText(key);
}

// Draws tree rows without the system highlight (the window paints the
// selected row's bar underneath) and a device's colour overlay in a slot at
// the left of the device's own row. The slot lies inside the row's rectangle
// on purpose: a device whose colour changes is repainted by that rectangle
// alone, so a dot drawn beside it (in the branch area) kept its old colour.
class NetTreeDelegate final : public QStyledItemDelegate
{
public:
    // Wide enough for the dot of the 16-pixel overlay picture.
    static constexpr int kSlotWidth = 12;

    // `isDevice` tells whether an element id is a device's (which has a
    // slot); `overlayOf` gives a device's overlay index, -1 for none.
    NetTreeDelegate(QObject* parent, std::function<bool(int)> isDevice, std::function<int(int)> overlayOf,
                    const std::vector<QIcon>* overlays)
        : QStyledItemDelegate(parent), isDevice_(std::move(isDevice)), overlayOf_(std::move(overlayOf)),
          overlays_(overlays)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        plain.palette.setColor(QPalette::Text, Qt::black);
        const int elementId = index.data(NetTreeModel::ElementIdRole).toInt();
        if (!isDevice_(elementId)) {
            QStyledItemDelegate::paint(painter, plain, index);
            return;
        }
        // Every device keeps its slot, coloured or not, so captions do not
        // move when the first result comes.
        const QRect slot(option.rect.left(), option.rect.top(), kSlotWidth, option.rect.height());
        plain.rect.setLeft(slot.right() + 1);
        QStyledItemDelegate::paint(painter, plain, index);
        const int overlay = overlayOf_(elementId);
        if (overlay < 0 || overlay >= static_cast<int>(overlays_->size()))
            return;
        painter->save();
        painter->setClipRect(slot, Qt::IntersectClip);
        (*overlays_)[static_cast<std::size_t>(overlay)].paint(painter, overlayPicture(slot));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (isDevice_(index.data(NetTreeModel::ElementIdRole).toInt()))
            size.rwidth() += kSlotWidth;
        return size;
    }

    // The overlay picture has its dot in the lower right quarter (about
    // 9 to 15 pixels from its top left): the picture's right edge is the
    // slot's, and the dot's middle the row's.
    static QRect overlayPicture(const QRect& slot)
    {
        return QRect(slot.right() - 15, slot.center().y() - 11, 16, 16);
    }

private:
    std::function<bool(int)> isDevice_;
    std::function<int(int)> overlayOf_;
    const std::vector<QIcon>* overlays_;
};

} // namespace

QWidget* TFrmMainORV::createMonitorPanel(QWidget* parent)
{
    monitorPanel_ = new MonitorPanel(parent);
    connect(monitorPanel_, &MonitorPanel::addClicked, this, &TFrmMainORV::miMonitorAddClick);
    connect(monitorPanel_, &MonitorPanel::removeClicked, this, &TFrmMainORV::miMonitorRemoveClick);
    connect(monitorPanel_, &MonitorPanel::checkClicked, this, &TFrmMainORV::miMonitorCheckClick);
    connect(monitorPanel_, &MonitorPanel::pauseClicked, this, &TFrmMainORV::miMonitorPauseClick);
    connect(monitorPanel_, &MonitorPanel::stopClicked, this, &TFrmMainORV::miMonitorStopClick);
    connect(monitorPanel_, &MonitorPanel::nameClicked, this, &TFrmMainORV::miMonitorPropClick);
    return monitorPanel_;
}

void TFrmMainORV::applyPanelImages()
{
    if (monitorPanel_)
        monitorPanel_->setImages(imgMainMenu16_, imlListMon16_);
    if (activityPage_)
        activityPage_->setClearIcon(imlControlIcons16_.size() > 6 ? imlControlIcons16_[6] : QIcon());
}

void TFrmMainORV::refreshMonitorPanel()
{
    if (!monitorPanel_ || !lstMonitors)
        return;
    monitorPanel_->setCommandsEnabled(miMonitorAdd->isEnabled(), miMonitorRemove->isEnabled(),
                                      miMonitorCheck->isEnabled(), miMonitorPause->isEnabled(),
                                      miMonitorStop->isEnabled());
    const std::vector<int> rows = selectedRows();
    if (const LNMonitor* monitor = rows.size() == 1 ? monitorAt(rows.front()) : nullptr) {
        monitorPanel_->showMonitor(*monitor);
        return;
    }
    const int count = rows.empty() ? (treePresenter_ ? treePresenter_->listModel()->size() : 0)
                                   : static_cast<int>(rows.size());
    monitorPanel_->showCount(count,
                             qt(countWords(language_, count, rows.empty() ? "MainMonitorsInList" : "MainMonitorsSelected")));
}

QString TFrmMainORV::monitorHint(int row) const
{
    LNMonitor* monitor = monitorAt(row);
    if (!monitor)
        return {};
    const auto word = [this](const char* name) { return escaped(text(std::string("MainWord") + name)); };
    const LNDevice* device = monitor->device();
    QString hint = "<b>" + word("Monitor") + ":</b> " + outside(monitor->name()) + coloured(kNavy, " @ ") +
                   outside(device ? device->name() : std::string()) + " (" + outside(monitor->ipAddress()) + ")";
    const auto seconds = [this](int count) {
        return coloured(kNavy, QString::number(count)) + " " + escaped(countWords(language_, count, "MainWordSeconds"));
    };
    // A stored text the number rule does not read is shown as it stands.
    const auto timing = [&](int count, const std::optional<std::string>& unread) {
        return unread ? coloured(kNavy, outside(*unread)) : seconds(count);
    };
    hint += "<br>" + word("CheckingEvery") + " " + timing(monitor->interval(), monitor->unreadInterval());
    // Only the network kinds wait for an answer.
    if (monitor->monitorKind() < 9)
        hint += "<br>" + word("TimeoutAfter") + " " + timing(monitor->timeout(), monitor->unreadTimeout());
    if (const std::string changed = LNTreePresenter::stateChangeTimeText(monitor); !changed.empty())
        hint += "<br>" + word("StateChangedAt") + " " + coloured(kNavy, escaped(changed));
    if (const std::string description = monitor->description(); !description.empty())
        hint += "<br>" + coloured(kGray, "<b>" + word("Description") + ": </b>" + outside(description));
    const std::vector<LNAction*> actions = monitor->actionList();
    if (!actions.empty()) {
        hint += "<br><b>" + word("Actions") + ":</b><ul>";
        for (const LNAction* action : actions) {
            QStringList colors;
            if (action->green())
                colors << coloured(kGreen, word("Green"));
            if (action->red())
                colors << coloured(kRed, word("Red"));
            if (action->black())
                colors << coloured(kBlack, word("Black"));
            if (colors.isEmpty())
                colors << coloured(kGray, word("Never"));
            hint += "<li>" + outside(action->name()) + " (" + colors.join(' ') + ")";
        }
        hint += "</ul>";
    }
    return hint;
}

void TFrmMainORV::installListHint()
{
    QWidget* viewport = lstMonitors->viewport();
    PlainTips::keepOwnTips(viewport);
    new EventHook(viewport, [this, viewport](QEvent* event) {
        switch (event->type()) {
        case QEvent::Enter:
            // Long enough to read a monitor's actions while over the list.
            hintDisplayMs_ = 100000;
            return false;
        case QEvent::Leave:
            hintDisplayMs_ = 2500;
            QToolTip::hideText();
            return false;
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = lstMonitors->indexAt(help->pos());
            const QString hint = index.isValid() ? monitorHint(index.row()) : QString();
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), hint, viewport, lstMonitors->visualRect(index), hintDisplayMs_);
            return true;
        }
        default:
            return false;
        }
    });
}

void TFrmMainORV::installTreeDrawing()
{
    // What the style still paints as a selection (the branch area) is the
    // same grey as the bar.
    QPalette palette = trvNet->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kSelectionBar);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    trvNet->setPalette(palette);
    const auto device = [this](int elementId) -> const LNElement* {
        const LNElement* element = treeInterface_ ? treeInterface_->elementById(elementId) : nullptr;
        return element && element->kind() == ElementDevice ? element : nullptr;
    };
    trvNet->setItemDelegate(new NetTreeDelegate(
        trvNet, [device](int elementId) { return device(elementId) != nullptr; },
        [this, device](int elementId) {
            const LNElement* element = device(elementId);
            return element ? treeInterface_->deviceOverlay(element) : -1;
        },
        &imlListTreeOverlay16_));
    QWidget* viewport = trvNet->viewport();
    new EventHook(viewport, [this, viewport](QEvent* event) {
        if (event->type() != QEvent::Paint || !trvNet->selectionModel())
            return false;
        // Underneath the rows, which the view paints next.
        QPainter painter(viewport);
        for (const QModelIndex& index : trvNet->selectionModel()->selectedIndexes()) {
            const QRect row = trvNet->visualRect(index);
            if (row.isValid())
                painter.fillRect(QRect(0, row.top(), viewport->width(), row.height()), kSelectionBar);
        }
        return false;
    });
}
