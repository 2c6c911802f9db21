#include "support/MainWindowFixture.h"

#include "forms/ActionPropRules.h"
#include "forms/DeviceTypes.h"
#include "forms/TFrmActionProp.h"
#include "forms/TFrmHelp.h"
#include "forms/TFrmOptions.h"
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
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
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

// Whether a picture shows anything.
bool drawsSomething(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

// Whether an entry's picture is on screen: its place in the widget looks
// otherwise once the picture is taken away.
bool pictureOnScreen(QWidget* widget, QAction* item, const QRect& place)
{
    const QImage with = widget->grab().toImage().copy(place);
    const QIcon picture = item->icon();
    item->setIcon(QIcon());
    QApplication::processEvents();
    const QImage without = widget->grab().toImage().copy(place);
    item->setIcon(picture);
    QApplication::processEvents();
    return with != without;
}

// The menus that are plain lists of choices: columns, languages and the
// tree's caption modes.
bool plainList(const QMenu* menu)
{
    const QString name = menu->objectName();
    return name == "pmColumns" || name == "miFileLanguages" || name == "pmTreeViewmode";
}

// Every shown entry of a menu or toolbar has a picture, and no two of them
// share one.
void expectEveryEntryPictured(const std::string& where, const QList<QAction*>& items, int size)
{
    SCOPED_TRACE(where);
    std::vector<std::pair<std::string, QImage>> shown;
    for (QAction* item : items) {
        if (!item->isVisible() || item->isSeparator())
            continue;
        const std::string name = item->menu() ? item->menu()->objectName().toStdString() : item->objectName().toStdString();
        const QImage picture = look(item->icon(), size);
        EXPECT_FALSE(item->icon().isNull() || !drawsSomething(picture))
            << name << " \"" << item->text().toStdString() << "\" has no picture";
        shown.emplace_back(name, picture);
    }
    expectNoTwoAlike(where, shown);
}

// A submenu's entry does not show the picture of an entry inside it (at any
// depth): the two would read as one command.
void expectSubmenusPicturedApart(const std::string& where, const QList<QAction*>& items, int size)
{
    for (QAction* item : items) {
        if (!item->isVisible() || !item->menu() || item->icon().isNull())
            continue;
        const QImage picture = look(item->icon(), size);
        std::vector<QMenu*> inside{item->menu()};
        while (!inside.empty()) {
            QMenu* menu = inside.back();
            inside.pop_back();
            for (QAction* entry : menu->actions()) {
                if (entry->menu())
                    inside.push_back(entry->menu());
                if (!entry->isSeparator() && !entry->icon().isNull()) {
                    EXPECT_NE(look(entry->icon(), size), picture)
                        << where << ": the submenu " << item->menu()->objectName().toStdString()
                        << " looks like its entry " << entry->objectName().toStdString();
                }
            }
        }
    }
}

// What a user sees of a popped-up menu: each entry's picture beside its text.
void expectMenuShowsPictures(QMenu* menu)
{
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    for (QAction* item : menu->actions()) {
        if (item->isVisible() && !item->isSeparator()) {
            EXPECT_TRUE(pictureOnScreen(menu, item, menu->actionGeometry(item)))
                << menu->objectName().toStdString() << ": " << item->text().toStdString();
        }
    }
    menu->hide();
    QApplication::processEvents();
}

TEST(WindowPictures, EveryEntryOfEveryMenuAndToolbarHasAPictureOfItsOwn)
{
    MainWindowFixture f;
    TFrmMainORV& window = f.make();
    ASSERT_TRUE(OrvIcons::themeAvailable());
    window.show();
    int menus = 0;
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        // Every menu of ours has a name; the unnamed one is the menu bar's
        // own overflow list of our menus.
        if (plainList(menu) || menu->objectName().isEmpty())
            continue;
        expectEveryEntryPictured(menu->objectName().toStdString(), menu->actions(), 16);
        expectSubmenusPicturedApart(menu->objectName().toStdString(), menu->actions(), 16);
        expectMenuShowsPictures(menu);
        ++menus;
    }
    EXPECT_GT(menus, 0);
    int bars = 0;
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        expectEveryEntryPictured(bar->objectName().toStdString(), bar->actions(), bar->iconSize().width());
        expectSubmenusPicturedApart(bar->objectName().toStdString(), bar->actions(), bar->iconSize().width());
        ++bars;
    }
    EXPECT_GT(bars, 0);
    // The map's tools, seen on the map's toolbar.
    ASSERT_TRUE(f.trigger("miViewMap"));
    auto* mapTools = window.findChild<QToolBar*>("tlbMap");
    ASSERT_NE(mapTools, nullptr);
    for (QAction* item : mapTools->actions()) {
        if (item->isVisible() && !item->isSeparator()) {
            EXPECT_TRUE(pictureOnScreen(mapTools, item, mapTools->actionGeometry(item)))
                << item->objectName().toStdString();
        }
    }
    // The hand is not offered where it could never be chosen.
    const QAction* hand = f.action("miMapHand");
    EXPECT_FALSE(hand->isVisible() && !hand->isEnabled());
}

// The monitor dialog's page buttons, its action bar and its kind list: every
// entry with its picture, the families as headings over their kinds.
TEST(WindowPictures, TheMonitorDialogsPagesActionBarAndKindsHavePictures)
{
    DialogFixture fixture;
    TFrmMonitorProp dialog{nullptr, &fixture.language};
    LNDevice device(1, nullptr, "host", "127.0.0.1");
    dialog.newMonitor(&device);
    dialog.show();
    QApplication::processEvents();
    std::vector<std::pair<std::string, QImage>> pages;
    for (QToolButton* button : {dialog.tiCommon, dialog.tiProbe, dialog.tiActions, dialog.tiAuth}) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_FALSE(button->icon().isNull());
        // On screen: the button with its picture differs from it without one.
        const QImage with = button->grab().toImage();
        const QIcon picture = button->icon();
        button->setIcon(QIcon());
        const QImage without = button->grab().toImage();
        button->setIcon(picture);
        EXPECT_NE(with, without);
        pages.emplace_back(button->objectName().toStdString(), look(picture, 32));
    }
    expectNoTwoAlike("page buttons", pages);
    std::vector<std::pair<std::string, QImage>> bar;
    for (QToolButton* button : {dialog.tiActionAdd, dialog.tiActionEdit, dialog.tiActionDelete, dialog.tiActionTest}) {
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
        bar.emplace_back(button->objectName().toStdString(), look(button->icon(), 16));
    }
    expectNoTwoAlike("action bar", bar);
    // The interval and time-out sliders show their pictures beside them.
    for (const char* name : {"imgInterval", "imgTimeout"}) {
        auto* label = dialog.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        const QImage shown = label->grab().toImage();
        const QPixmap picture = label->pixmap();
        label->setPixmap(QPixmap());
        EXPECT_NE(shown, label->grab().toImage()) << name;
        label->setPixmap(picture);
    }

    QComboBox* kinds = dialog.cboProbeType;
    std::vector<std::pair<std::string, QImage>> rows;
    for (int row = 0; row < kinds->count(); ++row) {
        const QIcon icon = kinds->itemIcon(row);
        EXPECT_FALSE(icon.isNull()) << kinds->itemText(row).toStdString();
        rows.emplace_back(kinds->itemText(row).toStdString(), look(icon, 16));
    }
    expectNoTwoAlike("kind list", rows);
    // Opened as a user opens it: a family row stands apart from its kinds.
    kinds->showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = kinds->view();
    const QImage list = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // How much of a row is drawn in the headings' colour.
    const QColor headingInk = kinds->itemData(TFrmMonitorProp::InternetRow, Qt::ForegroundRole).value<QBrush>().color();
    const auto inked = [&](int row) {
        const QRect at = view->visualRect(kinds->model()->index(row, 0));
        int count = 0;
        for (int y = at.top(); y <= at.bottom(); ++y)
            for (int x = at.left(); x <= at.right(); ++x)
                if (list.pixelColor(x, y).rgb() == headingInk.rgb())
                    ++count;
        return count;
    };
    const int families[] = {TFrmMonitorProp::InternetRow, TFrmMonitorProp::WindowsRow, TFrmMonitorProp::FileRow};
    for (const int family : families) {
        SCOPED_TRACE(kinds->itemText(family).toStdString());
        EXPECT_TRUE(kinds->itemData(family, Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(kinds->itemData(family + 1, Qt::FontRole).value<QFont>().bold());
        EXPECT_GT(inked(family), 0);
        EXPECT_EQ(inked(family + 1), 0);
        EXPECT_EQ(inked(family + 2), 0);
    }
    kinds->hidePopup();
}

// The other windows' toolbars: the action dialog's pages and colours, the
// options dialog's pages, the help window's buttons.
TEST(WindowPictures, EveryEntryOfTheDialogsToolbarsHasAPictureOfItsOwn)
{
    DialogFixture fixture;
    TFrmActionProp action{nullptr, &fixture.language, &fixture.options};
    TFrmOptions options{nullptr, &fixture.language};
    TFrmHelp help;
    for (QWidget* window : std::initializer_list<QWidget*>{&action, &options, &help}) {
        window->show();
        QApplication::processEvents();
        int bars = 0;
        for (QToolBar* bar : window->findChildren<QToolBar*>()) {
            expectEveryEntryPictured(window->objectName().toStdString() + "/" + bar->objectName().toStdString(),
                                     bar->actions(), bar->iconSize().width());
            ++bars;
        }
        EXPECT_GT(bars, 0) << window->objectName().toStdString();
        window->hide();
    }
}

// Every device type is one kind of picture: a tile of its own colour, told
// apart from every other type's at a glance.
TEST(WindowPictures, EveryDeviceTypeIsATileOfItsOwnColour)
{
    DialogFixture fixture;
    std::vector<QColor> tiles;
    for (int type = 0; type < DeviceTypes::kCount; ++type) {
        const char* name = DeviceTypes::kPictures[type];
        SCOPED_TRACE(name);
        const QImage image = OrvIcons::picture(name, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        // The tile's colour along all four edges, inside its border.
        const QColor tile = image.pixelColor(3, 16);
        EXPECT_EQ(tile.alpha(), 255);
        EXPECT_EQ(image.pixelColor(28, 16), tile);
        EXPECT_EQ(image.pixelColor(16, 3), tile);
        EXPECT_EQ(image.pixelColor(16, 28), tile);
        for (const QColor& other : tiles) {
            const int distance = std::abs(tile.red() - other.red()) + std::abs(tile.green() - other.green()) +
                                 std::abs(tile.blue() - other.blue());
            EXPECT_GT(distance, 60) << tile.name().toStdString() << " near " << other.name().toStdString();
        }
        tiles.push_back(tile);
    }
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

namespace {

// How much two 16-pixel pictures share their outline: the pixels both draw
// over the pixels either draws. A line picture redrawn in another style
// (two pens, two globes) stays far above what two different signs share.
double sharedOutline(const QImage& a, const QImage& b)
{
    int both = 0;
    int either = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inA = qAlpha(a.pixel(x, y)) > 100;
            const bool inB = qAlpha(b.pixel(x, y)) > 100;
            both += inA && inB;
            either += inA || inB;
        }
    return either == 0 ? 1.0 : static_cast<double>(both) / either;
}
constexpr double kLookAlike = 0.65;

// Pixels drawn in a strong colour: none in a line picture.
int colouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 100 && c.hsvSaturation() > 80)
                ++count;
        }
    return count;
}

// The kind list mixed the theme's full-colour pictures with its line ones,
// and three of its rows were globes: all line pictures now, no two of one
// outline.
TEST(WindowPictures, TheKindListIsLinePicturesNoTwoOfOneOutline)
{
    DialogFixture fixture;
    TFrmMonitorProp dialog{nullptr, &fixture.language};
    LNDevice device(1, nullptr, "host", "127.0.0.1");
    dialog.newMonitor(&device);
    QComboBox* kinds = dialog.cboProbeType;
    std::vector<std::pair<std::string, QImage>> rows;
    for (int row = 0; row < kinds->count(); ++row) {
        rows.emplace_back(kinds->itemText(row).toStdString(), look(kinds->itemIcon(row), 16));
        EXPECT_EQ(colouredPixels(rows.back().second), 0) << rows.back().first;
    }
    for (std::size_t a = 0; a < rows.size(); ++a)
        for (std::size_t b = a + 1; b < rows.size(); ++b)
            EXPECT_LT(sharedOutline(rows[a].second, rows[b].second), kLookAlike)
                << rows[a].first << " looks like " << rows[b].first;
}

// Quillmark's and Planwright's items in the Tools menu were two pens.
TEST(WindowPictures, TheCompanionProgramsLookApart)
{
    MainWindowFixture f;
    f.make();
    const QImage quillmark = look(f.action("miToolsStartQMK")->icon(), 16);
    const QImage planwright = look(f.action("sptbxtmToolsStartPW")->icon(), 16);
    ASSERT_TRUE(drawsSomething(quillmark));
    ASSERT_TRUE(drawsSomething(planwright));
    EXPECT_LT(sharedOutline(quillmark, planwright), kLookAlike);
}

} // namespace
