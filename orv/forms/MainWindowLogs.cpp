// The main window's log panel: the pages of the monitor log, the selected
// monitor's records and the action log, filled with the records added since
// the last tick and trimmed to option "log_limit"; copies, clears and
// exports; and the monitor log's file name.
//
// The monitor log is added to on the GUI thread only and is read here
// without holding it; the action log is added to by action threads, so
// everything here that reads or changes it holds its lock.
#include "forms/TFrmMainORV.h"

#include "views/OrvStrings.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/ActionPropRules.h"
#include "forms/LogListFeed.h"
#include "forms/MainWindowParts.h"
#include "forms/UserPrompts.h"
#include "logs/LCActionLog.h"
#include "logs/LCMonitorLog.h"
#include "model/LNMonitor.h"
#include "platform/SystemErrorText.h"
#include "views/QtText.h"
#include "project/QplProject.h"
#include "views/EngineMessageSink.h"
#include "views/OrvIcons.h"

#include <QStandardPaths>
#include <QAbstractItemModel>
#include <QStringList>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHeaderView>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>
#include <cerrno>
#include <unistd.h>


namespace {

using mainwindow::PageActions;
using mainwindow::PageActivity;
using mainwindow::PageAllMonitors;
using mainwindow::PageThisMonitor;

const QColor kRedRow(255, 208, 208);
const QColor kBlackRow(208, 208, 208);

// A monitor record's image: 0 green, 1 red, 2 black, -1 none.
int imageOf(const LCMonitorRecord& record)
{
    const int color = record.intValue("MONITOR_COLOR");
    return color >= ColorGreen && color <= ColorBlack ? color - 1 : -1;
}

LogRow monitorRow(const LCMonitorRecord& record, QStringList texts, const std::vector<QIcon>& images)
{
    LogRow row;
    row.texts = std::move(texts);
    row.image = imageOf(record);
    if (row.image >= 0 && static_cast<std::size_t>(row.image) < images.size())
        row.icon = images[static_cast<std::size_t>(row.image)];
    static const QColor backgrounds[] = {Qt::white, kRedRow, kBlackRow};
    if (row.image >= 0)
        row.background = backgrounds[row.image];
    return row;
}

// A result as its cell shows it; a bounded whole of a long one stays with
// the cell for a copy.
void setResult(LogRow& row, int column, const std::string& result)
{
    row.wholeColumn = column;
    row.whole = wholeWhenCutLine(result);
}

LogRow allMonitorsRow(const LCMonitorRecord& r, const std::vector<QIcon>& images)
{
    // Of a long name or result only its start is converted: the row shows
    // so much at most, and the whole log is made again at each refresh.
    const QString event = qtShownLine(r.value("MONITOR_NAME")) + " @ " + qtShownLine(r.value("DEVICE_NAME")) + " [" +
                          qtShownLine(r.value("IP_ADDRESS")) + ":" + QString::number(r.intValue("PORT")) + "]";
    LogRow row = monitorRow(r, {qt(r.value("TIME_STAMP")), event.left(254), qtShownLine(r.value("RESULT"))}, images);
    setResult(row, 2, r.value("RESULT"));
    return row;
}

LogRow thisMonitorRow(const LCMonitorRecord& r, const std::vector<QIcon>& images)
{
    LogRow row = monitorRow(r, {qt(r.value("TIME_STAMP")), qtShownLine(r.value("RESULT"))}, images);
    setResult(row, 1, r.value("RESULT"));
    return row;
}

LogRow actionRow(const LCActionRecord& r)
{
    const QString result = qtShownOnOneLine(r.value("RESULT"));
    LogRow row;
    row.texts = QStringList{qt(r.value("TIME_STAMP")),
                            qtShownLine(r.value("ACTION_NAME")) + " @ " + qtShownLine(r.value("MONITOR_NAME")), result,
                            qt(r.value("IS_ERROR"))};
    row.wholeColumn = 2;
    row.whole = wholeWhenCut(r.value("RESULT"));
    row.image = r.intValue("ACTION_TYPE");
    if (const char* picture = ActionPropRules::kindPicture(row.image))
        row.icon = OrvIcons::icon(picture, 16);
    if (r.value("IS_ERROR") == "true")
        row.background = kRedRow;
    return row;
}

// A cell's text as the user copies it: whole, however much of it the cell
// shows; an action's result on one line, as its row shows it.
QString copiedText(const QTreeWidgetItem* item, int column, bool oneLine)
{
    const QByteArray whole = item->data(column, WholeTextRole).toByteArray();
    if (whole.isEmpty())
        return item->text(column);
    if (oneLine)
        return qt(linesAsBlanks(whole.toStdString()));
    return QString::fromUtf8(whole);
}

// Why a file could not be written: what the system says of the file or its
// folder.
std::string writeFailure(const std::string& file)
{
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return platform::errnoText(errno);
    if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
        return platform::errnoText(errno);
    return platform::errnoText(EIO);
}

} // namespace

void TFrmMainORV::addMonitorLogRow(const LCMonitorRecord& record)
{
    allMonitorFeed_->add({allMonitorsRow(record, imlMonitorLog16_)}, options_.getInt("log_limit"));
}

void TFrmMainORV::addThisMonitorLogRow(const LCMonitorRecord& record)
{
    thisMonitorFeed_->add({thisMonitorRow(record, imlMonitorLog16_)}, options_.getInt("log_limit"));
}

void TFrmMainORV::addActionLogRow(const LCActionRecord& record)
{
    actionFeed_->add({actionRow(record)}, options_.getInt("log_limit"));
}

void TFrmMainORV::refreshMonitorLogView()
{
    std::vector<LogRow> rows;
    bool empty = false;
    monitorLog_.visit([&](const std::deque<LCMonitorRecord>& records) {
        const std::size_t n = records.size();
        const std::size_t k = std::min(monitorLog_.newRecordCount(), n);
        empty = n == 0;
        for (std::size_t i = n - k; i < n; ++i)
            rows.push_back(allMonitorsRow(records[i], imlMonitorLog16_));
    });
    if (empty)
        allMonitorFeed_->clear();
    else
        allMonitorFeed_->add(std::move(rows), options_.getInt("log_limit"));
}

void TFrmMainORV::refreshActionLogView()
{
    auto guard = actionLog_.lock();
    if (actionLog_.size() == 0) {
        actionFeed_->clear();
        actionLog_.resetNewRecordCount();
        return;
    }
    const std::vector<LCActionRecord> records = actionLog_.takeNewRecords();
    guard.unlock();
    std::vector<LogRow> rows;
    rows.reserve(records.size());
    for (const LCActionRecord& r : records)
        rows.push_back(actionRow(r));
    actionFeed_->add(std::move(rows), options_.getInt("log_limit"));
}

void TFrmMainORV::refreshThisMonitorLogView(int monitorId)
{
    std::vector<LogRow> rows;
    bool empty = false;
    const bool listHasRows = thisMonitorFeed_->list()->topLevelItemCount() > 0 || thisMonitorFeed_->waitingRows() > 0;
    monitorLog_.visit([&](const std::deque<LCMonitorRecord>& records) {
        const std::size_t n = records.size();
        empty = n == 0;
        if (empty || monitorId == 0)
            return;
        // An empty list looks at every record: the page has just been
        // opened, or the monitor chosen.
        const std::size_t k = listHasRows ? std::min(monitorLog_.newRecordCount(), n) : n;
        for (std::size_t i = n - k; i < n; ++i)
            if (records[i].intValue("ID") == monitorId)
                rows.push_back(thisMonitorRow(records[i], imlMonitorLog16_));
    });
    if (empty)
        thisMonitorFeed_->clear();
    else
        thisMonitorFeed_->add(std::move(rows), options_.getInt("log_limit"));
}

void TFrmMainORV::clearThisMonitorLogView()
{
    thisMonitorFeed_->clear();
}

void TFrmMainORV::setUnseen(bool unseen)
{
    // Nobody sees the window: a few deliveries a second are as good as one
    // per check, which woke the window's thread hundreds of times a second.
    constexpr std::chrono::milliseconds kUnseenPace(250);
    unseen_ = unseen;
    if (engineSink_)
        engineSink_->setPace(unseen ? kUnseenPace : std::chrono::milliseconds(0));
    for (LogListFeed* feed : {allMonitorFeed_.get(), thisMonitorFeed_.get(), actionFeed_.get()})
        if (feed)
            feed->setWaiting(unseen);
}

void TFrmMainORV::tmrLoggingTimer()
{
    refreshMonitorPanel();
    refreshActionLogView();
    refreshMonitorLogView();
    // Nobody sees the eye blink on a window unseen.
    if (!unseen_)
        logTimerEye();
    logTimerActivity();
    if (pgcLogging->currentIndex() == PageThisMonitor) {
        if (LNMonitor* monitor = singleSelectedMonitor())
            refreshThisMonitorLogView(monitor->id());
        else
            clearThisMonitorLogView();
    }
    monitorLog_.resetNewRecordCount();
}

void TFrmMainORV::showLogPage(int page)
{
    const std::pair<QAction*, QAction*> items[] = {{miViewAllMonitorLog, tiAllMonitorLog},
                                                   {miViewThisMonitorLog, tiThisMonitorLog},
                                                   {miViewActivityLog, tiActivityLog},
                                                   {miViewActionLog, tiActionLog}};
    items[page].first->setChecked(true);
    items[page].second->setChecked(true);
    pmiClearLog->setVisible(page != PageThisMonitor);
    const bool shown = pgcLogging->currentIndex() == page;
    pgcLogging->setCurrentIndex(page);
    if (page == PageThisMonitor && !shown)
        clearThisMonitorLogView();
    if ((page == PageThisMonitor || page == PageActivity) && !shown)
        tmrLoggingTimer();
}

void TFrmMainORV::tiAllMonitorLogClick(QAction* item)
{
    if (!item->isChecked())
        item->setChecked(true);
    const int shown = pgcLogging->currentIndex();
    if (tiAllMonitorLog->isChecked())
        showLogPage(PageAllMonitors);
    else if (tiThisMonitorLog->isChecked() && shown != PageThisMonitor)
        showLogPage(PageThisMonitor);
    else if (tiActivityLog->isChecked() && shown != PageActivity)
        showLogPage(PageActivity);
    else if (tiActionLog->isChecked())
        showLogPage(PageActions);
}

QTreeWidget* TFrmMainORV::shownLogList() const
{
    switch (pgcLogging->currentIndex()) {
    case PageAllMonitors: return lstAllMonitorLog;
    case PageThisMonitor: return lstThisMonitorLog;
    case PageActions: return lstActionLog;
    default: return nullptr;
    }
}

void TFrmMainORV::pmiCopyFromLogClick()
{
    QTreeWidget* list = shownLogList();
    if (!list || list->selectedItems().isEmpty())
        return;
    // What the user sees of each row: its shown columns in their order on
    // screen; a column the list keeps hidden (the action log's error flag)
    // is no part of it.
    const QHeaderView* header = list->header();
    std::vector<int> columns;
    for (int shown = 0; shown < header->count(); ++shown)
        if (const int column = header->logicalIndex(shown); !header->isSectionHidden(column))
            columns.push_back(column);
    QString copied;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        if (!item->isSelected())
            continue;
        if (!copied.isEmpty())
            copied += '\n';
        for (std::size_t at = 0; at < columns.size(); ++at)
            copied += (at == 0 ? QString() : QString(' ')) + copiedText(item, columns[at], list == lstActionLog);
    }
    QApplication::clipboard()->setText(copied);
}

void TFrmMainORV::pmiCopyFromListClick()
{
    const std::vector<int> rows = selectedRows();
    QAbstractItemModel* model = lstMonitors->model();
    if (rows.empty() || !model)
        return;
    const QHeaderView* header = lstMonitors->header();
    QStringList lines;
    for (const int row : rows) {
        QStringList cells;
        for (int shown = 0; shown < header->count(); ++shown) {
            const int column = header->logicalIndex(shown);
            // The picture column has no caption and no text.
            if (header->isSectionHidden(column) || model->headerData(column, Qt::Horizontal).toString().isEmpty())
                continue;
            cells << model->index(row, column).data().toString();
        }
        lines << cells.join('\t');
    }
    QApplication::clipboard()->setText(lines.join('\n'));
}

void TFrmMainORV::pmiClearLogClick()
{
    const int page = pgcLogging->currentIndex();
    if (page == PageAllMonitors) {
        monitorLog_.saveAndClear();
        refreshMonitorLogView();
    } else if (page == PageActions) {
        actionLog_.saveAndClear();
        refreshActionLogView();
    }
}

void TFrmMainORV::exportLog(int style)
{
    const int page = pgcLogging->currentIndex();
    if (page == PageActivity)
        return;
    const LNMonitor* monitor = nullptr;
    if (page == PageThisMonitor) {
        monitor = singleSelectedMonitor();
        if (!monitor || (style != LCMonitorLog::Text && lstThisMonitorLog->topLevelItemCount() == 0))
            return;
    }
    static const char* const filters[] = {"Text files (*.log *.txt)", "WEB files (*.htm *.html)",
                                          "XML files (*.xml)"};
    static const char* const names[] = {"log.txt", "log.html", "log.xml"};
    // The user's documents, not the program folder the process runs in.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QFileInfo(documents).isDir())
        documents = QDir::homePath();
    const std::string file = prompts().chooseSaveFile(this, std::string(),
                                                      QDir(documents).filePath(names[style]).toStdString(),
                                                      filters[style]);
    if (file.empty())
        return;
    bool written = false;
    if (page == PageAllMonitors)
        written = monitorLog_.exportAll(style, file);
    else if (page == PageThisMonitor)
        written = monitorLog_.exportMonitor(style, file, monitor->id());
    else
        written = actionLog_.exportAll(style, file);
    if (written)
        return;
    QString message = qt(text("MainLogNotExported"));
    if (!message.contains("%s"))
        message = "The log could not be written to %s: %s";
    message.replace(message.indexOf("%s"), 2, qtShown(file));
    if (const int at = message.indexOf("%s"); at >= 0)
        message.replace(at, 2, qt(writeFailure(file)));
    prompts().showMessage(this, UserPrompts::Icon::Critical, OrvStrings::kProductName, message.toStdString());
}

void TFrmMainORV::fitLastColumn(QTreeWidget* list)
{
    // The action list's last column is its hidden error flag.
    const int column = list->columnCount() - (list == lstActionLog ? 2 : 1);
    int others = 0;
    for (int i = 0; i < column; ++i)
        others += list->header()->sectionSize(i);
    const int width = list->viewport()->width() - others - 25;
    if (width > 0 && width > list->header()->sectionSize(column))
        list->header()->resizeSection(column, width);
}

bool TFrmMainORV::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        for (QTreeWidget* list : {lstAllMonitorLog, lstThisMonitorLog, lstActionLog})
            if (watched == list)
                fitLastColumn(list);
    } else if (event->type() == QEvent::MouseButtonRelease && lstMonitors && watched == lstMonitors->viewport()) {
        // After the click has changed the selection: a click on no row
        // leaves the log views without a monitor at once.
        if (selectedRows().empty() && !projectLoading_)
            tmrLoggingTimer();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmMainORV::monitorLogPath()
{
    const std::string type = options_.getString("log_type");
    std::string file;
    if (type == "single") {
        file = options_.getString("log_file");
    } else if (type != "no") {
        const std::string name = project_ ? project_->displayName() : std::string("blank");
        if (name != "blank") {
            const std::string extension = options_.getInt("log_style") == 1 ? ".html" : ".log";
            // Only the file's own name changes: a ".xml" in a folder's name
            // must not send the log into another folder.
            const auto slash = name.rfind('/');
            const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
            file = name;
            if (const auto at = file.find(".xml", start); at != std::string::npos)
                file.replace(at, 4, extension);
            else
                file += extension;
        }
    }
    monitorLog_.setFileName(file);
    monitorLog_.setLimit(static_cast<std::size_t>(std::max(0, options_.getInt("log_limit"))));
    actionLog_.setLimit(50);
}
