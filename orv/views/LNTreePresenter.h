// Shows the project in the main window: groups and devices in the tree view
// `trvNet`, monitors in the list view `lstMonitors`, both through item
// models that hold copies of the texts and the element ids (never pointers,
// so a view can never reach an element the model has freed). Keeps the
// model's id-to-node-index map and the colour counters the engine's result
// messages add up. GUI thread only; owned by the main window, which also
// owns the two views; borrows the tree facade.
//
// The engine's messages change the rows and mark device nodes without telling
// the views; showChanges() tells them once for all, so a burst of messages
// costs one repaint, not one per message.
#pragma once

#include "model/LEMessageSink.h"
#include "project/QplProjectTreeView.h"
#include "views/MonitorListModel.h"

#include <QString>

#include <string>
#include <unordered_map>
#include <unordered_set>

class LCLanguage;
class LNDevice;
class LNElement;
class LNMonitor;
class LNTreeInterface;
class NetTreeModel;
class QTreeView;

class LNTreePresenter final : public QplProjectTreeView
{
public:
    // Device captions: 0 name, 1 IP address, 2 name (IP), 3 IP (name).
    enum CaptionMode { CaptionName = 0, CaptionIp = 1, CaptionNameIp = 2, CaptionIpName = 3 };

    // `language` null: the process's language manager (for the duration texts).
    LNTreePresenter(LNTreeInterface* treeInterface, QTreeView* trvNet, QTreeView* lstMonitors,
                    const LCLanguage* language = nullptr);
    // Empties the list and the tree (and the id-to-node map).
    ~LNTreePresenter() override;
    LNTreePresenter(const LNTreePresenter&) = delete;
    LNTreePresenter& operator=(const LNTreePresenter&) = delete;

    NetTreeModel* treeModel() const { return treeModel_; }
    MonitorListModel* listModel() const { return listModel_; }

    void setCaptionMode(int mode);
    int captionMode() const { return captionMode_; }
    static QString deviceCaption(const LNDevice* device, int mode);
    // A group's or device's node caption, and the node's tooltip where the
    // caption cuts its name at a line break: the caption with the name's
    // lines in it (as far as a tooltip shows); empty otherwise.
    static QString nodeCaption(const LNElement* element, int mode);
    static QString nodeTip(const LNElement* element, int mode);
    // The tree image of a group or device (-1 for other kinds).
    static int imageOf(const LNElement* element);

    // Tree view refilled from the model (root groups, then their groups and
    // devices), the monitor list emptied (its monitors may have gone with
    // the old tree), the id-to-node map renumbered. Nothing while busy.
    void rebuild() override;
    void clearTree();
    void reindexNodes();
    // The element's node index from the model's map (0, and recorded, when
    // the id has none).
    int nodeIndexOf(int elementId) const;

    void addElementNode(LNElement* element, int parentIndex);
    void removeElementNode(int index);
    void updateElementNode(LNElement* element, int index);
    void selectNode(int index);
    void setNodeCaption(int index, const QString& caption);
    void refreshCaptions();
    // The element id of the selected node; 0 for none.
    int selectedElementId() const;
    // The tree follows the map: the node of the group the map shows (the
    // second node without one) is expanded with everything below it, and
    // the element selected on the map, or else that group, is selected.
    void expandAndSelect(int groupId, const LNElement* selected);

    // The monitors of the node: a colour root lists every monitor of its
    // colour that is not paused, another group every monitor below it, a
    // device its own. Nothing while busy.
    void showMonitors(int index);
    void showMonitorsOf(int elementId);
    void clearList();
    void addListRow(LNMonitor* monitor);
    // The first row of the monitor; -1 when there is none.
    int findListItem(int monitorId) const;
    // The row's texts again from the monitor; nothing for no row or monitor.
    void fillListItem(int row, LNMonitor* monitor);
    // Every row of the list made again from its monitor: after an edit
    // that changed a name, address or description its rows show.
    void refillListRows();
    void removeListRow(int row);

    // What a row shows of the monitor now, all eleven texts.
    MonitorListModel::Row rowOf(LNMonitor* monitor) const;

    // Monitors the engine has reported green, red and black: each monitor
    // counts in the colour the latest message about it reported while in
    // the engine and not paused, and in none otherwise.
    struct ColorCounts
    {
        int green = 0;
        int red = 0;
        int black = 0;
    };
    const ColorCounts& counts() const { return counts_; }
    void resetCounts()
    {
        counts_ = {};
        countedColors_.clear();
    }

    // What showResult leaves to the window's own parts.
    struct ResultShown
    {
        // The counters changed in a way the window shows again.
        bool countsChanged = false;
        // A monitor the engine reports scheduled with a colour: the window's
        // monitor log may take a record of it. Null otherwise.
        LNMonitor* logged = nullptr;
    };
    // An engine result (WM_MONITOR_RESULT), taken once: the counters, the
    // monitor's list row and its device's tree node follow the state the
    // message reports, with one lookup of the element it names. The engine
    // may have changed the monitor again since it sent the message; the
    // counters must follow the messages alone, or two results handled late
    // would count the monitor's newest colour twice, and the row shows the
    // same state as the counters. A removal report names the group or the
    // device of the removed monitor (or nothing), which may be gone by now.
    ResultShown showResult(const LEMessage& message);
    // An engine refresh (WM_MONITOR_REFRESH): the counters follow the state
    // it reports for its monitor, as for a result (a monitor the engine takes
    // back after new settings keeps its colour, and says so only here); the
    // named monitor's row again from the monitor. True when a counter changed.
    bool refreshRow(const LEMessage& message);
    // The views learn what showResult and refreshRow changed since the last
    // call: the list's changed rows in sight as one range, each marked device
    // node in sight once. False when nothing had changed.
    bool showChanges();
    // "<date> <time>" of the last state change; empty while the monitor is
    // not in the engine or never changed.
    static std::string stateChangeTimeText(const LNMonitor* monitor);
    // The share of green results, rounded, with "%"; "0%" with no results.
    static QString stabilityText(int green, int red, int black);

private:
    const LCLanguage& language() const;
    // The monitor counts in `color` from now on (gray or any other value:
    // in no counter). True when a counter changed.
    bool countAs(int monitorId, int color);
    // What a message about a monitor counts it as: its colour while in the
    // engine and not paused, else gray.
    static int countedColor(const LEMessage& message);
    // The device's tree node is drawn again at the next showChanges (its
    // overlay follows its monitors).
    void redrawDeviceNode(const LNElement* element);

    LNTreeInterface* const treeInterface_;
    int captionMode_ = CaptionNameIp;
    bool busy_ = false;
    QTreeView* const trvNet_;
    QTreeView* const lstMonitors_;
    NetTreeModel* treeModel_;
    MonitorListModel* listModel_;
    const LCLanguage* language_;
    ColorCounts counts_;
    // The colour each monitor counts in, by id; a monitor in no counter has
    // no entry. The counters are always the sums of this map.
    std::unordered_map<int, int> countedColors_;
    // Devices whose nodes showChanges draws again, by element id.
    std::unordered_set<int> dirtyDevices_;
};
