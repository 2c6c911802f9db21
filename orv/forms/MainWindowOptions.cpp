// The main window's options: applied at start and after the options
// dialog, written back at close.
#include "forms/TFrmMainORV.h"

#include "forms/AutoStartEntry.h"
#include "forms/ColumnFit.h"
#include "forms/MainWindowParts.h"
#include "forms/ScreenFit.h"
#include "common/LCUtils.h"
#include "views/OrvStrings.h"
#include "common/LCOptions.h"
#include "logs/LCActionLog.h"
#include "logs/LCMonitorLog.h"
#include "project/QplProject.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreePresenter.h"
#include "views/MapCanvas.h"

#include <QAction>
#include <QHeaderView>
#include <QScreen>
#include <QSize>
#include <QSplitter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <vector>

void TFrmMainORV::readListWidths(QTreeWidget* list, const std::string& name)
{
    for (int i = 0; i < list->columnCount(); ++i)
        ColumnFit::giveStoredWidth(list, i, options_.getInt(name + std::to_string(i + 1)));
    // A stored width narrower than the time stamps and their dots.
    if (ColumnFit* fit = ColumnFit::of(list))
        fit->fit();
}

void TFrmMainORV::writeListWidths(QTreeWidget* list, const std::string& name)
{
    // The widths the columns were given, not the ones their rows' texts
    // widened them to for now.
    const std::vector<int> widths = ColumnFit::ownWidths(list);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const std::string key = name + std::to_string(i + 1);
        // A column the user cannot size keeps what the file says of it.
        if (list->header()->sectionResizeMode(static_cast<int>(i)) == QHeaderView::Fixed)
            options_.leaveColumnWidth(key);
        else
            options_.setInt(key, widths[i]);
    }
    options_.setInt(name, list->columnCount());
}

void TFrmMainORV::storeMonitorColumnWidths()
{
    if (treePresenter_) {
        // By tag: the columns shown are a choice.
        const std::vector<int>& tags = treePresenter_->listModel()->columnTags();
        const std::vector<int> widths = ColumnFit::ownWidths(lstMonitors);
        for (std::size_t column = 0; column < tags.size() && column < widths.size(); ++column) {
            const std::string key = "lstMonitors" + std::to_string(tags[column] + 1);
            // The colour dots' column is fixed: its stored value stays as
            // the file has it.
            if (lstMonitors->header()->sectionResizeMode(static_cast<int>(column)) == QHeaderView::Fixed)
                options_.leaveColumnWidth(key);
            else
                options_.setInt(key, widths[column]);
        }
    }
    options_.setInt("lstMonitors", 12);
}

void TFrmMainORV::applyOptions(bool startUp)
{
    if (startUp && !options_.loadOptions())
        reportFileNotice(options_.unreadFile());
    else if (startUp && !options_.unreadValuesNotice().empty())
        reportFileNotice(options_.unreadValuesNotice());
    trayIcon_->setVisible(options_.getBool("tray_icon"));
    if (startUp) {
        readMonitorColumnWidths();
        if (ColumnFit* fit = ColumnFit::of(lstMonitors))
            fit->fit();
        readListWidths(lstAllMonitorLog, "lstAllMonitorLog");
        readListWidths(lstThisMonitorLog, "lstThisMonitorLog");
        readListWidths(lstActionLog, "lstActionLog");

        // The tree opens wide enough for its whole toolbar: a stored width
        // below it (the default among them) put buttons behind the arrow.
        const int storedTreeWidth = std::max(options_.getInt("splPanels"), tlbTree->sizeHint().width());
        const int storedLogHeight = options_.getInt("splMain");
        // A place kept from a larger screen, or from a screen gone since,
        // opens on the screen that holds most of it, within its work area.
        // The frame is not known before the first showing: a title bar and
        // a border are allowed for.
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        const QMargins allowance(border, style()->pixelMetric(QStyle::PM_TitleBarHeight), border, border);
        // A hand-edited place or size far beyond any screen (or none at all)
        // is held within reach first: the sums below would overflow.
        static constexpr int farthest = 1 << 20;
        const auto kept = [this](const char* key, int least) {
            return std::clamp(options_.getInt(key), least, farthest);
        };
        // A size below what the window can show (0, or -5 by hand) is taken
        // as that least size: fitted as it stood, the window would grow past
        // the screen's edge once shown.
        const QSize least = minimumSizeHint().expandedTo(QSize(1, 1));
        QRect frame = QRect(kept("left", -farthest), kept("top", -farthest), kept("width", least.width()),
                            kept("height", least.height()))
                          .marginsAdded(allowance)
                          .translated(allowance.left(), allowance.top());
        if (const QScreen* screen = screenHolding(frame))
            frame = fitOnScreen(frame, screen->availableGeometry());
        const QRect inside = frame.marginsRemoved(allowance);
        const int width = inside.width();
        const int height = inside.height();
        // A stored pane size leaves the panes beside it a third of the
        // window at least: a tree stored as wide as a larger screen left the
        // list a sliver.
        const int treeWidth = std::min(storedTreeWidth, std::max(tlbTree->sizeHint().width(), width * 2 / 3));
        const int logHeight = std::min(storedLogHeight, height * 2 / 3);
        splPanels->setSizes({treeWidth, std::max(1, width - treeWidth)});
        splMain->setSizes({std::max(1, height - logHeight), logHeight});
        resize(width, height);
        move(frame.topLeft());

        const std::string state = options_.getString("win_state");
        startState_ = state == "minimized" ? "minimized" : state == "maximized" ? "maximized" : "normal";
        // Without a tray a minimised start stays on the task bar: nothing
        // could bring a window hidden to the tray back.
        startHidden_ = startState_ == "minimized" && options_.getBool("min_tray") && trayAvailable_();

        if (options_.getBool("check_updates"))
            tmrUpdate->start();

        const std::string last = options_.getString("last_opened");
        std::error_code ec;
        // The language loads at the first showing and fills the monitor
        // list in its words: filled now as well, a large project's list
        // would be made twice before its monitors reach the engine.
        monitorListAtShow_ = firstShow_;
        if (options_.getBool("load_data") && !last.empty() && std::filesystem::exists(last, ec) && project_ &&
            project_->open(true) == QplProject::Done) {
            tmrCheckMonitors->start();
            setCaption();
            trvNet->expandAll();
            treePresenter_->selectNode(0);
        }
    }
    minTrayAutoHide_ = options_.getBool("min_tray");
    const bool middle = options_.getBool("map_middle");
    if (mapPresenter_)
        mapPresenter_->setMiddleButtonLines(middle);
    setAutoStart(options_.getBool("auto_start"));
    pbxMap->connectorMode = middle;
    tmiConnectorAdd->setEnabled(!middle);
    pbxMap->setMapSize(options_.getInt("map_width"), options_.getInt("map_height"));
    pbxMap->update();
    tmiArrow->setChecked(true);
    const bool grid = options_.getBool("map_grid");
    const bool align = grid && options_.getBool("map_align");
    miMapGridShow->setChecked(grid);
    tmiGridShow->setChecked(grid);
    miMapGridAlign->setChecked(align);
    tmiGridAlign->setChecked(align);
    if (mapPresenter_) {
        mapPresenter_->setGridShown(grid);
        mapPresenter_->setSnapToGrid(align);
    }
    monitorLogPath();
}

void TFrmMainORV::saveOptions()
{
    storeMonitorColumnWidths();
    writeListWidths(lstAllMonitorLog, "lstAllMonitorLog");
    writeListWidths(lstThisMonitorLog, "lstThisMonitorLog");
    writeListWidths(lstActionLog, "lstActionLog");
    if (laidOut_) {
        options_.setInt("splPanels", splPanels->sizes().value(0));
        options_.setInt("splMain", splMain->sizes().value(1));
    }

    // A window manager that does not maximise (twm among them) leaves the
    // window at its own place and size while Qt still holds the maximised
    // state it asked for: only a window that fills its screen's work area
    // is maximised, or the place the user gave it would never be kept.
    const QScreen* shownOn = screen();
    const bool maximized = (windowState() & Qt::WindowMaximized) && !isMinimized() &&
                           (shownOn == nullptr || fillsArea(frameGeometry(), shownOn->availableGeometry()));
    if (options_.getString("win_state") != "minimized")
        options_.setString("win_state", maximized || isMinimized() ? "maximized" : "normal");
    if (!maximized && !(isMinimized() && (windowState() & Qt::WindowMaximized))) {
        // "left" and "top" are the frame's place, as move() takes them at the
        // next start; "width" and "height" the inside, as resize() takes
        // them. The inside's own place would move the window down and right
        // by its frame at every restart.
        const QRect inside = isMinimized() ? normalGeometry() : geometry();
        const QPoint frame = inside.topLeft() - (geometry().topLeft() - pos());
        options_.setInt("width", inside.width());
        options_.setInt("height", inside.height());
        options_.setInt("left", frame.x());
        options_.setInt("top", frame.y());
    }
    const bool grid = tmiGridShow->isChecked();
    options_.setBool("map_grid", grid);
    options_.setBool("map_align", grid && tmiGridAlign->isChecked());
    if (options_.saveOptions() != 0)
        reportFileNotice(options_.saveFailure());
}

void TFrmMainORV::setAutoStart(bool on)
{
    AutoStartEntry::set(on, options_.getString("current_dir") + OrvStrings::kProgramFile);
}
