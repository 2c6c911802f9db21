// The model's shared codes. They are plain ints underneath because project
// files, engine messages and logs carry the numbers, and a file may hold a
// value no name covers; fields of these kinds are stored as int.
#pragma once

enum LNElementKind : int {
    ElementGroup = 1,
    ElementDevice = 2,
    ElementNode = 3,
    ElementMonitor = 4,
};

enum LNGroupType : int {
    GroupOfGroups = 0,
    GroupOfDevices = 1,
    GroupOfMonitors = 2,
    GroupColourView = 3,
};

// 9 and 14 are not assigned; -1 means "not chosen yet".
enum LNMonitorKind : int {
    MonitorNone = -1,
    MonitorIcmp = 1,
    MonitorTcp = 2,
    MonitorHttp = 3,
    MonitorFtp = 4,
    MonitorSmtp = 5,
    MonitorPop3 = 6,
    MonitorImap = 7,
    MonitorTelnet = 8,
    MonitorEventLog = 10,
    MonitorServiceState = 11,
    MonitorRegistry = 12,
    MonitorPerformance = 13,
    MonitorFileExists = 15,
    MonitorFileSize = 16,
    MonitorFileCount = 17,
    MonitorFileCompare = 18,
    MonitorDiskSpace = 19,
    MonitorFileCrc = 20,
    MonitorFileContent = 21,
    MonitorMailRoundTrip = 100,
    MonitorNntp = 101,
    MonitorDns = 102,
};

enum LNColor : int {
    ColorGray = 0,  // no result yet
    ColorGreen = 1,
    ColorRed = 2,
    ColorBlack = 3,
    ColorAll = 255,  // "any colour" for counting
};

enum LNRunState : int {
    RunStopped = 0,    // not in the engine
    RunScheduled = 1,  // waiting for its next check
    RunChecking = 2,   // being checked or waiting for a free check slot
    RunPaused = 3,
};

enum LNActionKind : int {
    ActionAlertMsg = 1,
    ActionAlertFile = 2,
    ActionAlertPopup = 3,
    ActionAlertSound = 4,
    ActionExecApp = 5,
    ActionMsgEmail = 6,
    ActionMsgJabber = 7,
    ActionEventLog = 8,
    ActionRestartComp = 9,
    ActionRestartServ = 10,
    ActionExecScript = 11,
};

// "gray", "green", "red", "black": the words messages and logs carry; any
// other value reads "gray".
inline const char* colorWord(int color)
{
    switch (color) {
    case ColorGreen: return "green";
    case ColorRed: return "red";
    case ColorBlack: return "black";
    default: return "gray";
    }
}
