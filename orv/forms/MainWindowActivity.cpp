// The main window's activity page (the selected monitor's check statistics
// and its colour-history strip), the eye of the log selector that blinks
// when records arrive, and the companion programs Quillmark and Planwright.
#include "forms/TFrmMainORV.h"

#include "app/OrvStrings.h"
#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "forms/MainWindowParts.h"
#include "forms/UserPrompts.h"
#include "logs/LCMonitorLog.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNDiagramDrawer.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

using mainwindow::makeAction;
using mainwindow::PageActivity;
using mainwindow::qt;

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
    std::function<void(int, int)> released;
    std::function<void()> resized;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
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

namespace {

// The "Path=" of the first "applications/Quillmark.desktop" in the XDG data
// folders, in their order of precedence; nothing when the first entry found
// has none.
std::optional<std::string> quillmarkFolder()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home)
        folders.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user && *user)
        folders.push_back(std::string(user) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const QString shared = dirs && *dirs ? QString(dirs) : QString("/usr/local/share:/usr/share");
    for (const QString& dir : shared.split(':', Qt::SkipEmptyParts))
        folders.push_back(dir.toStdString());
    for (const std::string& folder : folders) {
        std::ifstream entry(folder + "/applications/Quillmark.desktop");
        if (!entry)
            continue;
        bool inEntry = false;
        for (std::string line; std::getline(entry, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line.front() == '[')
                inEntry = line == "[Desktop Entry]";
            else if (inEntry && line.rfind("Path=", 0) == 0 && line.size() > 5)
                return line.substr(5);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Starts a companion without a shell; a failure is only written down.
bool startCompanion(const std::string& program)
{
    if (QProcess::startDetached(qt(program), {}))
        return true;
    ORV_LOG(LM_ERROR, ACE_TEXT("%T  Could not start \"%C\"\n"), program.c_str());
    return false;
}

} // namespace

void TFrmMainORV::createActivityPage(QWidget* sheet)
{
    tabThisActivityLog = sheet;
    diagram_ = std::make_unique<LNDiagramDrawer>();
    auto* grid = new QGridLayout;
    const auto pair = [&](const char* name, const char* caption, int row, int column) {
        auto* l = new QLabel(caption, sheet);
        l->setObjectName(QString(name).chopped(1));
        auto* v = new QLabel("-", sheet);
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
    grid->setColumnStretch(4, 1);

    pnlALDiagram = new QWidget(sheet);
    pnlALDiagram->setObjectName("pnlALDiagram");
    auto* panel = new QVBoxLayout(pnlALDiagram);
    panel->setContentsMargins(0, 0, 10, 0);
    auto* title = new QHBoxLayout;
    lblALActivityDiagram = new QLabel("Activity diagram", pnlALDiagram);
    lblALActivityDiagram->setObjectName("lblALActivityDiagram");
    tlbALDiagramControl = new QToolBar(pnlALDiagram);
    tlbALDiagramControl->setObjectName("tlbALDiagramControl");
    tiALClearDiagram = makeAction(tlbALDiagramControl, "tiALClearDiagram", "Clear diagram");
    tlbALDiagramControl->addAction(tiALClearDiagram);
    title->addWidget(lblALActivityDiagram);
    title->addStretch(1);
    title->addWidget(tlbALDiagramControl);
    imgALDiagram = new DiagramStrip(pnlALDiagram, *diagram_);
    imgALDiagram->released = [this](int x, int y) { imgALDiagramMouseUp(x, y); };
    imgALDiagram->resized = [this] { pnlALDiagramResize(); };
    lblALFromTo = new QLabel(pnlALDiagram);
    lblALFromTo->setObjectName("lblALFromTo");
    panel->addLayout(title);
    panel->addWidget(imgALDiagram, 1);
    panel->addWidget(lblALFromTo);

    auto* layout = sheet->layout();
    layout->setContentsMargins(6, 4, 0, 4);
    static_cast<QVBoxLayout*>(layout)->addLayout(grid);
    layout->addWidget(pnlALDiagram);
    connect(tiALClearDiagram, &QAction::triggered, this, &TFrmMainORV::tiALClearDiagramClick);
    resetActivity();
}

void TFrmMainORV::showActivity(LNMonitor* monitor)
{
    const LNMonStat stat = monitor->statistics();
    if (stat.history.empty())
        return;
    lblALFirstTimeV->setText(qt(dateTimeText(stat.firstCheck)));
    lblALLastTimeV->setText(qt(dateTimeText(stat.lastCheck)));
    lblALTotalTimeV->setText(qt(durationText((stat.lastTick - stat.firstTick) / 1000, true, language_)));
    const int total = stat.countedChecks();
    if (total > 0) {
        const auto share = [total](int count) {
            const int percent = static_cast<int>(count * 100.0 / total + 0.5);
            return QString("%1 (%2%)").arg(count).arg(percent);
        };
        lblALTimesGreenV->setText(share(stat.greenCount));
        lblALTimesRedV->setText(share(stat.redCount));
        lblALTimesBlackV->setText(share(stat.blackCount));
        lblALTotalTimesV->setText(QString::number(total));
    }
    diagram_->paint(true);
    imgALDiagram->update();
    showStripRange();
}

void TFrmMainORV::resetActivity()
{
    if (!diagram_)
        return;
    diagram_->setMonitor(nullptr, 0);
    diagram_->setClick(-1, -1);
    for (QLabel* value : {lblALFirstTimeV, lblALLastTimeV, lblALTotalTimeV, lblALTimesGreenV, lblALTimesRedV,
                          lblALTimesBlackV, lblALTotalTimesV})
        value->setText("-");
    lblALFromTo->setText(qt(text("MainSelectBlock")));
    diagram_->paint(true);
    imgALDiagram->update();
}

void TFrmMainORV::showStripRange()
{
    const std::string range = diagram_->tooltipText();
    lblALFromTo->setText(qt(range.empty() ? text("MainSelectBlock") : range));
}

void TFrmMainORV::imgALDiagramMouseUp(int x, int y)
{
    // The strip belongs to one monitor only while exactly one is selected.
    if (!singleSelectedMonitor() || diagram_->monitorId() == 0)
        return;
    diagram_->setClick(x, y);
    diagram_->paint(true);
    imgALDiagram->update();
    showStripRange();
}

void TFrmMainORV::tiALClearDiagramClick()
{
    LNMonitor* monitor = singleSelectedMonitor();
    if (!monitor)
        return;
    // Under the monitor's lock: the engine appends to the same history.
    monitor->clearHistory();
    diagram_->setClick(-1, -1);
    diagram_->paint(true);
    imgALDiagram->update();
    showStripRange();
}

void TFrmMainORV::pnlALDiagramResize()
{
    diagram_->setSize(imgALDiagram->width(), imgALDiagram->height());
    if (pgcLogging->currentIndex() == PageActivity) {
        diagram_->paint(true);
        imgALDiagram->update();
    }
}

void TFrmMainORV::logTimerActivity()
{
    if (pgcLogging->currentIndex() != PageActivity || !diagram_)
        return;
    LNMonitor* monitor = singleSelectedMonitor();
    if (!monitor) {
        resetActivity();
        return;
    }
    // Binding it anew would forget the run the user picked.
    if (diagram_->monitorId() != monitor->id())
        diagram_->setMonitor(treeInterface_.get(), monitor->id());
    monitor->setStatisticsChanged(true);
    showActivity(monitor);
}

void TFrmMainORV::logTimerEye()
{
    eyeWinkTotal_ += tmrLogging->interval();
    // At most one blink a second while records arrive, at once for the first.
    if (monitorLog_.newRecordCount() != 0 && !tmrEyeWink->isActive() && eyeWinkTotal_ >= 1000) {
        eyeWinkTotal_ = 0;
        tmrEyeWink->start();
    }
}

void TFrmMainORV::tmrEyeWinkTimer()
{
    // Open, half closed, closed, half closed, open; the next tick ends it.
    if (eyeIndex_ == 0 && eyeStep_ < 0) {
        tmrEyeWink->stop();
        eyeStep_ = 1;
        return;
    }
    if (eyeIndex_ == 0)
        eyeRestIcon_ = tiAllMonitorLog->icon();
    eyeIndex_ += eyeStep_;
    if (eyeIndex_ >= 2)
        eyeStep_ = -1;
    // Open again, the item shows its own picture.
    if (eyeIndex_ == 0)
        tiAllMonitorLog->setIcon(eyeRestIcon_);
    else if (eyeIndex_ < static_cast<int>(imlLogType16_.size()))
        tiAllMonitorLog->setIcon(imlLogType16_[static_cast<std::size_t>(eyeIndex_)]);
}

void TFrmMainORV::createCompanionItems()
{
    sptbxtmToolsStartPW = makeAction(this, "sptbxtmToolsStartPW", "Planwright");
    miTools->addAction(sptbxtmToolsStartPW);
    connect(tmrEyeWink, &QTimer::timeout, this, &TFrmMainORV::tmrEyeWinkTimer);
    connect(miToolsStartQMK, &QAction::triggered, this, [this] { startQuillmark(this); });
    connect(sptbxtmToolsStartPW, &QAction::triggered, this, [this] { startPlanwright(); });
}

bool TFrmMainORV::startQuillmark(QWidget* owner)
{
    const std::optional<std::string> folder = quillmarkFolder();
    if (!folder) {
        prompts().showMessage(owner, UserPrompts::Icon::Information, OrvStrings::kCompanionName, text("MainNoQMK"));
        return false;
    }
    return startCompanion(*folder + "/qmk");
}

bool TFrmMainORV::startPlanwright()
{
    // By its full name: the current folder is nobody's promise.
    return startCompanion(options_.getString("current_dir") + "Planwright");
}
