// Opening a dialog and cancelling it, and running a check, leave the project
// as its file has it: the window offers no save and a save writes the same
// bytes. The dialogs are found by walking the window's commands and the
// project's elements, so a dialog or a kind added later is swept too.
#include "support/MainWindowFixture.h"
#include "support/ModalSteps.h"
#include "support/ProjectDocument.h"

#include "app/OrvForms.h"
#include "ScriptedPeer.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "monitoring/LEKindTable.h"
#include "project/LNActionFactory.h"
#include "project/QplProject.h"
#include "views/LNTreePresenter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWizard>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class CancelBy { Escape, Button };

std::string cancelFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cancels the modal window as a user does and waits until it has gone.
// False when it has no Cancel button or stays.
bool cancelModal(QWidget* modal, CancelBy how)
{
    if (how == CancelBy::Escape) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Escape);
    } else {
        QAbstractButton* cancel = cancelButtonOf(modal);
        if (cancel == nullptr)
            return false;
        QTest::mouseClick(cancel, Qt::LeftButton);
    }
    return QTest::qWaitFor([&] { return QApplication::activeModalWidget() != modal; }, 10000);
}

void doubleClickRow(QAbstractItemView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

struct CancelSweep : ::testing::Test
{
    MainWindowFixture f;
    std::unique_ptr<OrvForms> forms;
    std::string path = f.dir.file("every-kind.xml");
    std::vector<std::string> failures;

    // A project of every monitor kind the engine serves, each with no more
    // parameters than it needs to stay on loopback, and every action kind,
    // none of which fires. Saved as scheduled, so the window checks each
    // monitor once it is shown.
    void writeProject()
    {
        ProjectDocument doc(f.options, f.language);
        auto* group = new LNGroup(0, "Office");
        doc.facade.insertGroup(std::unique_ptr<LNGroup>(group), doc.facade.findById(1));
        auto* device = new LNDevice(0, group, "here", "127.0.0.1");
        doc.facade.insertDevice(std::unique_ptr<LNDevice>(device), doc.facade.find(group));
        doc.facade.insertNode(0, 30, 30, doc.facade.find(group));
        const std::string closed = std::to_string(ScriptedPeer::closedPort());
        std::vector<LNMonitor*> monitors;
        for (const LEKind& kind : le_kinds()) {
            auto monitor = std::make_unique<LNMonitor>(0, device, "kind " + std::to_string(kind.code), kind.code, 3600);
            monitor->setTimeout(2);
            // A kind with a port of its own talks to nobody's server.
            if (monitor->servicePort() != 0)
                monitor->setParam("serverPort", closed);
            // A file watched for a change: its first check records the
            // checksum, which is the check's own and no change of the project.
            if (kind.code == MonitorFileCrc) {
                f.dir.write("watched.txt", "watched contents");
                monitor->setParam("name", f.dir.file("watched.txt"));
                monitor->setParam("what", "change");
            }
            monitors.push_back(monitor.get());
            doc.facade.insertMonitor(std::move(monitor), doc.facade.find(device), false);
        }
        for (LNMonitor* monitor : monitors)
            monitor->setRunState(RunScheduled);
        std::size_t next = 0;
        for (int type = 0; type < 64; ++type) {
            if (!LNActionFactory::knows(type))
                continue;
            LNMonitor* owner = monitors[next++ % monitors.size()];
            LNAction* action = LNActionFactory::create(type, owner);
            action->setName("action " + std::to_string(type));
            action->setGreen(false);
            action->setRed(false);
            action->setBlack(false);
            ASSERT_TRUE(owner->addAction(action));
            ++actionKinds;
        }
        ASSERT_TRUE(doc.saveAs(path));
        // A hand-edited interval of the first monitor and timeout of the
        // second, which no number rule reads: kept as they stand whatever
        // is opened or checked.
        std::string text = cancelFileBytes(path);
        const std::size_t interval = text.find("interval=\"3600\"");
        ASSERT_NE(interval, std::string::npos);
        text.replace(interval, 15, "interval=\"+3600\"");
        const std::size_t timeout = text.find("timeout=\"2\"", text.find("timeout=\"2\"") + 1);
        ASSERT_NE(timeout, std::string::npos);
        text.replace(timeout, 11, "timeout=\"2e0\"");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    TFrmMainORV& window() const { return forms->main(); }

    std::vector<LNElement*> elements() const
    {
        std::vector<LNElement*> all;
        LNTree* tree = window().treeInterface()->tree();
        for (auto it = tree->begin(); it != tree->end(); ++it)
            all.push_back(*it);
        return all;
    }

    // The element selected as a user selects it: its node in the tree, a
    // monitor as its row in the list of its device.
    QAbstractItemView* select(LNElement* element, QModelIndex& index) const
    {
        LNTreePresenter* presenter = window().treePresenter();
        if (element->kind() == ElementMonitor) {
            auto* monitor = static_cast<LNMonitor*>(element);
            // A monitor being checked opens no dialog: the user waits for its result.
            EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->runState() != RunChecking; }, 30000));
            presenter->selectNode(presenter->nodeIndexOf(monitor->device()->id()));
            auto* list = window().findChild<QTreeView*>("lstMonitors");
            const int row = presenter->findListItem(element->id());
            if (row < 0)
                return nullptr;
            index = list->model()->index(row, 0);
            list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            list->setCurrentIndex(index);
            return list;
        }
        presenter->selectNode(presenter->nodeIndexOf(element->id()));
        auto* tree = window().findChild<QTreeView*>("trvNet");
        index = tree->currentIndex();
        return tree;
    }

    void cancel(QWidget* modal, CancelBy how, const std::string& route)
    {
        if (!cancelModal(modal, how)) {
            failures.push_back(route + ": " + modal->objectName().toStdString() + " did not close by " +
                               (how == CancelBy::Escape ? "Escape" : "its Cancel button"));
            // Left open it would hold the sweep.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    }

    // The monitor dialog's actions, each opened from its row and cancelled.
    void sweepActions(QWidget* monitorDialog, CancelBy how, const std::string& route)
    {
        auto* pages = monitorDialog->findChild<QToolButton*>("tiActions");
        auto* list = monitorDialog->findChild<QTreeWidget*>("lstActions");
        if (pages == nullptr || list == nullptr)
            return;
        if (list->topLevelItemCount() > 0)
            QTest::mouseClick(pages, Qt::LeftButton);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const std::string what = route + ", action " + list->topLevelItem(row)->text(0).toStdString();
            const std::string shown = throughModal(
                [&] { doubleClickRow(list, list->model()->index(row, 0)); },
                [&](QWidget* modal) { cancel(modal, how, what); }, monitorDialog);
            ++actionDialogs;
            if (shown.empty())
                failures.push_back(what + ": no dialog");
        }
    }

    // Opens what `open` opens, cancels it (and the action dialogs inside a
    // monitor's), and records the window that came.
    std::string sweep(const std::function<void()>& open, CancelBy how, const std::string& route)
    {
        return throughModal(open, [&](QWidget* modal) {
            if (modal->objectName() == "FrmMonitorProp")
                sweepActions(modal, how, route);
            cancel(modal, how, route);
        });
    }

    int actionKinds = 0;
    int actionDialogs = 0;
};

TEST_F(CancelSweep, CancelledDialogsAndChecksLeaveTheSavedProjectAsItWas)
{
    writeProject();
    const std::string before = cancelFileBytes(path);
    ASSERT_FALSE(before.empty());
    f.dir.write("config.ini", "[general]\nload_data=1\ncheck_mon=0\ncheck_updates=0\nauto_start=0\nlast_opened=" +
                                  path + "\n");
    TFrmMainORV::Services services = f.services();
    forms = std::make_unique<OrvForms>(services);
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));

    // One check of every monitor, whatever its colour.
    std::vector<LNMonitor*> monitors;
    std::set<int> kinds;
    for (LNElement* element : elements())
        if (element->kind() == ElementMonitor) {
            monitors.push_back(static_cast<LNMonitor*>(element));
            kinds.insert(monitors.back()->monitorKind());
        }
    ASSERT_EQ(kinds.size(), le_kinds().size());
    for (LNMonitor* monitor : monitors)
        EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->statistics().countedChecks() > 0; }, 60000))
            << monitor->name() << " was not checked";
    // The watch recorded its checksum: the next check of an unchanged file is red.
    for (LNMonitor* monitor : monitors)
        if (monitor->monitorKind() == MonitorFileCrc) {
            EXPECT_EQ(monitor->color(), ColorRed) << monitor->statusText() << monitor->errorText();
            EXPECT_FALSE(monitor->getParam("crc32").empty());
        }

    // Every element's own dialog, as a double click opens it, cancelled both ways.
    std::set<std::string> seen;
    int elementDialogs = 0;
    for (LNElement* element : elements()) {
        for (CancelBy how : {CancelBy::Escape, CancelBy::Button}) {
            QModelIndex index;
            QAbstractItemView* view = select(element, index);
            if (view == nullptr || !index.isValid())
                continue;
            std::string route = "element " + std::to_string(element->id()) + " (kind " +
                                std::to_string(element->kind()) + ")";
            if (element->kind() == ElementMonitor)
                route += ", monitor kind " + std::to_string(static_cast<LNMonitor*>(element)->monitorKind()) +
                         ", row " + std::to_string(index.row()) + ", state " +
                         std::to_string(static_cast<LNMonitor*>(element)->runState());
            // A monitor whose check began just then opens nothing: the
            // user tries again.
            std::string shown;
            for (int attempt = 0; attempt < 5 && shown.empty(); ++attempt) {
                if (attempt > 0)
                    view = select(element, index);
                shown = sweep([&] { doubleClickRow(view, index); }, how, route);
                if (element->kind() != ElementMonitor)
                    break;
            }
            if (!shown.empty()) {
                seen.insert(shown);
                ++elementDialogs;
            } else if (element->kind() == ElementMonitor) {
                failures.push_back(route + ": no dialog");
            }
        }
    }

    // Every command that opens a window ("..." by the menus' rule), once
    // for each kind of element selected, cancelled both ways.
    std::set<std::pair<std::string, int>> tried;
    int commandDialogs = 0;
    for (LNElement* element : elements()) {
        for (QAction* command : window().findChildren<QAction*>()) {
            const QString text = command->text().remove('&');
            if (command->objectName().isEmpty() || !text.endsWith("..."))
                continue;
            if (!tried.insert({command->objectName().toStdString(), element->kind()}).second)
                continue;
            for (CancelBy how : {CancelBy::Escape, CancelBy::Button}) {
                QModelIndex index;
                select(element, index);
                if (!command->isEnabled())
                    break;
                const std::string route = command->objectName().toStdString() + " on element " +
                                          std::to_string(element->id());
                const std::string shown = sweep([&] { command->trigger(); }, how, route);
                if (!shown.empty()) {
                    seen.insert(shown);
                    ++commandDialogs;
                }
            }
        }
    }
    // The sweep reached the dialogs it is about.
    for (const char* dialog : {"FrmGroupProp", "FrmDeviceProp", "FrmMonitorProp", "FrmOptions", "FrmScanWizard"})
        EXPECT_EQ(seen.count(dialog), 1u) << dialog << " was never opened";
    EXPECT_GT(actionKinds, 0);
    // Each action from its monitor's dialog, cancelled both ways at least.
    EXPECT_GE(actionDialogs, 2 * actionKinds);
    EXPECT_GT(commandDialogs, 0);
    EXPECT_GE(elementDialogs, 2 * static_cast<int>(monitors.size()));
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;

    // What a save would write is the file as it was.
    EXPECT_EQ(window().project()->toXml(), before);
    for (const ScriptedPrompts::Shown& shown : f.prompts.shown("question"))
        ADD_FAILURE() << "asked: " << shown.text;

    // Ctrl+Q: the window closes without asking; a question would be
    // cancelled, keeping the window.
    f.prompts.clear();
    f.prompts.answerCancel();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // The desktop's Quit key, Ctrl+Q where it names none.
    const QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
    QTest::keySequence(window().windowHandle(), quit.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quit.first());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window().closedForGood(); }, 30000));
    EXPECT_TRUE(f.prompts.shown("question").empty());
    EXPECT_EQ(cancelFileBytes(path), before);
}

} // namespace
