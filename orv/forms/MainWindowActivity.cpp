// The main window's side of its activity page (which monitor it shows, what
// its strip's clicks do), the eye of the log selector that blinks when
// records arrive, and the companion programs Quillmark and Planwright.
#include "forms/TFrmMainORV.h"

#include "forms/ActivityPage.h"
#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "forms/MainWindowParts.h"
#include "forms/UserPrompts.h"
#include "logs/LCMonitorLog.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/OrvIcons.h"

#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <optional>

using mainwindow::makeAction;
using mainwindow::PageActivity;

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

void TFrmMainORV::createActivityPage()
{
    activityPage_ = new ActivityPage(language_);
    pgcLogging->addTab(activityPage_, QString());
    connect(activityPage_, &ActivityPage::stripReleased, this, &TFrmMainORV::imgALDiagramMouseUp);
    connect(activityPage_, &ActivityPage::clearRequested, this, &TFrmMainORV::tiALClearDiagramClick);
    // The page's toolbar command in the View menu too, after the log pages.
    const QList<QAction*> items = miView->actions();
    miView->insertAction(items.value(items.indexOf(miViewActionLog) + 1), activityPage_->clearAction());
}

void TFrmMainORV::imgALDiagramMouseUp(int x, int y)
{
    // The strip belongs to one monitor only while exactly one is selected.
    if (!singleSelectedMonitor() || activityPage_->monitorId() == 0)
        return;
    activityPage_->pick(x, y);
}

void TFrmMainORV::tiALClearDiagramClick()
{
    LNMonitor* monitor = singleSelectedMonitor();
    if (!monitor)
        return;
    // Under the monitor's lock: the engine appends to the same history.
    monitor->clearHistory();
    activityPage_->historyCleared();
}

void TFrmMainORV::logTimerActivity()
{
    if (pgcLogging->currentIndex() != PageActivity || !activityPage_)
        return;
    LNMonitor* monitor = singleSelectedMonitor();
    if (!monitor)
        activityPage_->reset();
    else
        activityPage_->follow(treeInterface_.get(), monitor);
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
    sptbxtmToolsStartPW->setIcon(OrvIcons::icon("QPW_MAINICON", 16));
    miTools->addAction(sptbxtmToolsStartPW);
    connect(tmrEyeWink, &QTimer::timeout, this, &TFrmMainORV::tmrEyeWinkTimer);
    connect(miToolsStartQMK, &QAction::triggered, this, [this] { startQuillmark(this); });
    connect(sptbxtmToolsStartPW, &QAction::triggered, this, [this] { startPlanwright(); });
}

bool TFrmMainORV::startQuillmark(QWidget* owner)
{
    const std::optional<std::string> folder = quillmarkFolder();
    if (!folder) {
        // The program's boxes carry its own name; the text names the companion.
        prompts().showMessage(owner, UserPrompts::Icon::Information, OrvStrings::kProductName, text("MainNoQMK"));
        return false;
    }
    return startCompanion(*folder + "/qmk");
}

bool TFrmMainORV::startPlanwright()
{
    // By its full name: the current folder is nobody's promise.
    return startCompanion(options_.getString("current_dir") + "Planwright");
}
