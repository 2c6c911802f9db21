#include "support/MainWindowFixture.h"

#include "forms/ActionPropRules.h"
#include "forms/DeviceTypes.h"
#include "forms/TFrmMonitorProp.h"
#include "logs/LCActionRecord.h"
#include "model/LNAction.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "support/DialogFixture.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"
#include "views/NetTreeModel.h"
#include "views/OrvIcons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <map>
#include <string>
#include <vector>

namespace {

QImage look(const QIcon& icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pictures shown by the visible items of a toolbar or menu, by caption.
std::vector<std::pair<std::string, QImage>> shownPictures(const QList<QAction*>& items, int size)
{
    std::vector<std::pair<std::string, QImage>> shown;
    for (QAction* item : items)
        if (item->isVisible() && !item->isSeparator() && !item->icon().isNull())
            shown.emplace_back(item->objectName().toStdString(), look(item->icon(), size));
    return shown;
}

void expectNoTwoAlike(const std::string& where, const std::vector<std::pair<std::string, QImage>>& shown)
{
    for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b)
            EXPECT_NE(shown[a].second, shown[b].second)
                << where << ": " << shown[a].first << " looks like " << shown[b].first;
}

TEST(WindowPictures, NoTwoPicturesAlikeInAToolbarAMenuOrTheLogPageSelector)
{
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    ASSERT_TRUE(OrvIcons::themeAvailable());
    int bars = 0;
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        const auto shown = shownPictures(bar->actions(), bar->iconSize().width());
        expectNoTwoAlike(bar->objectName().toStdString(), shown);
        ++bars;
    }
    EXPECT_GE(bars, 3);
    int menus = 0;
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        expectNoTwoAlike(menu->objectName().toStdString(), shownPictures(menu->actions(), 16));
        ++menus;
    }
    EXPECT_GE(menus, 5);
    // The Map menu's items look like their toolbar buttons.
    const std::pair<const char*, const char*> mapItems[] = {{"miMapArrow", "tmiArrow"},
                                                            {"miMapConnectorAdd", "tmiConnectorAdd"},
                                                            {"miMapGridShow", "tmiGridShow"},
                                                            {"miMapGridAlign", "tmiGridAlign"}};
    for (const auto& [item, button] : mapItems)
        EXPECT_EQ(look(f.action(item)->icon(), 16), look(f.action(button)->icon(), 16)) << item;
    // The four log pages: four pictures, none alike.
    auto* selector = window.findChild<QToolBar*>("tlbLogSelector");
    ASSERT_NE(selector, nullptr);
    const auto logPages = shownPictures(selector->actions(), 16);
    EXPECT_EQ(logPages.size(), 4u);
    expectNoTwoAlike("log pages", logPages);
}

// Each device type has its own picture, the same one in the tree, on the map
// and in the device dialog's type list.
TEST(WindowPictures, EachDeviceTypeHasItsOwnPictureInTheTreeAndOnTheMap)
{
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    LNGroup* group = f.addGroup("kinds");
    std::map<int, int> typeOfId;
    for (int type = 0; type < DeviceTypes::kCount; ++type) {
        LNDevice* device = f.addDevice(group, "d" + std::to_string(type));
        device->setDevType(type);
        typeOfId[device->id()] = type;
    }
    f.rebuild();

    auto* tree = window.findChild<QTreeView*>("trvNet");
    ASSERT_NE(tree, nullptr);
    QAbstractItemModel* model = tree->model();
    std::map<int, QImage> treePictures;
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex at = model->index(row, 0, parent);
            pending.push_back(at);
            const auto it = typeOfId.find(at.data(NetTreeModel::ElementIdRole).toInt());
            if (it != typeOfId.end())
                treePictures[it->second] = look(at.data(Qt::DecorationRole).value<QIcon>(), 16);
        }
    }
    ASSERT_EQ(treePictures.size(), static_cast<std::size_t>(DeviceTypes::kCount));

    // On the map each device is drawn at its position over the white ground.
    LNDevice* first = nullptr;
    for (const auto& [id, type] : typeOfId) {
        auto* device = static_cast<LNDevice*>(*window.treeInterface()->findById(id));
        device->setPosition(20 + (type % 5) * 120, 20 + (type / 5) * 110);
        if (type == 0)
            first = device;
    }
    ASSERT_NE(first, nullptr);
    f.selectNode(first->id());
    ASSERT_TRUE(f.trigger("miViewMap"));
    // Nothing selected on the map: no highlight over the pictures.
    first->setSelected(false);
    auto* canvas = window.findChild<QWidget*>("pbxMap");
    ASSERT_NE(canvas, nullptr);
    canvas->update();
    QApplication::processEvents();
    const QImage map = canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    std::vector<QImage> onMap;
    for (int type = 0; type < DeviceTypes::kCount; ++type) {
        SCOPED_TRACE(DeviceTypes::kPictures[type]);
        EXPECT_EQ(treePictures[type], look(OrvIcons::icon(DeviceTypes::kPictures[type], 16), 16));
        QImage expected(32, 32, QImage::Format_ARGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.drawPixmap(0, 0, OrvIcons::icon(DeviceTypes::kPictures[type], 32).pixmap(32, 32));
        painter.end();
        onMap.push_back(map.copy(20 + (type % 5) * 120, 20 + (type / 5) * 110, 32, 32));
        EXPECT_EQ(onMap.back(), expected);
        for (int other = 0; other < type; ++other) {
            EXPECT_NE(treePictures[type], treePictures[other]) << DeviceTypes::kPictures[other];
            EXPECT_NE(onMap.back(), onMap[static_cast<std::size_t>(other)]) << DeviceTypes::kPictures[other];
        }
    }
}

TEST(WindowPictures, EveryActionLogRowShowsItsKindsPicture)
{
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    for (int kind = 1; kind <= ActionPropRules::kKinds; ++kind) {
        LCActionRecord r;
        r.setField("TIME_STAMP", "t" + std::to_string(kind));
        r.setField("ACTION_NAME", ActionPropRules::kKindTexts[static_cast<std::size_t>(kind)]);
        r.setField("MONITOR_NAME", "web");
        r.setField("RESULT", "done");
        r.setIntField("ACTION_TYPE", kind);
        f.actionLog.add(r);
    }
    window.tmrLoggingTimer();
    auto* list = window.findChild<QTreeWidget*>("lstActionLog");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), ActionPropRules::kKinds);
    std::vector<QImage> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        // The newest (the highest kind) is on top.
        const int kind = ActionPropRules::kKinds - i;
        const QImage shown = look(list->topLevelItem(i)->icon(0), 16);
        EXPECT_EQ(shown, look(OrvIcons::icon(ActionPropRules::kListImages[static_cast<std::size_t>(kind)], 16), 16))
            << kind;
        for (const QImage& before : rows)
            EXPECT_NE(shown, before) << kind;
        rows.push_back(shown);
    }
}

// The monitor dialog's action list shows each action with its kind's picture.
TEST(WindowPictures, TheMonitorDialogsActionRowsShowTheirKindsPicture)
{
    DialogFixture fixture;
    TFrmMonitorProp dialog{nullptr, &fixture.language};
    LNDevice device(1, nullptr, "host", "127.0.0.1");
    LNMonitor monitor(41, &device, "disk", 19, 60);
    for (int kind = 1; kind <= ActionPropRules::kKinds; ++kind) {
        LNAction* action = LNActionFactory::create(kind, &monitor);
        action->setName("a" + std::to_string(kind));
        monitor.addAction(action);
    }
    dialog.editMonitor(&monitor);
    ASSERT_EQ(dialog.lstActions->topLevelItemCount(), ActionPropRules::kKinds);
    std::vector<QImage> rows;
    for (int i = 0; i < dialog.lstActions->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = dialog.lstActions->topLevelItem(i);
        const LNAction* action = monitor.findAction(row->text(2).toInt());
        ASSERT_NE(action, nullptr);
        const QImage shown = look(row->icon(0), 16);
        EXPECT_EQ(shown, look(OrvIcons::icon(ActionPropRules::kindPicture(action->type()), 16), 16)) << action->type();
        for (const QImage& before : rows)
            EXPECT_NE(shown, before) << action->type();
        rows.push_back(shown);
    }
}

} // namespace
