/*
 * Builds the activity page in code and keeps its labels and strip in step with one LNDiagramDrawer
 * that it owns. The drawer holds the shown monitor, the strip size and the picked point. Each
 * change to these is followed by redraw, which repaints the drawer's image and schedules the
 * widget's repaint, and usually by showStripRange, which copies the drawer's tooltip into the
 * range label. DiagramStrip only forwards releases and resizes through callbacks: releases leave
 * as a signal for the window to answer with pick, and resizes feed the drawer's size.
 */
#include "forms/ActivityPage.h"

#include "common/LCLanguage.h"
#include "common/LCUtils.h"
#include "forms/MainWindowParts.h"
#include "model/LNMonitor.h"
#include "views/LNDiagramDrawer.h"
#include "views/OrvIcons.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

using mainwindow::makeAction;

// The strip's image on screen; it reports releases and its size.
class DiagramStrip final : public QWidget
{
public:
    DiagramStrip(QWidget* parent, const LNDiagramDrawer& drawer) : QWidget(parent), drawer_(drawer)
    {
        setObjectName("imgALDiagram");
        setMinimumHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    // Empty until the page sets them; an empty callback is skipped.
    std::function<void(int, int)> released;
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Draws the image the drawer last painted, at the top-left and unscaled; it paints nothing
        // new itself.
        painter.drawImage(0, 0, drawer_.image());
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (released)
            released(event->position().toPoint().x(), event->position().toPoint().y());
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (resized)
            resized();
    }

private:
    const LNDiagramDrawer& drawer_;
};

ActivityPage::ActivityPage(LCLanguage& language, QWidget* parent)
    : QWidget(parent), language_(language), diagram_(std::make_unique<LNDiagramDrawer>())
{
    setObjectName("tabThisActivityLog");
    auto* grid = new QGridLayout;
    // The caption label takes the value label's name minus its last character, so
    // "lblALFirstTimeV" gets a caption named "lblALFirstTime". Each value starts as "-".
    const auto pair = [&](const char* name, const char* caption, int row, int column) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QString(name).chopped(1));
        auto* v = new QLabel("-", this);
        v->setObjectName(name);
        grid->addWidget(l, row, column);
        grid->addWidget(v, row, column + 1);
        return v;
    };
    lblALFirstTimeV = pair("lblALFirstTimeV", "First check:", 0, 0);
    lblALLastTimeV = pair("lblALLastTimeV", "Last check:", 1, 0);
    lblALTotalTimeV = pair("lblALTotalTimeV", "Total time:", 2, 0);
    lblALTimesGreenV = pair("lblALTimesGreenV", "Green:", 0, 2);
    lblALTimesRedV = pair("lblALTimesRedV", "Red:", 1, 2);
    lblALTimesBlackV = pair("lblALTimesBlackV", "Black:", 2, 2);
    lblALTotalTimesV = pair("lblALTotalTimesV", "Total checks:", 3, 2);
    // The stretch in column 4 keeps the two label/value column pairs packed to the left.
    grid->setColumnStretch(4, 1);

    pnlALDiagram = new QWidget(this);
    pnlALDiagram->setObjectName("pnlALDiagram");
    auto* panel = new QVBoxLayout(pnlALDiagram);
    panel->setContentsMargins(0, 0, 10, 0);
    auto* title = new QHBoxLayout;
    lblALActivityDiagram = new QLabel("Activity diagram", pnlALDiagram);
    lblALActivityDiagram->setObjectName("lblALActivityDiagram");
    tlbALDiagramControl = new QToolBar(pnlALDiagram);
    tlbALDiagramControl->setObjectName("tlbALDiagramControl");
    tiALClearDiagram = makeAction(tlbALDiagramControl, "tiALClearDiagram", "Clear diagram");
    tiALClearDiagram->setIcon(OrvIcons::icon("QPL_CONTROL_CLEAR", 16));
    tlbALDiagramControl->addAction(tiALClearDiagram);
    title->addWidget(lblALActivityDiagram);
    title->addStretch(1);
    title->addWidget(tlbALDiagramControl);
    imgALDiagram = new DiagramStrip(pnlALDiagram, *diagram_);
    // Emitted rather than handled here: the window decides whether to call pick.
    imgALDiagram->released = [this](int x, int y) { emit stripReleased(x, y); };
    imgALDiagram->resized = [this] { stripResized(); };
    lblALFromTo = new QLabel(pnlALDiagram);
    lblALFromTo->setObjectName("lblALFromTo");
    panel->addLayout(title);
    panel->addWidget(imgALDiagram, 1);
    panel->addWidget(lblALFromTo);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 0, 4);
    layout->addLayout(grid);
    layout->addWidget(pnlALDiagram);
    connect(tiALClearDiagram, &QAction::triggered, this, &ActivityPage::clearRequested);
    // Must come last, because reset writes every label and redraw updates the strip.
    reset();
}

ActivityPage::~ActivityPage() = default;

void ActivityPage::reset()
{
    diagram_->setMonitor(nullptr, 0);
    diagram_->setClick(-1, -1);
    for (QLabel* value : {lblALFirstTimeV, lblALLastTimeV, lblALTotalTimeV, lblALTimesGreenV, lblALTimesRedV,
                          lblALTimesBlackV, lblALTotalTimesV})
        value->setText("-");
    lblALFromTo->setText(qt(language_.getText("MainSelectBlock")));
    redraw();
}

void ActivityPage::follow(const LNTreeInterface* tree, LNMonitor* monitor)
{
    // Another monitor starts from an empty page: its figures may not come
    // (no history yet), and the run picked on the last one is not its own.
    // The same monitor keeps the run the user picked.
    if (diagram_->monitorId() != monitor->id()) {
        // Reset comes first because it sets the drawer's monitor to 0; setting the new monitor
        // before it would lose that monitor.
        reset();
        diagram_->setMonitor(tree, monitor->id());
    }
    monitor->setStatisticsChanged(true);
    showFigures(monitor);
}

int ActivityPage::monitorId() const
{
    return diagram_->monitorId();
}

void ActivityPage::showFigures(LNMonitor* monitor)
{
    const LNMonStat stat = monitor->statistics();
    // With no history, nothing is written or redrawn: a newly followed monitor keeps reset's "-"
    // figures.
    if (stat.history.empty())
        return;
    lblALFirstTimeV->setText(qt(dateTimeText(stat.firstCheck)));
    lblALLastTimeV->setText(qt(dateTimeText(stat.lastCheck)));
    lblALTotalTimeV->setText(qt(durationText((stat.lastTick - stat.firstTick) / 1000, true, language_)));
    const int total = stat.countedChecks();
    // With no counted checks, the colour counts keep their previous text.
    if (total > 0) {
        const auto share = [total](int count) {
            // Each share is rounded on its own, so the shares need not sum to 100. For 1, 1 and 1
            // out of 3, each shows 33%.
            const int percent = static_cast<int>(count * 100.0 / total + 0.5);
            return QString("%1 (%2%)").arg(count).arg(percent);
        };
        lblALTimesGreenV->setText(share(stat.greenCount));
        lblALTimesRedV->setText(share(stat.redCount));
        lblALTimesBlackV->setText(share(stat.blackCount));
        lblALTotalTimesV->setText(QString::number(total));
    }
    redraw();
    showStripRange();
}

void ActivityPage::showStripRange()
{
    const std::string range = diagram_->tooltipText();
    // An empty tooltip means no run is picked, and the prompt text is shown instead.
    lblALFromTo->setText(qt(range.empty() ? language_.getText("MainSelectBlock") : range));
}

void ActivityPage::redraw()
{
    diagram_->paint(true);
    imgALDiagram->update();
}

void ActivityPage::pick(int x, int y)
{
    diagram_->setClick(x, y);
    redraw();
    showStripRange();
}

void ActivityPage::historyCleared()
{
    // Uses the same point as reset's "no run picked", but keeps the monitor and the figures.
    diagram_->setClick(-1, -1);
    redraw();
    showStripRange();
}

void ActivityPage::release()
{
    // Only the drawer lets go of the tree; the labels keep what they show.
    diagram_->setMonitor(nullptr, 0);
}

void ActivityPage::setClearIcon(const QIcon& icon)
{
    tiALClearDiagram->setIcon(icon);
}

void ActivityPage::stripResized()
{
    // The size is stored even while the page is hidden, so a later redraw from follow or pick
    // draws at the right size.
    diagram_->setSize(imgALDiagram->width(), imgALDiagram->height());
    // Drawn only while the page is the one shown: the tab widget hides the
    // others.
    if (!isHidden())
        redraw();
}
