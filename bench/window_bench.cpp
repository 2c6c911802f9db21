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
//             composition that shows it.
// Each is run five times (the drag step 50 times); the line gives the median
// and the slowest:
//   open_ms_median=… open_ms_max=… tick_ms_median=… tick_ms_max=…
//   map_paint_ms_median=… map_paint_ms_max=… drag_ms_median=… drag_ms_max=…
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/MainWindowDialogs.h"
#include "forms/TFrmMainORV.h"
#include "forms/UserPrompts.h"
#include "logs/LCActionLog.h"
#include "logs/LCMonitorLog.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "project/LNConnector.h"
#include "project/QplProject.h"
#include "views/LNMapPresenter.h"
#include "views/LNElementDialogs.h"
#include "views/LNTreePresenter.h"
#include "views/NetTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    LNGroup* newGroup(LNTreeInterface*, LNGroup*) override { return nullptr; }
    Edit editGroup(LNTreeInterface*, LNGroup*) override { return NotAccepted; }
    LNDevice* newDevice(LNTreeInterface*, LNGroup*, int) override { return nullptr; }
    Edit editDevice(LNTreeInterface*, LNDevice*) override { return NotAccepted; }
    NewMonitor newMonitor(LNDevice*) override { return {}; }
    MonitorEdit editMonitor(LNMonitor*) override { return {}; }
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

std::pair<double, double> medianAndMax(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

// The map figures, on a facade of their own. False when the map was not what
// it should be.
bool measureMap(LCOptions& options, LCLanguage& language, std::vector<double>& paints, std::vector<double>& drags)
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
        const auto start = std::chrono::steady_clock::now();
        map.drawBackground();
        const QImage shown = map.composeMap();
        paints.push_back(msSince(start));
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
        const auto start = std::chrono::steady_clock::now();
        map.drag(x, 20);
        map.drawBackground();
        map.composeMap();
        drags.push_back(msSince(start));
    }
    map.endMouse(false);
    // Back where they were after an even number of steps.
    return devices[0]->xpos() == 20 && devices[9 * 40 + 9]->xpos() == 20 + 9 * 49;
}

} // namespace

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
    TFrmMainORV::Services services;
    services.options = &options;
    services.language = &language;
    services.monitorLog = &monitorLog;
    services.actionLog = &actionLog;
    services.prompts = &prompts;
    services.elementDialogs = &dialogs;
    services.dialogs = &dialogs;
    TFrmMainORV window(services);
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
    std::vector<double> paints;
    std::vector<double> drags;
    if (!measureMap(options, language, paints, drags)) {
        std::fprintf(stderr, "map failed\n");
        return 1;
    }
    const auto [paintMedian, paintMax] = medianAndMax(paints);
    const auto [dragMedian, dragMax] = medianAndMax(drags);
    const auto [openMedian, openMax] = medianAndMax(opens);
    const auto [tickMedian, tickMax] = medianAndMax(ticks);
    std::printf("open_ms_median=%.1f open_ms_max=%.1f tick_ms_median=%.1f tick_ms_max=%.1f\n", openMedian, openMax,
                tickMedian, tickMax);
    std::printf("map_paint_ms_median=%.1f map_paint_ms_max=%.1f drag_ms_median=%.1f drag_ms_max=%.1f\n", paintMedian,
                paintMax, dragMedian, dragMax);
    std::filesystem::remove_all(folder);
    return 0;
}
