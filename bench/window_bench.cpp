// Measures the main window offscreen:
//   open_ms   File Open of a project with 5,000 monitors (250 devices of 20
//             monitors in 25 groups), from the command until the tree view
//             shows the project;
//   tick_ms   one log tick that adds 1,000 new monitor-log records to the
//             all-monitors list holding 10,000 rows ("log_limit" 10,000, so
//             the oldest 1,000 rows go).
//   map_paint_ms  one composition of a 2000 x 1500 map showing 1,000 devices
//             and 1,000 lines in its group;
//   drag_ms   one drag step of 100 selected devices on that map, with the
//             composition that shows it;
//   map_paint_big_ms  one paint of the map's canvas in its scroller, 1600 x
//             1000 shown of a 10000 x 10000 map with 1,000 devices and
//             1,000 lines, scrolled into its middle;
//   map_hover_ms  one mouse move over that canvas that changes nothing (no
//             line under the pointer before or after), with the events it
//             leaves queued.
//   long_row_ms  the window's time per log row when 10,000 monitor-log and
//             10,000 action-log records whose results are 100 KB each come
//             in ticks of 100 and 100, the window shown: for the first 1,000
//             rows and for the last 1,000 (flat when a row costs what it
//             shows, not what its text holds);
//   service_window_cpu_pct  the window thread's CPU time over 20 s, in per
//             cent of a core, of `orv -service` offscreen with 2,000 monitors
//             checked every 5 s (each check ends red at once on a closed
//             loopback port), beside the same window shown
//             (shown_window_cpu_pct); `window_bench service` measures
//             this alone, for a profiler.
//   huge_results_rss_mb_…  the process's resident memory after 1,000,
//             2,000 and 3,000 action results of 2 MB in the shown window
//             (one a tick; the list keeps 1,000 rows);
// Each is run five times (the drag step, the big paint and the move 50
// times); the lines give the median and the slowest:
//   open_ms_median=… open_ms_max=… tick_ms_median=… tick_ms_max=…
//   map_paint_ms_median=… map_paint_ms_max=… drag_ms_median=… drag_ms_max=…
//   map_paint_big_ms_median=… map_paint_big_ms_max=… map_hover_ms_median=… map_hover_ms_max=…
// and the map's figures once more in the thread's CPU time (…_cpu_ms_…),
// which a machine busy with other work inflates far less than wall time.
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/MainWindowDialogs.h"
#include "forms/ProcessMemory.h"
#include "forms/TFrmMainORV.h"
#include "forms/UserPrompts.h"
#include "logs/LCActionLog.h"
#include "logs/LCActionRecord.h"
#include "logs/LCMonitorLog.h"
#include "logs/LCMonitorRecord.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"
#include "project/QplProject.h"
#include "views/LNMapPresenter.h"
#include "views/LNElementDialogs.h"
#include "views/LNTreePresenter.h"
#include "views/MapCanvas.h"
#include "views/NetTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <time.h>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Every question answered No, every chooser given the one path.
class BenchPrompts final : public UserPrompts
{
public:
    std::string path;
    void showMessage(QWidget*, Icon, const std::string&, const std::string& text) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    bool askYesNo(QWidget*, const std::string&, const std::string&) override { return false; }
    Answer askYesNoCancel(QWidget*, const std::string&, const std::string&) override { return Answer::No; }
    std::string chooseOpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override
    {
        return path;
    }
    std::string chooseSaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override
    {
        return path;
    }
    std::string chooseFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
};

class NoDialogs final : public LNElementDialogs, public MainWindowDialogs
{
public:
    std::unique_ptr<LNGroup> newGroup(LNTreeInterface*, LNGroup*) override { return nullptr; }
    Edit editGroup(LNTreeInterface*, LNGroup*) override { return NotAccepted; }
    std::unique_ptr<LNDevice> newDevice(LNTreeInterface*, LNGroup*, int) override { return nullptr; }
    Edit editDevice(LNTreeInterface*, LNDevice*) override { return NotAccepted; }
    NewMonitor newMonitor(LNDevice*) override { return {}; }
    MonitorEdit editMonitor(LNMonitor*, const std::function<void()>&) override { return {}; }
    std::optional<std::string> findText() override { return std::nullopt; }
    void showOptions() override {}
    void showAbout() override {}
    bool runScanWizard(LNTreeInterface*) override { return false; }
    bool addActions(const std::vector<LNMonitor*>&) override { return false; }
};

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Milliseconds of this thread's CPU time: on a machine busy with other work
// the wall time of a paint says more about the machine than the paint.
double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall and CPU milliseconds of each run.
struct Samples
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

class Stopwatch
{
public:
    Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(cpuMs()) {}
    void stopInto(Samples& s) const
    {
        s.wall.push_back(msSince(wall_));
        s.cpu.push_back(cpuMs() - cpu_);
    }

private:
    std::chrono::steady_clock::time_point wall_;
    double cpu_;
};

std::pair<double, double> medianAndMax(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// The map figures, on a facade of their own. False when the map was not what
// it should be.
bool measureMap(LCOptions& options, LCLanguage& language, Samples& paints, Samples& drags)
{
    LNTreeInterface facade(nullptr, &options, &language);
    LNMapPresenter map(&facade, nullptr);
    map.setMapSize(2000, 1500);
    map.reset();
    auto* group = new LNGroup(0, "site");
    const auto groupAt = facade.insertGroup(std::unique_ptr<LNGroup>(group), facade.findById(1));
    std::vector<LNDevice*> devices;
    for (int i = 0; i < 1000; ++i) {
        auto* device = new LNDevice(0, group, "device " + std::to_string(i), "10.1." + std::to_string(i / 250) + "." +
                                                                              std::to_string(i % 250 + 1));
        facade.insertDevice(std::unique_ptr<LNDevice>(device), groupAt);
        // 40 columns, 25 rows.
        device->setPosition(20 + (i % 40) * 49, 10 + (i / 40) * 58);
        devices.push_back(device);
    }
    for (int i = 0; i < 1000; ++i)
        map.connectors().append(std::make_unique<LNConnector>(devices[i], devices[(i + 1) % 1000]));
    map.showGroupOf(devices.front()->id());
    map.deselectAllBut(0);
    map.redraw(true);

    for (int run = 0; run < 5; ++run) {
        const Stopwatch watch;
        const QImage shown = map.composeMap();
        watch.stopInto(paints);
        if (shown.size() != QSize(2000, 1500))
            return false;
    }

    // A band around the first ten columns of the first ten rows, then a press
    // on one of them: the drag moves all of the band's selection.
    map.press(2, 2, false);
    map.drag(490, 567);
    map.rubberBand(490, 567);
    map.endMouse(false);
    const auto selected = std::count_if(devices.begin(), devices.end(), [](const LNDevice* d) { return d->selected(); });
    if (selected != 100) {
        std::fprintf(stderr, "band selected %ld\n", static_cast<long>(selected));
        return false;
    }
    int x = 30;
    map.press(x, 20, false);
    for (int step = 0; step < 50; ++step) {
        x += step % 2 == 0 ? 1 : -1;
        const Stopwatch watch;
        map.drag(x, 20);
        map.composeMap();
        watch.stopInto(drags);
    }
    map.endMouse(false);
    // Back where they were after an even number of steps.
    return devices[0]->xpos() == 20 && devices[9 * 40 + 9]->xpos() == 20 + 9 * 49;
}

// Counts the canvas's paints and the area they covered.
class PaintCounter final : public QObject
{
public:
    int paints = 0;
    QRect area;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            area |= static_cast<QPaintEvent*>(event)->rect();
        }
        return false;
    }
};

// The big map's figures: a canvas in a scroller, as the window holds it.
bool measureBigMap(LCOptions& options, LCLanguage& language, Samples& paints, Samples& hovers)
{
    constexpr int kSide = 10000;
    LNTreeInterface facade(nullptr, &options, &language);
    QScrollArea scroller;
    auto* canvas = new MapCanvas;
    LNMapPresenter map(&facade, canvas);
    canvas->setPresenter(&map);
    canvas->resize(kSide, kSide);
    scroller.setWidget(canvas);
    scroller.setFrameShape(QFrame::NoFrame);
    scroller.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller.resize(1600, 1000);
    map.reset();
    auto* group = new LNGroup(0, "site");
    const auto groupAt = facade.insertGroup(std::unique_ptr<LNGroup>(group), facade.findById(1));
    std::mt19937 random(38);
    std::uniform_int_distribution<int> coordinate(20, kSide - 100);
    std::vector<LNDevice*> devices;
    for (int i = 0; i < 1000; ++i) {
        auto* device = new LNDevice(0, group, "device " + std::to_string(i), "10.1." + std::to_string(i / 250) + "." +
                                                                              std::to_string(i % 250 + 1));
        facade.insertDevice(std::unique_ptr<LNDevice>(device), groupAt);
        device->setPosition(coordinate(random), coordinate(random));
        devices.push_back(device);
    }
    for (int i = 0; i < 1000; ++i)
        map.connectors().append(std::make_unique<LNConnector>(devices[i], devices[(i + 1) % 1000]));
    map.showGroupOf(devices.front()->id());
    map.deselectAllBut(0);
    scroller.show();
    scroller.horizontalScrollBar()->setValue(4200);
    scroller.verticalScrollBar()->setValue(4500);
    QApplication::processEvents();

    PaintCounter counter;
    canvas->installEventFilter(&counter);
    for (int run = 0; run < 50; ++run) {
        counter.area = QRect();
        const Stopwatch watch;
        canvas->repaint();
        watch.stopInto(paints);
        if (counter.area != QRect(4200, 4500, 1600, 1000)) {
            std::fprintf(stderr, "big map painted %d,%d %dx%d\n", counter.area.x(), counter.area.y(),
                         counter.area.width(), counter.area.height());
            return false;
        }
    }

    // Two points of the shown part with no line near either: the moves
    // change nothing.
    std::vector<QPoint> empty;
    for (int y = 4520; y < 5480 && empty.size() < 2; y += 37)
        for (int x = 4220; x < 5780 && empty.size() < 2; x += 41) {
            bool near = false;
            for (LNConnector* c : map.connectors()) {
                const auto a = c->firstPoint();
                const auto b = c->secondPoint();
                near = near || LNMapPresenter::nearSegment(x, y, a.x, a.y, b.x, b.y);
            }
            if (!near && map.elementAt(x, y) == 0 && (empty.empty() || (empty[0] - QPoint(x, y)).manhattanLength() > 200))
                empty.emplace_back(x, y);
        }
    if (empty.size() < 2) {
        std::fprintf(stderr, "no empty spot on the big map\n");
        return false;
    }
    const QPointingDevice mouse("bench mouse", 1, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                                QInputDevice::Capability::Position, 1, 3);
    counter.paints = 0;
    for (int run = 0; run < 50; ++run) {
        const QPointF at = empty[static_cast<size_t>(run % 2)];
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                         &mouse);
        const Stopwatch watch;
        QApplication::sendEvent(canvas, &move);
        QApplication::processEvents();
        watch.stopInto(hovers);
    }
    if (counter.paints != 0) {
        std::fprintf(stderr, "moves over nothing painted %d times\n", counter.paints);
        return false;
    }
    canvas->removeEventFilter(&counter);
    return true;
}

} // namespace

// The window's services on the given options, language and logs.
TFrmMainORV::Services servicesOf(LCOptions& options, LCLanguage& language, LCMonitorLog& monitorLog,
                                 LCActionLog& actionLog, BenchPrompts& prompts, NoDialogs& dialogs)
{
    TFrmMainORV::Services services;
    services.options = &options;
    services.language = &language;
    services.monitorLog = &monitorLog;
    services.actionLog = &actionLog;
    services.prompts = &prompts;
    services.elementDialogs = &dialogs;
    services.dialogs = &dialogs;
    return services;
}

// A file-line action's record with the given result.
LCActionRecord fileLineRecord(const std::string& result)
{
    LCActionRecord a;
    a.setField("TIME_STAMP", "2026-01-01 12:00:00");
    a.setField("ACTION_NAME", "file line");
    a.setField("MONITOR_NAME", "file line");
    a.setField("RESULT", result);
    a.setField("IS_ERROR", "false");
    a.setIntField("ACTION_TYPE", 2);
    return a;
}

// Milliseconds per row of the first and the last 1,000 of 10,000 monitor-log
// and 10,000 action-log rows with results of 100 KB, in the shown window.
std::pair<double, double> measureLongRows(TFrmMainORV& window, LCOptions& options, LCMonitorLog& monitorLog,
                                          LCActionLog& actionLog)
{
    options.setInt("log_limit", 1000);  // the rows kept; all are added
    window.monitorLogPath();
    monitorLog.saveAndClear();
    window.tmrLoggingTimer();
    const std::string result(100 * 1024, 'r');
    double first = 0;
    double last = 0;
    constexpr int kRows = 10000;
    constexpr int kTick = 100;
    for (int done = 0; done < kRows; done += kTick) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTick; ++i) {
            LCMonitorRecord r;
            r.setField("TIME_STAMP", "2026-01-01 12:00:00");
            r.setField("MONITOR_NAME", "file line");
            r.setField("DEVICE_NAME", "device");
            r.setField("IP_ADDRESS", "10.0.0.1");
            r.setField("RESULT", result);
            r.setIntField("ID", 100);
            r.setIntField("PORT", 0);
            r.setIntField("MONITOR_COLOR", 2);
            monitorLog.add(r);
            actionLog.add(fileLineRecord(result));
        }
        window.tmrLoggingTimer();
        // Each log's page in turn: both lists are laid out and painted.
        window.findChild<QAction*>(done % 200 == 0 ? "miViewActionLog" : "miViewAllMonitorLog")->trigger();
        QApplication::processEvents();
        const double ms = msSince(start);
        if (done < 1000)
            first += ms;
        else if (done >= kRows - 1000)
            last += ms;
    }
    // Two rows (one of each log) per record pair.
    return {first / 2000, last / 2000};
}

// The process's resident memory in MB after 1,000, 2,000 and 3,000 action
// results of 2 MB, one a log tick, in the shown window keeping its 1,000
// log rows: flat once the list is full when a row holds a bounded text.
std::vector<double> measureHugeResults(TFrmMainORV& window, LCOptions& options, LCActionLog& actionLog)
{
    options.setInt("log_limit", 1000);
    window.monitorLogPath();
    window.findChild<QAction*>("miViewActionLog")->trigger();
    const std::string result(2 * 1024 * 1024, 'm');
    std::vector<double> rss;
    for (int done = 1; done <= 3000; ++done) {
        actionLog.add(fileLineRecord(result));
        window.tmrLoggingTimer();
        QApplication::processEvents();
        if (done % 1000 == 0)
            rss.push_back(static_cast<double>(workingSetSize()) / (1024.0 * 1024.0));
    }
    return rss;
}

// A loopback port nobody listens on.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// 2,000 monitors of a closed loopback port, checked every 5 s, in a new
// project of the window.
void addCheckedMonitors(TFrmMainORV& window)
{
    window.findChild<QAction*>("miFileNew")->trigger();
    QApplication::processEvents();
    LNTreeInterface* facade = window.treeInterface();
    const int port = closedPort();
    auto* group = new LNGroup(0, "site");
    const auto groupAt = facade->insertGroup(std::unique_ptr<LNGroup>(group), facade->findById(1));
    for (int d = 0; d < 100; ++d) {
        auto* device = new LNDevice(0, group, "device " + std::to_string(d), "127.0.0.1");
        const auto deviceAt = facade->insertDevice(std::unique_ptr<LNDevice>(device), groupAt);
        for (int m = 0; m < 20; ++m) {
            auto* monitor = new LNMonitor(0, device, "tcp " + std::to_string(m), MonitorTcp, 5);
            monitor->setParam("serverPort", std::to_string(port));
            facade->insertMonitor(std::unique_ptr<LNMonitor>(monitor), deviceAt, false);
        }
    }
    facade->startPendingMonitors(true);
}

// Per cent of a core the window thread takes over 20 s, after 6 s for
// every monitor's first check.
double windowCpuPct()
{
    QEventLoop loop;
    QTimer::singleShot(6000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (cpuMs() - cpu) / msSince(start);
}

// The window thread's share of a core under the service offscreen, the
// window never shown; the checks go on after.
double measureServiceWindow(TFrmMainORV& window, LCOptions& options)
{
    options.setBool("is_service", true);
    options.setInt("log_limit", 1000);
    window.monitorLogPath();
    window.resize(1200, 800);
    window.showAtStart();
    addCheckedMonitors(window);
    return windowCpuPct();
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orv-window-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "languages");
    // The autostart entry the options apply lives under here, not the user's.
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                               folder / "languages/english.ini");
    {
        std::FILE* config = std::fopen((folder / "config.ini").c_str(), "w");
        std::fputs("[general]\nload_data=0\ncheck_updates=0\nauto_start=0\n[logging]\nlimit=10000\n", config);
        std::fclose(config);
    }
    const std::string programFolder = folder.string() + "/";
    LCOptions options(folder.string());
    LCLanguage language(options);
    LCMonitorLog monitorLog(&options);
    LCActionLog actionLog(&options);
    BenchPrompts prompts;
    NoDialogs dialogs;
    TFrmMainORV window(servicesOf(options, language, monitorLog, actionLog, prompts, dialogs));
    // "service": the service's window thread alone, for a profiler.
    if (argc > 1 && std::string(argv[1]) == "service") {
        const double serviceCpu = measureServiceWindow(window, options);
        std::printf("service_window_cpu_pct=%.2f\n", serviceCpu);
        std::filesystem::remove_all(folder);
        return 0;
    }
    options.setInt("log_limit", 10000);
    window.monitorLogPath();

    LNTreeInterface* facade = window.treeInterface();
    for (int g = 0; g < 25; ++g) {
        auto* group = new LNGroup(0, "group " + std::to_string(g));
        const auto groupAt = facade->insertGroup(std::unique_ptr<LNGroup>(group), facade->findById(1));
        for (int d = 0; d < 10; ++d) {
            auto* device = new LNDevice(0, group, "device " + std::to_string(d), "10.0." + std::to_string(g) + "." +
                                                                                   std::to_string(d + 1));
            const auto deviceAt = facade->insertDevice(std::unique_ptr<LNDevice>(device), groupAt);
            for (int m = 0; m < 20; ++m) {
                auto* monitor = new LNMonitor(0, device, "tcp " + std::to_string(m), MonitorTcp, 60);
                monitor->setParam("serverPort", std::to_string(1000 + m));
                facade->insertMonitor(std::unique_ptr<LNMonitor>(monitor), deviceAt, false);
            }
        }
    }
    prompts.path = programFolder + "big.xml";
    window.project()->saveAs();
    QAction* fileNew = window.findChild<QAction*>("miFileNew");
    QAction* fileOpen = window.findChild<QAction*>("miFileOpen");

    std::vector<double> opens;
    for (int run = 0; run < 5; ++run) {
        fileNew->trigger();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        fileOpen->trigger();
        QApplication::processEvents();
        opens.push_back(msSince(start));
        if (facade->monitorCount() != 5000 || window.treePresenter()->treeModel()->nodeCount() != 4 + 25 + 250) {
            std::fprintf(stderr, "open failed: %d monitors, %d nodes\n", facade->monitorCount(),
                         window.treePresenter()->treeModel()->nodeCount());
            return 1;
        }
    }

    const auto record = [](int i) {
        LCMonitorRecord r;
        r.setField("TIME_STAMP", "2026-01-01 12:00:00");
        r.setField("MONITOR_NAME", "tcp " + std::to_string(i % 20));
        r.setField("DEVICE_NAME", "device");
        r.setField("IP_ADDRESS", "10.0.0.1");
        r.setField("RESULT", "Connected in 1 ms");
        r.setIntField("ID", 100 + i % 5000);
        r.setIntField("PORT", 1000);
        r.setIntField("MONITOR_COLOR", 1 + i % 3);
        return r;
    };
    auto* rows = window.findChild<QTreeWidget*>("lstAllMonitorLog");
    int next = 0;
    for (int i = 0; i < 10000; ++i)
        monitorLog.add(record(next++));
    window.tmrLoggingTimer();
    std::vector<double> ticks;
    for (int run = 0; run < 5; ++run) {
        for (int i = 0; i < 1000; ++i)
            monitorLog.add(record(next++));
        const auto start = std::chrono::steady_clock::now();
        window.tmrLoggingTimer();
        QApplication::processEvents();
        ticks.push_back(msSince(start));
        if (rows->topLevelItemCount() != 10000) {
            std::fprintf(stderr, "tick failed: %d rows\n", rows->topLevelItemCount());
            return 1;
        }
    }
    Samples paints;
    Samples drags;
    if (!measureMap(options, language, paints, drags)) {
        std::fprintf(stderr, "map failed\n");
        return 1;
    }
    Samples bigPaints;
    Samples hovers;
    if (!measureBigMap(options, language, bigPaints, hovers)) {
        std::fprintf(stderr, "big map failed\n");
        return 1;
    }
    const auto [openMedian, openMax] = medianAndMax(opens);
    const auto [tickMedian, tickMax] = medianAndMax(ticks);
    std::printf("open_ms_median=%.1f open_ms_max=%.1f tick_ms_median=%.1f tick_ms_max=%.1f\n", openMedian, openMax,
                tickMedian, tickMax);
    // The map's figures in wall time, then in this thread's CPU time.
    for (bool cpu : {false, true}) {
        const auto pick = [cpu](const Samples& s) { return medianAndMax(cpu ? s.cpu : s.wall); };
        const char* unit = cpu ? "cpu_ms" : "ms";
        const auto [paintMedian, paintMax] = pick(paints);
        const auto [dragMedian, dragMax] = pick(drags);
        const auto [bigMedian, bigMax] = pick(bigPaints);
        const auto [hoverMedian, hoverMax] = pick(hovers);
        std::printf("map_paint_%s_median=%.1f map_paint_%s_max=%.1f drag_%s_median=%.1f drag_%s_max=%.1f\n", unit,
                    paintMedian, unit, paintMax, unit, dragMedian, unit, dragMax);
        std::printf("map_paint_big_%s_median=%.2f map_paint_big_%s_max=%.2f map_hover_%s_median=%.3f "
                    "map_hover_%s_max=%.3f\n",
                    unit, bigMedian, unit, bigMax, unit, hoverMedian, unit, hoverMax);
    }
    // The window was never shown: under the service offscreen it stays so,
    // then it is shown as a user asks for it.
    const double serviceCpu = measureServiceWindow(window, options);
    window.showRequest();
    const double shownCpu = windowCpuPct();
    std::printf("service_window_cpu_pct=%.2f shown_window_cpu_pct=%.2f\n", serviceCpu, shownCpu);
    window.findChild<QAction*>("miFileNew")->trigger();
    QApplication::processEvents();
    const auto [longFirst, longLast] = measureLongRows(window, options, monitorLog, actionLog);
    std::printf("long_row_ms_first=%.3f long_row_ms_last=%.3f\n", longFirst, longLast);
    const std::vector<double> rss = measureHugeResults(window, options, actionLog);
    std::printf("huge_results_rss_mb_1000=%.0f huge_results_rss_mb_2000=%.0f huge_results_rss_mb_3000=%.0f\n", rss[0],
                rss[1], rss[2]);
    std::fflush(stdout);
    std::filesystem::remove_all(folder);
    return 0;
}
