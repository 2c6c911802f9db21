#include "views/LNTreePresenter.h"
#include "views/QtText.h"

#include "common/LCLanguage.h"
#include "common/LCUtils.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/NetTreeModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {


// The colour a colour root lists: 2 green, 3 red, 4 black.
int colorOfRoot(int rootId)
{
    return rootId - 1;
}

} // namespace

LNTreePresenter::LNTreePresenter(LNTreeInterface* treeInterface, QTreeView* trvNet, QTreeView* lstMonitors,
                                 const LCLanguage* language)
    : treeInterface_(treeInterface),
      trvNet_(trvNet),
      lstMonitors_(lstMonitors),
      treeModel_(new NetTreeModel(trvNet)),
      listModel_(new MonitorListModel(lstMonitors)),
      language_(language)
{
    trvNet_->setModel(treeModel_);
    lstMonitors_->setModel(listModel_);
}

LNTreePresenter::~LNTreePresenter()
{
    clearList();
    clearTree();
}

const LCLanguage& LNTreePresenter::language() const
{
    return language_ ? *language_ : *LCLanguage::instance();
}

void LNTreePresenter::setCaptionMode(int mode)
{
    if (mode >= CaptionName && mode <= CaptionIpName)
        captionMode_ = mode;
}

namespace {

QString withAddress(const QString& name, const QString& ip, int mode)
{
    switch (mode) {
    case LNTreePresenter::CaptionName: return name;
    case LNTreePresenter::CaptionIp: return ip;
    case LNTreePresenter::CaptionIpName: return ip + " (" + name + ")";
    default: return name + " (" + ip + ")";
    }
}

// What a tooltip shows of a name its row cuts at a line break: its lines,
// as far as a tooltip shows any text; empty where the row shows the name
// whole on its line or cuts it by its length alone.
QString lineCutTip(const std::string& name)
{
    if (shownLineEnd(name) == std::string::npos)
        return {};
    return qtShown(name);
}

} // namespace

QString LNTreePresenter::deviceCaption(const LNDevice* device, int mode)
{
    // The address is a text from the file too: a part of its own, as the
    // name is, so neither turns the other or the brackets around.
    return withAddress(qtShownLine(device->name()), qtShownLine(device->ipAddress()), mode);
}

QString LNTreePresenter::nodeCaption(const LNElement* element, int mode)
{
    if (element->kind() == ElementGroup)
        return qtShownLine(static_cast<const LNGroup*>(element)->name());
    return deviceCaption(static_cast<const LNDevice*>(element), mode);
}

QString LNTreePresenter::nodeTip(const LNElement* element, int mode)
{
    if (element->kind() == ElementGroup)
        return lineCutTip(static_cast<const LNGroup*>(element)->name());
    const auto* device = static_cast<const LNDevice*>(element);
    const QString name = lineCutTip(device->name());
    // Only the address shows: the name is in no caption to cut.
    if (name.isEmpty() || mode == CaptionIp)
        return {};
    return withAddress(name, qtShown(device->ipAddress()), mode);
}

int LNTreePresenter::imageOf(const LNElement* element)
{
    if (!element)
        return -1;
    if (element->kind() == ElementGroup) {
        const auto* group = static_cast<const LNGroup*>(element);
        const bool root = element->id() >= 1 && element->id() <= 4;
        if (group->groupType() == GroupColourView)
            return element->id() - 1;
        return root ? 0 : 4;
    }
    if (element->kind() == ElementDevice)
        return static_cast<const LNDevice*>(element)->devType() + 5;
    return -1;
}

void LNTreePresenter::rebuild()
{
    if (busy_)
        return;
    clearList();
    LNTree* tree = treeInterface_->tree();
    treeModel_->refill([&] {
        // Tree node -> its view node; an element whose parent has no view
        // node (a monitor, a map node) gets none either, nor does anything
        // below it.
        std::unordered_map<const void*, NetTreeModel::Node*> made;
        for (auto it = tree->begin(); it != tree->end(); ++it) {
            LNElement* element = *it;
            const auto parent = tree->parent(it);
            NetTreeModel::Node* parentNode = nullptr;
            if (!parent.empty()) {
                const auto found = made.find(parent.node_);
                if (found == made.end())
                    continue;
                parentNode = found->second;
            }
            if (element->kind() == ElementGroup || (element->kind() == ElementDevice && parentNode))
                made[it.node_] = treeModel_->append(parentNode, element->id(), nodeCaption(element, captionMode_),
                                                    imageOf(element), nodeTip(element, captionMode_));
        }
    });
    dirtyDevices_.clear();
    reindexNodes();
}

void LNTreePresenter::clearTree()
{
    dirtyDevices_.clear();
    treeModel_->clear();
    treeInterface_->tree()->nodeIndex().clear();
}

void LNTreePresenter::reindexNodes()
{
    auto& index = treeInterface_->tree()->nodeIndex();
    index.clear();
    const auto nodes = treeModel_->nodesInOrder();
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        index[nodes[static_cast<std::size_t>(i)]->elementId] = i;
}

int LNTreePresenter::nodeIndexOf(int elementId) const
{
    return treeInterface_->tree()->nodeIndex()[elementId];
}

void LNTreePresenter::addElementNode(LNElement* element, int parentIndex)
{
    if (!element || (element->kind() != ElementGroup && element->kind() != ElementDevice))
        return;
    NetTreeModel::Node* parent = treeModel_->nodeAt(parentIndex);
    busy_ = true;
    NetTreeModel::Node* node = treeModel_->append(parent, element->id(), nodeCaption(element, captionMode_),
                                                  imageOf(element), nodeTip(element, captionMode_));
    reindexNodes();
    busy_ = false;
    const int index = treeModel_->absoluteIndexOf(node);
    selectNode(index);
    showMonitors(index);
}

void LNTreePresenter::removeElementNode(int index)
{
    NetTreeModel::Node* node = treeModel_->nodeAt(index);
    if (!node)
        return;
    const int parentIndex = treeModel_->absoluteIndexOf(node->parent);
    busy_ = true;
    treeModel_->remove(node);
    reindexNodes();
    busy_ = false;
    selectNode(parentIndex);
    showMonitors(parentIndex);
}

void LNTreePresenter::updateElementNode(LNElement* element, int index)
{
    NetTreeModel::Node* node = treeModel_->nodeAt(index);
    if (!node || !element)
        return;
    if (element->kind() == ElementGroup) {
        treeModel_->setCaption(node, nodeCaption(element, captionMode_), nodeTip(element, captionMode_));
    } else if (element->kind() == ElementDevice) {
        treeModel_->setCaption(node, nodeCaption(element, captionMode_), nodeTip(element, captionMode_));
        treeModel_->setImage(node, imageOf(element));
    }
    selectNode(index);
}

void LNTreePresenter::selectNode(int index)
{
    NetTreeModel::Node* node = treeModel_->nodeAt(index);
    if (!node)
        return;
    const QModelIndex parent = treeModel_->indexOf(node->parent);
    if (parent.isValid())
        trvNet_->expandRecursively(parent);
    trvNet_->setCurrentIndex(treeModel_->indexOf(node));
}

void LNTreePresenter::setNodeCaption(int index, const QString& caption)
{
    treeModel_->setCaption(treeModel_->nodeAt(index), caption);
}

void LNTreePresenter::refreshCaptions()
{
    for (NetTreeModel::Node* node : treeModel_->nodesInOrder()) {
        const auto it = treeInterface_->findById(node->elementId);
        if (it == treeInterface_->tree()->end())
            continue;
        LNElement* element = *it;
        if (element->kind() == ElementGroup || element->kind() == ElementDevice)
            treeModel_->setCaption(node, nodeCaption(element, captionMode_), nodeTip(element, captionMode_));
    }
}

int LNTreePresenter::selectedElementId() const
{
    const NetTreeModel::Node* node = treeModel_->nodeOf(trvNet_->currentIndex());
    return node ? node->elementId : 0;
}

void LNTreePresenter::expandAndSelect(int groupId, const LNElement* selected)
{
    const int groupIndex = groupId != 0 ? nodeIndexOf(groupId) : 1;
    const QModelIndex group = treeModel_->indexOf(treeModel_->nodeAt(groupIndex));
    if (group.isValid())
        trvNet_->expandRecursively(group);
    if (!selected)
        return;
    const int index = selected->id() < 1 ? groupIndex : nodeIndexOf(selected->id());
    selectNode(index);
    trvNet_->setFocus();
}

void LNTreePresenter::showMonitors(int index)
{
    if (busy_)
        return;
    const NetTreeModel::Node* node = treeModel_->nodeAt(index);
    LNTree* tree = treeInterface_->tree();
    const auto at = node ? treeInterface_->findById(node->elementId) : tree->end();
    if (at == tree->end()) {
        clearList();
        return;
    }
    LNElement* element = *at;
    std::vector<MonitorListModel::Row> rows;
    // The network root lists every monitor: room for them at once rather
    // than a dozen strings moved per row at every doubling. Only there: the
    // list keeps the room it was given.
    if (element->id() == 1)
        rows.reserve(static_cast<std::size_t>(treeInterface_->monitorCount()));
    const auto add = [&](LNMonitor* monitor) { rows.push_back(rowOf(monitor)); };
    const auto eachMonitorBelow = [&](LNTree::iterator top) {
        std::function<void(LNTree::iterator)> walk = [&](LNTree::iterator pos) {
            for (auto c = tree->child_begin(pos); c != tree->child_end(pos); ++c) {
                LNElement* child = *c;
                if (child->kind() == ElementMonitor)
                    add(static_cast<LNMonitor*>(child));
                else
                    walk(LNTree::iterator::fromChildIterator(c));
            }
        };
        walk(top);
    };

    if (element->kind() == ElementGroup && static_cast<LNGroup*>(element)->groupType() == GroupColourView) {
        const int color = colorOfRoot(element->id());
        for (auto it = tree->begin(); it != tree->end(); ++it) {
            if ((*it)->kind() != ElementMonitor)
                continue;
            auto* monitor = static_cast<LNMonitor*>(*it);
            const LNMonitor::Result r = monitor->result();
            if (r.color == color && r.runState != RunPaused)
                add(monitor);
        }
    } else if (element->kind() == ElementGroup) {
        eachMonitorBelow(at);
    } else if (element->kind() == ElementDevice) {
        for (auto c = tree->child_begin(at); c != tree->child_end(at); ++c)
            if ((*c)->kind() == ElementMonitor)
                add(static_cast<LNMonitor*>(*c));
    }
    listModel_->assign(std::move(rows));
}

void LNTreePresenter::showMonitorsOf(int elementId)
{
    if (busy_)
        return;
    showMonitors(nodeIndexOf(elementId));
}

void LNTreePresenter::clearList()
{
    listModel_->clear();
}

void LNTreePresenter::addListRow(LNMonitor* monitor)
{
    if (monitor)
        listModel_->append(rowOf(monitor));
}

int LNTreePresenter::findListItem(int monitorId) const
{
    return listModel_->rowOfMonitor(monitorId);
}

void LNTreePresenter::fillListItem(int row, LNMonitor* monitor)
{
    if (row < 0 || !monitor)
        return;
    listModel_->replace(row, rowOf(monitor));
}

void LNTreePresenter::refillListRows()
{
    for (int row = 0; row < listModel_->size(); ++row) {
        LNElement* element = treeInterface_->elementById(listModel_->at(row).monitorId);
        if (element && element->kind() == ElementMonitor)
            listModel_->replaceQuietly(row, rowOf(static_cast<LNMonitor*>(element)));
    }
    listModel_->announceChanges();
}

void LNTreePresenter::removeListRow(int row)
{
    if (row < 0) {
        const QModelIndex current = lstMonitors_->currentIndex();
        row = current.isValid() ? current.row() : -1;
    }
    listModel_->removeAt(row);
}

MonitorListModel::Row LNTreePresenter::rowOf(LNMonitor* monitor) const
{
    MonitorListModel::Row row;
    const LNMonitor::Result r = monitor->result();
    // The counts alone: a row is refreshed at every result of its monitor,
    // and the history would be copied each time.
    const LNMonStat::Counts counts = monitor->counts();
    const LNDevice* device = monitor->device();
    row.monitorId = monitor->id();
    row.color = r.color;
    row.runState = r.runState;
    auto& c = row.cells;
    // The list fits its columns to their texts: a name of megabytes would
    // hold the window (and a stop) for minutes at each fit. A row is one
    // line, whatever line breaks a name or a result holds.
    c[1] = qtShownLine(monitor->name());
    c[2] = device ? qtShownLine(device->name()) : QString();
    c[3] = device ? qtShownLine(device->hostName()) : QString();
    c[4] = device ? qtShownLine(device->ipAddress()) : QString();
    c[5] = qt(monitor->kindName());
    // A stored interval the number rule does not read is shown as it stands.
    if (const std::optional<std::string> unread = monitor->unreadInterval())
        c[6] = qtShownLine(*unread);
    else
        c[6] = qt(durationText(static_cast<std::uint32_t>(std::max(0, monitor->interval())), true, language()));
    c[7] = qt(stateChangeTimeText(monitor));
    c[8] = r.responseTime != 0 ? QString::number(r.responseTime) : QString();
    c[9] = stabilityText(counts.green, counts.red, counts.black);
    c[10] = QString("%1/%2/%3").arg(counts.green).arg(counts.red).arg(counts.black);
    c[11] = qtShownLine(r.statusText);
    return row;
}

std::string LNTreePresenter::stateChangeTimeText(const LNMonitor* monitor)
{
    const LNMonitor::Result r = monitor->result();
    if (r.runState == RunStopped || r.lastChange.year == 0)
        return {};
    return dateTimeText(r.lastChange);
}

QString LNTreePresenter::stabilityText(int green, int red, int black)
{
    const int total = green + red + black;
    if (total <= 0)
        return "0%";
    return QString::number(static_cast<int>(std::floor(100.0 * green / total + 0.5))) + "%";
}

int LNTreePresenter::countedColor(const LEMessage& message)
{
    const bool active = message.runState == RunScheduled || message.runState == RunChecking;
    return active ? message.color : ColorGray;
}

bool LNTreePresenter::countAs(int monitorId, int color)
{
    const auto counter = [this](int c) -> int* {
        switch (c) {
        case ColorGreen:
            return &counts_.green;
        case ColorRed:
            return &counts_.red;
        case ColorBlack:
            return &counts_.black;
        default:
            return nullptr;
        }
    };
    int* const now = counter(color);
    const auto at = countedColors_.find(monitorId);
    int* const before = at == countedColors_.end() ? nullptr : counter(at->second);
    if (now == before)
        return false;
    if (before)
        --*before;
    if (now) {
        ++*now;
        countedColors_[monitorId] = color;
    } else {
        countedColors_.erase(at);
    }
    return true;
}

void LNTreePresenter::redrawDeviceNode(const LNElement* element)
{
    if (element && element->kind() == ElementDevice)
        dirtyDevices_.insert(element->id());
}

bool LNTreePresenter::refreshRow(const LEMessage& message)
{
    const bool countsChanged = message.monitorId != 0 && countAs(message.monitorId, countedColor(message));
    const int elementId = message.elementId;
    if (elementId == 0)
        return countsChanged;
    const int row = findListItem(elementId);
    if (row < 0)
        return countsChanged;
    LNElement* element = treeInterface_->elementById(elementId);
    if (element && element->kind() == ElementMonitor)
        listModel_->replaceQuietly(row, rowOf(static_cast<LNMonitor*>(element)));
    return countsChanged;
}

bool LNTreePresenter::showChanges()
{
    // Only rows in sight are announced: the views read the others when they
    // scroll in, and a view walks every row a change signal names (with tens
    // of thousands of monitors listed, that walk was most of the window's
    // time). A hidden view is painted afresh when shown.
    bool changed = false;
    if (lstMonitors_->isVisible()) {
        const QRect area = lstMonitors_->viewport()->rect();
        const QModelIndex top = lstMonitors_->indexAt(area.topLeft());
        const QModelIndex bottom = lstMonitors_->indexAt(QPoint(area.left(), area.bottom()));
        changed = listModel_->announceChanges(top.isValid() ? top.row() : 0,
                                              bottom.isValid() ? bottom.row() : INT_MAX);
    } else {
        changed = listModel_->announceChanges(0, -1);
    }
    if (!dirtyDevices_.empty() && trvNet_->isVisible()) {
        const QRect area = trvNet_->viewport()->rect();
        for (QModelIndex at = trvNet_->indexAt(area.topLeft()); at.isValid(); at = trvNet_->indexBelow(at)) {
            if (trvNet_->visualRect(at).top() > area.bottom())
                break;
            const NetTreeModel::Node* node = treeModel_->nodeOf(at);
            if (node && dirtyDevices_.count(node->elementId))
                treeModel_->redraw(node);
        }
    }
    changed = changed || !dirtyDevices_.empty();
    dirtyDevices_.clear();
    return changed;
}

LNTreePresenter::ResultShown LNTreePresenter::showResult(const LEMessage& message)
{
    ResultShown shown;
    // The counters follow the state the message reports for its monitor,
    // never the colour word it carries: that word is the colour the engine
    // saw before, which is not always what the window counted (a monitor
    // refreshed after new settings keeps its colour without a result).
    if (message.elementId == 0) {
        // A removal whose report names no element (a monitor directly under
        // a group, a device without a group): the monitor's id is enough to
        // take it out of the counters.
        if (message.monitorId != 0)
            shown.countsChanged = countAs(message.monitorId, countedColor(message));
        return shown;
    }
    LNTree* tree = treeInterface_->tree();
    const LNTree::iterator at = treeInterface_->findById(message.elementId);
    LNElement* named = at == tree->end() ? nullptr : *at;
    bool monitorReport = message.monitorId != 0 && message.elementId == message.monitorId;
    if (message.monitorId == 0)  // no monitor given: go by what the element is
        monitorReport = named && named->kind() == ElementMonitor;

    if (!monitorReport) {
        // A removal naming the group or the device of the removed monitor;
        // that element may be gone too, but the count must still drop.
        if (message.monitorId != 0)
            shown.countsChanged = countAs(message.monitorId, countedColor(message));
        redrawDeviceNode(named);
        return shown;
    }

    const int state = message.runState;
    const int color = message.color;
    shown.countsChanged = countAs(named ? named->id() : message.monitorId, countedColor(message));

    if (!named || named->kind() != ElementMonitor)
        return shown;
    auto* monitor = static_cast<LNMonitor*>(named);
    if (state == RunScheduled && color >= ColorGreen && color <= ColorBlack)
        shown.logged = monitor;
    if (const int row = findListItem(monitor->id()); row >= 0) {
        // The texts are the monitor's (the message carries none); colour and
        // run state are the message's. A paused monitor's message carries
        // gray, its active colour: the row keeps the colour under the pause.
        MonitorListModel::Row reported = rowOf(monitor);
        reported.runState = state;
        reported.color = state == RunPaused ? listModel_->at(row).color : color;
        listModel_->replaceQuietly(row, reported);
    }
    const LNTree::iterator up = tree->parent(at);
    redrawDeviceNode(up.empty() ? nullptr : *up);
    return shown;
}
