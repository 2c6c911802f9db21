// The main window's share of the engine's messages: each crosses the window
// once, to the tree presenter, which updates the counters, the list row and
// the tree; the window keeps the monitor log. The messages arrive gathered,
// a slice per posted event (EngineMessageBatch), and the views, the counters
// and the map are repainted once per pass of the event loop: a project of
// tens of thousands of monitors sends that many messages in a few seconds.
#include "forms/TFrmMainORV.h"

#include "views/EngineMessageBatch.h"
#include "views/EngineMessageEvent.h"
#include "common/LCLanguage.h"
#include "common/LCUtils.h"
#include "forms/MainWindowParts.h"
#include "forms/MonitorPanel.h"
#include "logs/LCMonitorLog.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/LNMapPresenter.h"
#include "views/LNTreePresenter.h"
#include "views/NetTreeModel.h"

#include <QAction>
#include <QLabel>
#include <QtGlobal>

#include <cstdio>
#include <unordered_map>
#include <vector>


namespace {

// The four root groups' caption keys, in node order.
const char* const kRootKeys[] = {"MainMyNetworkPlace", "MainGreenMonitors", "MainRedMonitors", "MainBlackMonitors"};

// ORV_REPORT_ALL_CHECKED set: the program writes "all_checked monitors=<n>"
// to its standard error the first time every monitor of the project has a
// result, for benchmarks and tests that run the whole program. Unset, as it
// is in use, nothing is written.
bool reportAllChecked()
{
    static const bool wanted = qEnvironmentVariableIsSet("ORV_REPORT_ALL_CHECKED");
    return wanted;
}

} // namespace

bool TFrmMainORV::event(QEvent* event)
{
    if (event->type() == EngineMessageBatchEvent::eventType()) {
        EngineMessageBatch& batch = static_cast<EngineMessageBatchEvent*>(event)->batch();
        batch.deliver([this, &batch](const std::vector<LEMessage>& slice) {
            dispatchEngineMessages(slice, batch.generation());
        });
        return true;
    }
    if (auto* message = dynamic_cast<EngineMessageEvent*>(event)) {
        EngineMessageBatch::handleEach({message->message()},
                                       [&](std::size_t) { dispatchEngineMessage(message->message(), message->generation()); });
        return true;
    }
    return QMainWindow::event(event);
}

void TFrmMainORV::dispatchEngineMessages(const std::vector<LEMessage>& slice, int generation)
{
    // A monitor's own refresh redraws its row from the monitor as it is now,
    // and a result of a monitor in the engine and not paused redraws it with
    // the colour it reports: a refresh that such a later message of the
    // slice redraws again is passed over. A pause's result keeps the colour
    // the row shows, so it redraws nothing that an earlier refresh would
    // have left there. A busy engine's slice holds a monitor's hand-over,
    // its check's start and its result.
    const auto ownReport = [](const LEMessage& m) {
        return m.monitorId != 0 && m.elementId == m.monitorId &&
               (m.message == LEMessageSink::WM_MONITOR_REFRESH || m.message == LEMessageSink::WM_MONITOR_RESULT);
    };
    const auto redrawsRow = [&](const LEMessage& m) {
        return ownReport(m) && (m.message == LEMessageSink::WM_MONITOR_REFRESH || m.runState != RunPaused);
    };
    std::unordered_map<int, std::size_t> lastRedraw;
    lastRedraw.reserve(slice.size());
    for (std::size_t i = 0; i < slice.size(); ++i)
        if (redrawsRow(slice[i]))
            lastRedraw[slice[i].monitorId] = i;
    // Each on its own: a message whose handling fails is logged, and the
    // rest of the slice still reaches the views and the counters.
    EngineMessageBatch::handleEach(slice, [&](std::size_t i) {
        const LEMessage& m = slice[i];
        if (m.message == LEMessageSink::WM_MONITOR_REFRESH && ownReport(m) && lastRedraw[m.monitorId] != i)
            return;
        dispatchEngineMessage(m, generation);
    });
}

void TFrmMainORV::dispatchEngineMessage(const LEMessage& message, int generation)
{
    // A message of an engine since replaced names elements of a project that
    // may be gone, and its ids may now belong to other elements.
    if (generation != engineGeneration_ || !treePresenter_)
        return;
    pendingRepaint_.commands = pendingRepaint_.commands || isMonitorSelected(message.monitorId) ||
                               isMonitorSelected(message.elementId);
    switch (message.message) {
    case LEMessageSink::WM_MONITOR_REFRESH:
        pendingRepaint_.counts = treePresenter_->refreshRow(message) || pendingRepaint_.counts;
        queueViewRepaint();
        break;
    case LEMessageSink::WM_MONITOR_RESULT:
        onMonitorResult(message);
        break;
    default:  // engine notices and timer errors: nothing to show
        break;
    }
}

void TFrmMainORV::onMonitorResult(const LEMessage& message)
{
    const LNTreePresenter::ResultShown shown = treePresenter_->showResult(message);
    if (shown.logged)
        addMonitorRecord(shown.logged, message);
    pendingRepaint_.counts = pendingRepaint_.counts || shown.countsChanged;
    queueViewRepaint();
}

void TFrmMainORV::queueViewRepaint()
{
    if (pendingRepaint_.queued)
        return;
    pendingRepaint_.queued = true;
    // Posted behind the messages already waiting, so one repaint follows all
    // of them; a window deleted first takes the posted call with it.
    QMetaObject::invokeMethod(this, &TFrmMainORV::repaintViews, Qt::QueuedConnection);
}

void TFrmMainORV::repaintViews()
{
    const PendingRepaint pending = pendingRepaint_;
    pendingRepaint_ = {};
    if (!treePresenter_)
        return;
    treePresenter_->showChanges();
    if (pending.counts)
        showMonitorCounts();
    if (pending.commands)
        updateMonitorCommands();
    if (pending.map && syncViews_ && mapPresenter_ && miViewMap->isChecked())
        mapPresenter_->paint();
    if (reportAllChecked() && !allCheckedSaid_ && treeInterface_) {
        const LNTreePresenter::ColorCounts& counts = treePresenter_->counts();
        const int monitors = treeInterface_->monitorCount();
        if (monitors > 0 && counts.green + counts.red + counts.black >= monitors) {
            allCheckedSaid_ = true;
            std::fprintf(stderr, "all_checked monitors=%d\n", monitors);
            std::fflush(stderr);
        }
    }
}

void TFrmMainORV::addMonitorRecord(LNMonitor* monitor, const LEMessage& result)
{
    // The result's own text: by now the monitor may show its next check's
    // "Checking", and that check, ending in the same colour, would bring no
    // message that records this one.
    const std::string& status = result.statusText;
    if (status.empty() || status == "Checking")
        return;
    const LNDevice* device = monitor->device();
    LCMonitorRecord record;
    record.setTime(result.time);
    record.setField("TIME_STAMP", dateTimeText(record.time()));
    record.setField("MONITOR_NAME", monitor->name());
    record.setField("DEVICE_NAME", device ? device->name() : std::string());
    // The address as the device gives it: resolving a name here would hold
    // up the window.
    record.setField("IP_ADDRESS", monitor->ipAddress());
    record.setField("RESULT", status);
    record.setIntField("ID", monitor->id());
    record.setIntField("PORT", monitor->servicePort());
    record.setIntField("MONITOR_TYPE", monitor->monitorKind());
    record.setIntField("MONITOR_COLOR", result.color);
    record.setField("HOST_NAME", device ? device->hostName() : std::string());
    monitorLog_.add(record);
    pendingRepaint_.map = true;
}

int TFrmMainORV::monitorsGreen() const
{
    return treePresenter_ ? treePresenter_->counts().green : 0;
}

int TFrmMainORV::monitorsRed() const
{
    return treePresenter_ ? treePresenter_->counts().red : 0;
}

int TFrmMainORV::monitorsBlack() const
{
    return treePresenter_ ? treePresenter_->counts().black : 0;
}

void TFrmMainORV::resetColorCounters()
{
    if (treePresenter_)
        treePresenter_->resetCounts();
    showMonitorCounts();
}

void TFrmMainORV::refreshMonitorCounts()
{
    showMonitorCounts();
}

void TFrmMainORV::showMonitorCounts()
{
    if (!treeInterface_ || !treePresenter_)
        return;
    const LNTreePresenter::ColorCounts& counts = treePresenter_->counts();
    monitorsAll_ = treeInterface_->monitorCount();
    lblMonitorsCount->setText(QString("%1/%2/%3").arg(monitorsAll_).arg(counts.green).arg(counts.red));
    const int shown[] = {0, counts.green, counts.red, counts.black};
    const auto& top = treePresenter_->treeModel()->topLevel();
    for (std::size_t i = 0; i < 4 && i < top.size(); ++i) {
        std::string caption = text(kRootKeys[i]);
        if (i > 0)
            caption += " (" + std::to_string(shown[i]) + ")";
        NetTreeModel::Node* node = top[i].get();
        treePresenter_->treeModel()->setCaption(node, qt(caption));
        // A group's name is measured for its map caption: only when it changed.
        LNElement* element = treeInterface_->elementById(node->elementId);
        if (element && element->kind() == ElementGroup && static_cast<LNGroup*>(element)->name() != caption)
            static_cast<LNGroup*>(element)->setName(caption);
    }
    // The line above the list names the selected node as the tree now does
    // (a root in the language chosen, a colour group with its count).
    if (LNElement* element = selectedTreeElement(); element && !mapViewShown_)
        if (const std::string path = treeInterface_->elementPathText(element, shownPart); !path.empty())
            monitorPanel_->setPath(qt(path));
}
