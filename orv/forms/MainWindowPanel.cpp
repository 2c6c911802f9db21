// The main window's monitor panel above the list (the selected monitor's
// colour, name and result, and the command buttons), the rich hint of a
// list row, and the tree's own drawing: a light grey bar across the whole
// selected row and the colour overlay of a device.
#include "forms/TFrmMainORV.h"

#include "common/LCLanguage.h"
#include "forms/MainWindowParts.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNTreePresenter.h"
#include "views/NetTreeModel.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <functional>

using mainwindow::EventHook;
using mainwindow::qt;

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

// Draws tree rows without the system highlight (the window paints the
// selected row's bar underneath) and a device's colour overlay left of its
// picture.
class NetTreeDelegate final : public QStyledItemDelegate
{
public:
    // `overlayOf` gives the overlay index (-1 none) of an element id.
    NetTreeDelegate(QObject* parent, std::function<int(int)> overlayOf, const std::vector<QIcon>* overlays)
        : QStyledItemDelegate(parent), overlayOf_(std::move(overlayOf)), overlays_(overlays)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        QStyleOptionViewItem plain(option);
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        plain.palette.setColor(QPalette::Text, Qt::black);
        QStyledItemDelegate::paint(painter, plain, index);

        const int overlay = overlayOf_(index.data(NetTreeModel::ElementIdRole).toInt());
        if (overlay < 0 || overlay >= static_cast<int>(overlays_->size()))
            return;
        QStyleOptionViewItem item(plain);
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : nullptr;
        const QRect text = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget) : option.rect;
        painter->fillRect(overlayBackground(text), selected ? kSelectionBar : QColor(Qt::white));
        (*overlays_)[static_cast<std::size_t>(overlay)].paint(painter, overlayPicture(text));
    }

    // Where the overlay goes, by the row's text rectangle: left of the
    // device's picture, in the place a node with children has its branch.
    static QRect overlayBackground(const QRect& text)
    {
        return QRect(QPoint(text.left() - 35, text.top() + 3), QPoint(text.left() - 25, text.bottom() - 2));
    }
    static QRect overlayPicture(const QRect& text) { return QRect(text.left() - 37, text.top(), 16, 16); }

private:
    std::function<int(int)> overlayOf_;
    const std::vector<QIcon>* overlays_;
};

} // namespace

QWidget* TFrmMainORV::createMonitorPanel(QWidget* parent)
{
    pnlMonitorControl = new QWidget(parent);
    pnlMonitorControl->setObjectName("pnlMonitorControl");
    auto* grid = new QGridLayout(pnlMonitorControl);
    // The buttons keep clear of the right edge, the description a little less.
    grid->setContentsMargins(4, 2, 10, 2);

    const auto button = [this](const char* name, void (TFrmMainORV::*handler)()) {
        auto* b = new QToolButton(pnlMonitorControl);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    imgMCAdd = button("imgMCAdd", &TFrmMainORV::miMonitorAddClick);
    imgMCRemove = button("imgMCRemove", &TFrmMainORV::miMonitorRemoveClick);
    imgMCRun = button("imgMCRun", &TFrmMainORV::miMonitorCheckClick);
    imgMCPause = button("imgMCPause", &TFrmMainORV::miMonitorPauseClick);
    imgMCStop = button("imgMCStop", &TFrmMainORV::miMonitorStopClick);
    const auto box = [this](const char* name) {
        auto* l = new QLabel(pnlMonitorControl);
        l->setObjectName(name);
        l->setFixedSize(16, 16);
        return l;
    };
    imgMCBox = box("imgMCBox");
    imgMCBoxGreen = box("imgMCBoxGreen");
    imgMCBoxRed = box("imgMCBoxRed");
    imgMCBoxBlack = box("imgMCBoxBlack");
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(0);
    for (QLabel* b : {imgMCBox, imgMCBoxGreen, imgMCBoxRed, imgMCBoxBlack})
        boxes->addWidget(b);

    lblMCPath = new QLabel(pnlMonitorControl);
    lblMCPath->setObjectName("lblMCPath");
    lblMCName = new QLabel(pnlMonitorControl);
    lblMCName->setObjectName("lblMCName");
    lblMCName->setTextFormat(Qt::PlainText);
    lblMCResult = new QLabel(pnlMonitorControl);
    lblMCResult->setObjectName("lblMCResult");
    lblMCResult->setTextFormat(Qt::PlainText);
    lblMCDescription = new QLabel(pnlMonitorControl);
    lblMCDescription->setObjectName("lblMCDescription");
    lblMCDescription->setTextFormat(Qt::PlainText);
    lblMCPath->setTextFormat(Qt::PlainText);
    new EventHook(lblMCName, [this](QEvent* event) {
        // Only the one monitor's name is a link to its properties.
        if (event->type() == QEvent::MouseButtonRelease && lblMCName->cursor().shape() == Qt::PointingHandCursor)
            miMonitorPropClick();
        return false;
    });

    auto* commands = new QHBoxLayout;
    commands->setSpacing(0);
    for (QToolButton* b : {imgMCAdd, imgMCRemove})
        commands->addWidget(b);
    commands->addSpacing(8);
    for (QToolButton* b : {imgMCRun, imgMCPause, imgMCStop})
        commands->addWidget(b);
    commands->addSpacing(20);

    grid->addWidget(lblMCPath, 0, 0, 1, 3);
    grid->addLayout(commands, 0, 3, Qt::AlignRight);
    grid->addLayout(boxes, 1, 0);
    grid->addWidget(lblMCName, 1, 1);
    grid->addWidget(lblMCResult, 1, 2, 1, 2);
    grid->addWidget(lblMCDescription, 2, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    return pnlMonitorControl;
}

void TFrmMainORV::applyPanelImages()
{
    if (!pnlMonitorControl)
        return;
    const auto picture = [](const std::vector<QIcon>& list, int image) {
        return image < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(image)] : QIcon();
    };
    const std::pair<QToolButton*, int> commands[] = {
        {imgMCAdd, 9}, {imgMCRemove, 10}, {imgMCRun, 11}, {imgMCPause, 12}, {imgMCStop, 13}};
    for (const auto& [b, image] : commands)
        b->setIcon(picture(imgMainMenu16_, image));
    const std::pair<QLabel*, int> boxes[] = {{imgMCBox, 0}, {imgMCBoxGreen, 1}, {imgMCBoxRed, 2}, {imgMCBoxBlack, 3}};
    for (const auto& [b, image] : boxes)
        b->setPixmap(picture(imlListMon16_, image).pixmap(16, 16));
    if (tiALClearDiagram)
        tiALClearDiagram->setIcon(picture(imlControlIcons16_, 6));
}

void TFrmMainORV::refreshMonitorPanel()
{
    if (!pnlMonitorControl || !lstMonitors)
        return;
    const std::pair<QToolButton*, QAction*> commands[] = {{imgMCAdd, miMonitorAdd},
                                                          {imgMCRemove, miMonitorRemove},
                                                          {imgMCRun, miMonitorCheck},
                                                          {imgMCPause, miMonitorPause},
                                                          {imgMCStop, miMonitorStop}};
    for (const auto& [b, item] : commands)
        b->setEnabled(item->isEnabled());

    const std::vector<int> rows = selectedRows();
    QFont nameFont = lblMCName->font();
    nameFont.setBold(true);
    const LNMonitor* monitor = rows.size() == 1 ? monitorAt(rows.front()) : nullptr;
    if (monitor) {
        const int color = monitor->color();
        imgMCBoxGreen->setVisible(color == ColorGreen);
        imgMCBoxRed->setVisible(color == ColorRed);
        imgMCBoxBlack->setVisible(color == ColorBlack);
        imgMCBox->setVisible(color != ColorGreen && color != ColorRed && color != ColorBlack);
        const LNDevice* device = monitor->device();
        const QString name = qt(monitor->name() + " @ " + (device ? device->name() : std::string()));
        lblMCName->setText(name.left(99));
        nameFont.setUnderline(true);
        lblMCName->setCursor(Qt::PointingHandCursor);
        lblMCResult->setText(qt(monitor->statusText()));
    } else {
        nameFont.setUnderline(false);
        lblMCName->setCursor(Qt::ArrowCursor);
        lblMCResult->clear();
        imgMCBox->setVisible(true);
        for (QLabel* b : {imgMCBoxGreen, imgMCBoxRed, imgMCBoxBlack})
            b->setVisible(false);
        const int count = rows.empty() ? (treePresenter_ ? treePresenter_->listModel()->size() : 0)
                                       : static_cast<int>(rows.size());
        lblMCName->setText(QString::number(count) + " " +
                           qt(text(rows.empty() ? "MainMonitorsInList" : "MainMonitorsSelected")));
    }
    lblMCName->setFont(nameFont);
}

QString TFrmMainORV::monitorHint(int row) const
{
    LNMonitor* monitor = monitorAt(row);
    if (!monitor)
        return {};
    const auto word = [this](const char* name) { return escaped(text(std::string("MainWord") + name)); };
    const LNDevice* device = monitor->device();
    QString hint = "<b>" + word("Monitor") + ":</b> " + escaped(monitor->name()) + coloured(kNavy, " @ ") +
                   escaped(device ? device->name() : std::string()) + " (" + escaped(monitor->ipAddress()) + ")";
    hint += "<br>" + word("CheckingEvery") + " " + coloured(kNavy, QString::number(monitor->interval())) + " " +
            word("Seconds");
    // Only the network kinds wait for an answer.
    if (monitor->monitorKind() < 9)
        hint += "<br>" + word("TimeoutAfter") + " " + coloured(kNavy, QString::number(monitor->timeout())) + " " +
                word("Seconds");
    if (const std::string changed = LNTreePresenter::stateChangeTimeText(monitor); !changed.empty())
        hint += "<br>" + word("StateChangedAt") + " " + coloured(kNavy, escaped(changed));
    if (const std::string description = monitor->description(); !description.empty())
        hint += "<br>" + coloured(kGray, "<b>" + word("Description") + ": </b>" + escaped(description));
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
            hint += "<li>" + escaped(action->name()) + " (" + colors.join(' ') + ")";
        }
        hint += "</ul>";
    }
    return hint;
}

void TFrmMainORV::installListHint()
{
    QWidget* viewport = lstMonitors->viewport();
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
    trvNet->setItemDelegate(new NetTreeDelegate(
        trvNet,
        [this](int elementId) {
            if (!treeInterface_)
                return -1;
            const LNElement* element = treeInterface_->elementById(elementId);
            return element && element->kind() == ElementDevice ? treeInterface_->deviceOverlay(element) : -1;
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
