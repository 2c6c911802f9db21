// A main window for command and log tests: its own program folder with the
// English language file and a config that loads no project, its own options,
// language and logs, scripted prompts and dialogs, and helpers to build a
// small project and to select tree nodes and list rows. GUI thread.
#pragma once

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/TFrmMainORV.h"
#include "logs/LCActionLog.h"
#include "logs/LCMonitorLog.h"
#include "TempDir.h"
#include "qt/ScriptedDialogs.h"
#include "qt/ScriptedPrompts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LNDevice;
class LNGroup;
class LNMonitor;
class QAction;

class MainWindowFixture
{
public:
    // `general` goes first under [general] of "config.ini"; `more` after.
    explicit MainWindowFixture(const std::string& general = "", const std::string& more = "");
    ~MainWindowFixture();

    TFrmMainORV& make();
    // The window as `orv -service` starts it (showAtStart with option
    // "is_service"): offscreen, it stays unshown until asked to show.
    TFrmMainORV& makeAsService();
    // The window's services on this fixture's options, language, logs,
    // prompts and tray; the dialogs are the caller's (make() gives the
    // scripted ones).
    TFrmMainORV::Services services();
    TFrmMainORV& window() const { return *window_; }
    void close() { window_.reset(); }

    // Below the network root; below `parent` when given.
    LNGroup* addGroup(const std::string& name, LNGroup* parent = nullptr);
    LNDevice* addDevice(LNGroup* group, const std::string& name, const std::string& ip = "127.0.0.1");
    // A TCP monitor on the port (not started unless asked).
    LNMonitor* addMonitor(LNDevice* device, const std::string& name, int port = 80, bool start = false);
    // The tree view shows the model again.
    void rebuild();

    // A named item of the window's menus and toolbars.
    QAction* action(const std::string& name) const;
    // Triggers the item; false when it is disabled, or every menu that
    // offers it is (and so did nothing).
    bool trigger(const std::string& name) const;
    void selectNode(int elementId) const;
    // Exactly these list rows selected (none: no selection).
    void selectRows(const std::vector<int>& rows) const;
    int rowCount() const;
    std::vector<std::string> nodeCaptions() const;

    TempDir dir;
    TempDir config;
    LCOptions options;
    LCLanguage language;
    LCMonitorLog monitorLog;
    LCActionLog actionLog;
    ScriptedPrompts prompts;
    ScriptedDialogs dialogs;
    // The window asks with real message boxes (each runs its own loop)
    // instead of the scripted prompts.
    bool standardPrompts = false;
    // Whether the desktop has a tray (the window's service); null: Qt's answer.
    std::function<bool()> trayAvailable;

private:
    std::unique_ptr<TFrmMainORV> window_;
};
