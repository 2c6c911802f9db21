/*
 * Builds and drives the main window for tests. The constructor prepares the program folder, its
 * config file and a private XDG_CONFIG_HOME. make or makeAsService then creates the window over
 * the fixture's options, language, logs, prompts and scripted dialogs. The add* helpers insert
 * elements through the window's tree interface, so the window must exist before they are called.
 * trigger fires a named action only when a user could reach it through enabled menus or widgets.
 */
#include "MainWindowFixture.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "qt/QtApplication.h"
#include "views/LNTreePresenter.h"
#include "views/NetTreeModel.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

MainWindowFixture::MainWindowFixture(const std::string& general, const std::string& more)
    : options(dir.path()), language(options), monitorLog(&options), actionLog(&options)
{
    testApplication();
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    std::filesystem::create_directories(dir.file("languages"));
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                               dir.file("languages/english.ini"));
    // `general` goes straight after the header, so it must end with a newline. For example,
    // "x=1\n" gives "[general]\nx=1\nload_data=0…", followed by `more`.
    dir.write("config.ini", "[general]\n" + general + "load_data=0\ncheck_updates=0\nauto_start=0\n" + more);
}

MainWindowFixture::~MainWindowFixture()
{
    // The window is destroyed before the variable is unset, so its teardown still sees the
    // fixture's config folder.
    window_.reset();
    ::unsetenv("XDG_CONFIG_HOME");
}

TFrmMainORV::Services MainWindowFixture::services()
{
    TFrmMainORV::Services services;
    services.options = &options;
    services.language = &language;
    services.monitorLog = &monitorLog;
    services.actionLog = &actionLog;
    // With standardPrompts set, no prompts object is passed and the window falls back to real
    // message boxes.
    services.prompts = standardPrompts ? nullptr : &prompts;
    services.trayAvailable = trayAvailable;
    return services;
}

TFrmMainORV& MainWindowFixture::make()
{
    TFrmMainORV::Services services = this->services();
    services.elementDialogs = &dialogs;
    services.dialogs = &dialogs;
    window_ = std::make_unique<TFrmMainORV>(services);
    // The first showing loads the language (the boxes' texts) and lets the
    // engine take monitors.
    window_->show();
    return *window_;
}

TFrmMainORV& MainWindowFixture::makeAsService()
{
    // Set before the services are built, so the window sees the service mode from the start.
    options.setBool("is_service", true);
    TFrmMainORV::Services services = this->services();
    services.elementDialogs = &dialogs;
    services.dialogs = &dialogs;
    window_ = std::make_unique<TFrmMainORV>(services);
    window_->showAtStart();
    // The first-show work that showAtStart leaves to the event loop.
    (void)QTest::qWaitFor([this] { return window_->firstShowDone(); }, 60000);
    return *window_;
}

LNGroup* MainWindowFixture::addGroup(const std::string& name, LNGroup* parent)
{
    LNTreeInterface* facade = window_->treeInterface();
    // The raw pointer is kept before ownership moves into the tree, so the caller can refer to the
    // new group afterwards.
    auto* group = new LNGroup(0, name);
    // With no parent, the group goes under the element with id 1.
    facade->insertGroup(std::unique_ptr<LNGroup>(group), parent ? facade->find(parent) : facade->findById(1));
    return group;
}

LNDevice* MainWindowFixture::addDevice(LNGroup* group, const std::string& name, const std::string& ip)
{
    LNTreeInterface* facade = window_->treeInterface();
    auto* device = new LNDevice(0, group, name, ip);
    facade->insertDevice(std::unique_ptr<LNDevice>(device), facade->find(group));
    return device;
}

LNMonitor* MainWindowFixture::addMonitor(LNDevice* device, const std::string& name, int port, bool start)
{
    LNTreeInterface* facade = window_->treeInterface();
    auto* monitor = new LNMonitor(0, device, name, MonitorTcp, 1);
    monitor->setParam("serverPort", std::to_string(port));
    // A 2-second timeout keeps checks against closed ports short.
    monitor->setTimeout(2);
    facade->insertMonitor(std::unique_ptr<LNMonitor>(monitor), facade->find(device), start);
    return monitor;
}

void MainWindowFixture::rebuild()
{
    window_->treePresenter()->rebuild();
}

QAction* MainWindowFixture::action(const std::string& name) const
{
    // Looks first for an action with that object name, then for a menu with it, returning the
    // action that opens that menu.
    if (auto* item = window_->findChild<QAction*>(QString::fromStdString(name)))
        return item;
    auto* menu = window_->findChild<QMenu*>(QString::fromStdString(name));
    return menu ? menu->menuAction() : nullptr;
}

namespace {

// An item the user can reach: enabled, and offered by at least one enabled
// menu bar, toolbar or menu whose own item is reachable in turn. A menu no
// item opens is a pop-up, reached by the context menu.
bool reachableItem(const QAction* item, int depth)
{
    // The depth limit of 8 ends the search on deeply nested or cyclic menu chains.
    if (!item->isEnabled() || depth > 8)
        return false;
    const QList<QObject*> owners = item->associatedObjects();
    if (owners.isEmpty())
        return true;
    for (QObject* owner : owners) {
        if (auto* menu = qobject_cast<QMenu*>(owner)) {
            if (!menu->isEnabled())
                continue;
            const QAction* opener = menu->menuAction();
            // A menu whose opener belongs to nothing is a pop-up and counts as reachable.
            // Otherwise the opener must be reachable in turn, one level deeper.
            if (opener->associatedObjects().isEmpty() || reachableItem(opener, depth + 1))
                return true;
        } else if (auto* widget = qobject_cast<QWidget*>(owner); widget && widget->isEnabled()) {
            return true;
        }
    }
    return false;
}

} // namespace

bool MainWindowFixture::trigger(const std::string& name) const
{
    QAction* item = action(name);
    if (!item || !reachableItem(item, 0))
        return false;
    item->trigger();
    return true;
}

void MainWindowFixture::selectNode(int elementId) const
{
    LNTreePresenter* presenter = window_->treePresenter();
    presenter->selectNode(presenter->nodeIndexOf(elementId));
}

void MainWindowFixture::selectRows(const std::vector<int>& rows) const
{
    auto* list = window_->findChild<QTreeView*>("lstMonitors");
    QItemSelectionModel* selection = list->selectionModel();
    selection->clearSelection();
    // Each row is selected whole from column 0; an empty list leaves nothing selected after the
    // clear.
    for (int row : rows)
        selection->select(list->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

int MainWindowFixture::rowCount() const
{
    return window_->treePresenter()->listModel()->size();
}

std::vector<std::string> MainWindowFixture::nodeCaptions() const
{
    std::vector<std::string> captions;
    // Captions come in the tree model's node order.
    for (const NetTreeModel::Node* node : window_->treePresenter()->treeModel()->nodesInOrder())
        captions.push_back(node->caption.toStdString());
    return captions;
}
