#include "planwright/window/TForm1.h"

#include "planwright/window/PWSourceTree.h"
#include "planwright/window/PWStrings.h"
#include "planwright/window/PWTreeModel.h"
#include "core/sample/OrvSample.h"
#include "forms/ElidedLabel.h"
#include "forms/KeysAfterModal.h"
#include "TempDir.h"
#include "qt/HelpPageNames.h"
#include "qt/MnemonicCheck.h"
#include "qt/OutsideTexts.h"
#include "qt/QtApplication.h"
#include "qt/ScreenText.h"
#include "qt/UserInput.h"
#include "views/OrvIcons.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModelTester>
#include <QTest>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QStatusBar>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QModelIndex>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QHeaderView>
#include <QMessageBox>
#include <QWindow>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <algorithm>
#include <deque>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

struct Script
{
    std::deque<QString> files;
    std::deque<QString> inputs;  // "\x18" cancels
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<QString> messages;
    std::vector<QString> starts;  // "open:<folder>" or "save:<proposed name>"
};

class ScriptedDialogs : public PWDialogs
{
public:
    explicit ScriptedDialogs(Script& s) : s_(s) {}
    QString openFile(QWidget*, const QString& folder) override
    {
        s_.starts.push_back("open:" + folder);
        return next(s_.files);
    }
    QString saveFile(QWidget*, const QString& proposed) override
    {
        s_.starts.push_back("save:" + proposed);
        return next(s_.files);
    }
    bool inputText(QWidget*, const QString& title, const QString& prompt, QString& value) override
    {
        EXPECT_EQ(title, "Add group");
        EXPECT_EQ(prompt, "Enter group name");
        value = next(s_.inputs);
        return value != "\x18";
    }
    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons) override
    {
        s_.messages.push_back(title + "|" + text);
        if (s_.answers.empty())
            return QMessageBox::Ok;
        const QMessageBox::StandardButton b = s_.answers.front();
        s_.answers.pop_front();
        return b;
    }

private:
    static QString next(std::deque<QString>& q)
    {
        if (q.empty()) {
            ADD_FAILURE() << "unexpected dialog";
            return {};
        }
        QString v = q.front();
        q.pop_front();
        return v;
    }
    Script& s_;
};

QApplication& app()
{
    return testApplication();
}

std::string shape(const LCXmlElement& e)
{
    std::string s;
    for (const LCXmlElement& c : e.children()) {
        if (c.name() == "Probe" || c.name() == "Action" || c.name() == "Connections")
            continue;
        s += (s.empty() ? "" : " ") + c.attribute("id");
        const std::string inner = shape(c);
        if (!inner.empty())
            s += "(" + inner + ")";
    }
    return s;
}

struct Window
{
    // The sample orv writes, or the given file text.
    explicit Window(const std::string& text = {})
    {
        app();
        if (text.empty())
            writeOrvSample(dir.file("orv.xml"));
        else
            dir.write("orv.xml", text);
        form = std::make_unique<TForm1>(std::make_unique<ScriptedDialogs>(script));
        form->show();
        script.files.push_back(QString::fromStdString(dir.file("orv.xml")));
        form->itemLoadClick();
        QApplication::processEvents();
    }
    LCXmlElement e(int id) { return byId(form->document().root(), id); }
    void check(int id, bool on)
    {
        PWTreeModel* m = form->targetModel();
        ASSERT_TRUE(m->setData(m->indexOf(e(id)), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    void choose(int id)
    {
        form->vtvSelect->setCurrentIndex(form->sourceModel()->indexOf(e(id)));
    }

    TempDir dir;
    Script script;
    std::unique_ptr<TForm1> form;
};

using O = OrvSample;

} // namespace

TEST(TForm1, StartsWithTheTextsAndNothingEnabledUntilALoad)
{
    app();
    Script script;
    TForm1 form(std::make_unique<ScriptedDialogs>(script));
    EXPECT_EQ(form.windowTitle(), "Planwright");
    EXPECT_EQ(form.subitemProject->title().remove(QLatin1Char('&')), "Project");
    EXPECT_EQ(form.itemCopySave->text(), "Copy monitors and save project");
    EXPECT_EQ(form.TabControl1->tabText(2), "Edit structure");
    EXPECT_EQ(form.CheckBox2->text().remove(QLatin1Char('&')), "All");
    EXPECT_FALSE(form.vtvSelect->isEnabled());
    EXPECT_FALSE(form.itemCopySave->isEnabled());
    EXPECT_FALSE(form.itemSave->isEnabled());
    EXPECT_FALSE(form.itemSave->isVisible());
    EXPECT_EQ(form.sourceModel()->rowCount(), 0);
    EXPECT_EQ(form.findChild<QTreeView*>("vtvCheck"), form.vtvCheck);
    // Its own picture, the one orv's Tools menu shows for it.
    const QImage shown = form.windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(form.windowIcon().isNull());
    EXPECT_EQ(shown, OrvIcons::icon("QPW_MAINICON", 32).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
}

// The help page names the window's captions as the window shows them on
// each of its tabs.
TEST(TForm1, TheHelpPageNamesTheWindowsCaptions)
{
    app();
    Script script;
    TForm1 form(std::make_unique<ScriptedDialogs>(script));
    QStringList shown;
    for (int tab = 0; tab < form.TabControl1->count(); ++tab) {
        form.TabControl1->setCurrentIndex(tab);
        shown += HelpPageNames::captionsOf(form).values();
    }
    QFile file(ORV_SOURCE_DIR "/programfolder/help/qplhelp-en/planwright.html");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int named = 0;
    const QStringList unknown = HelpPageNames::unknownFields(QString::fromUtf8(file.readAll()), {&form},
                                                             HelpPageNames::Names::InTablesAndBold, shown, named);
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(" | ").toStdString();
    EXPECT_GE(named, 10);
}

TEST(TForm1, AMixedTargetRowATabSwitchAndBackCopiesOnlyToCheckedDevices)
{
    Window w;
    EXPECT_EQ(w.form->sourceModel()->data(w.form->sourceModel()->index(0, 0), Qt::DisplayRole).toString(), "My Network Places");
    w.choose(O::kRouter);
    EXPECT_EQ(w.form->CheckListBox1->count(), 2);
    EXPECT_TRUE(w.form->CheckBox2->isEnabled());
    w.form->CheckBox2->click();
    EXPECT_FALSE(w.form->itemCopySave->isEnabled()) << "no target yet";
    w.check(O::kPrinter, true);
    EXPECT_TRUE(w.form->itemCopySave->isEnabled());
    PWTreeModel* m = w.form->targetModel();
    EXPECT_EQ(m->data(m->indexOf(w.e(O::kSiteB)), Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);

    w.form->TabControl1->setCurrentIndex(1);
    // As shown: the '&' before its letter is no character of the text.
    EXPECT_EQ(w.form->Label1->text().remove(QLatin1Char('&')), "Select base monitor:");
    EXPECT_EQ(w.form->CheckListBox1->count(), 0) << "a device is no source for actions";
    w.form->TabControl1->setCurrentIndex(0);
    EXPECT_EQ(m->data(m->indexOf(w.e(O::kDeep)), Qt::CheckStateRole).toInt(), Qt::Unchecked) << "marks never spread";
    w.choose(O::kRouter);
    w.form->CheckBox2->click();
    ASSERT_TRUE(w.form->itemCopySave->isEnabled());
    w.script.files.push_back(QString::fromStdString(w.dir.file("new.xml")));
    w.form->itemCopySave->trigger();
    EXPECT_TRUE(w.script.messages.empty());
    EXPECT_EQ(shape(w.form->document().root()), "5(6(7 8) 9) 10(11(12) 13(15 16) 14)");
    EXPECT_EQ(readWithOrv(w.dir.file("new.xml")).problem, "");
}

TEST(TForm1, DropsOntoAboveAndBelowRows)
{
    const std::string start = "5(6(7 8) 9) 10(11(12) 13 14)";
    struct Case { const char* name; int dragged; int target; int where; const char* after; };  // where: -1 above, 0 on, 1 below
    const Case cases[] = {
        {"device on a group of devices", O::kSwitch, O::kInner, 0, "5(6(7 8)) 10(11(12 9) 13 14)"},
        {"device on a group holding groups", O::kSwitch, O::kSiteB, 0, "5(6(7 8)) 10(11(12) 13 14 9)"},
        {"device on the root", O::kSwitch, 0, 0, ""},
        {"device above a device", O::kSwitch, O::kRouter, -1, "5(9 6(7 8)) 10(11(12) 13 14)"},
        {"device below a device elsewhere", O::kRouter, O::kPrinter, 1, "5(9) 10(11(12) 13 6(7 8) 14)"},
        {"group below a group", O::kSiteA, O::kSiteB, 1, "10(11(12) 13 14) 5(6(7 8) 9)"},
        {"group on a group", O::kSiteA, O::kSiteB, 0, ""},
        {"monitor on a device", O::kFtp, O::kSwitch, 0, "5(6(8) 9(7)) 10(11(12) 13 14)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.form->TabControl1->setCurrentIndex(2);
        w.form->CheckBox1->click();
        ASSERT_TRUE(w.form->CheckBox1->isChecked());
        PWSourceTree* tree = w.form->vtvSelect;
        tree->expandAll();
        QApplication::processEvents();
        PWTreeModel* m = w.form->sourceModel();
        const QModelIndex from = m->indexOf(w.e(c.dragged));
        const QModelIndex to = c.target ? m->indexOf(w.e(c.target)) : m->index(0, 0);
        ASSERT_TRUE(from.isValid());
        ASSERT_TRUE(to.isValid());
        std::unique_ptr<QMimeData> mime(m->mimeData({from}));
        const QRect r = tree->visualRect(to);
        ASSERT_FALSE(r.isEmpty());
        const QPoint at(r.center().x(), c.where < 0 ? r.top() + 1 : c.where > 0 ? r.bottom() - 1 : r.center().y());
        // Qt hands moves and drops to the widget that accepted the enter.
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        const bool allowed = *c.after != 0;
        EXPECT_EQ(move.isAccepted(), allowed);
        QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &drop);
        EXPECT_EQ(shape(w.form->document().root()), allowed ? c.after : start);
        if (!allowed)
            continue;
        EXPECT_TRUE(m->indexOf(w.e(c.dragged)).isValid()) << "the tree shows the row in its new place";
        w.script.files.push_back(QString::fromStdString(w.dir.file("moved.xml")));
        w.form->itemSaveAs->trigger();
        EXPECT_TRUE(w.script.messages.empty());
        EXPECT_EQ(readWithOrv(w.dir.file("moved.xml")).problem, "");
    }
}

// A device dragged onto the 99th nested group was saved into a file that
// neither program loads. Drops keep within the nesting limit: one that
// would pass it is refused in the limit's words, one onto the last level
// is saved and loads in both programs.
TEST(TForm1, DropsKeepWithinTheNestingLimitAndWhatIsSavedLoadsInBothPrograms)
{
    const std::string after =
        "<Group id=\"80000\" name=\"flat\"><Device id=\"80001\" name=\"mover\" ipAddress=\"127.0.0.1\">"
        "<Monitor id=\"80002\" name=\"m\" type=\"ICMP\"><Probe host=\"h\"/><Action type=\"1\"><message>hi</message></Action>"
        "</Monitor></Device><Group id=\"80003\" name=\"sub\"><Device id=\"80004\" name=\"d\" ipAddress=\"127.0.0.2\"/></Group></Group>";
    const std::string limit = "groups and devices nest at most 100 levels deep, and so do the elements inside a monitor";
    struct Case { const char* name; int dragged; int target; int where; const char* refusal; };  // where: -1 above, 0 on
    const Case cases[] = {
        {"a device with its monitor onto the 99th group", 80001, 99, 0, nullptr},
        {"a device onto the 100th group", 80001, 70001, 0, "a device on level 101"},
        {"a group holding a device beside the 100th group", 80003, 70001, -1, "a device on level 101"},
        {"a group holding a device beside the 99th group", 80003, 99, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(nestedGroups(99, "<Group id=\"70001\" name=\"last\"/>", after));
        ASSERT_TRUE(w.script.messages.empty()) << w.script.messages.front().toStdString();
        w.form->TabControl1->setCurrentIndex(2);
        w.form->CheckBox1->click();
        PWSourceTree* tree = w.form->vtvSelect;
        tree->expandAll();
        QApplication::processEvents();
        PWTreeModel* m = w.form->sourceModel();
        const QModelIndex from = m->indexOf(w.e(c.dragged));
        const QModelIndex to = m->indexOf(w.e(c.target));
        ASSERT_TRUE(from.isValid());
        ASSERT_TRUE(to.isValid());
        std::unique_ptr<QMimeData> mime(m->mimeData({from}));
        tree->scrollTo(to);
        QApplication::processEvents();
        const QRect r = tree->visualRect(to) & tree->viewport()->rect();
        ASSERT_FALSE(r.isEmpty()) << "the deep row can be reached";
        const QPoint at(r.center().x(), c.where < 0 ? r.top() + 1 : r.center().y());
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        EXPECT_TRUE(move.isAccepted()) << "a drop the rules allow goes through, to be refused with its reason";
        const std::string before = shape(w.form->document().root());
        QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &drop);
        if (c.refusal) {
            EXPECT_EQ(shape(w.form->document().root()), before);
            ASSERT_EQ(w.script.messages.size(), 1u);
            EXPECT_EQ(w.script.messages[0].toStdString(),
                      "Planwright|The rows were not moved: this move puts " + std::string(c.refusal) + ": " + limit + ".");
            continue;
        }
        EXPECT_NE(shape(w.form->document().root()), before);
        EXPECT_TRUE(w.script.messages.empty());
        w.script.files.push_back(QString::fromStdString(w.dir.file("moved.xml")));
        w.form->itemSaveAs->trigger();
        EXPECT_TRUE(w.script.messages.empty());
        EXPECT_EQ(readWithOrv(w.dir.file("moved.xml")).problem, "");
        PWDocument again;
        std::string error;
        EXPECT_TRUE(again.load(w.dir.file("moved.xml"), error)) << error;
    }
}

// "Copy ... and save project" made its copies before the save; after a
// declined or refused save they stayed, and the command tried again copied
// every monitor twice. A copy lands only with its save.
TEST(TForm1, ACopyLandsOnlyWithItsSaveSoARetryCopiesOnce)
{
    const std::string start = "5(6(7 8) 9) 10(11(12) 13 14)";
    const std::string copied = "5(6(7 8) 9) 10(11(12) 13(15 16) 14)";
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused save" : "declined save");
        Window w;
        w.choose(O::kRouter);
        w.form->CheckBox2->click();
        w.check(O::kPrinter, true);
        ASSERT_TRUE(w.form->itemCopySave->isEnabled());
        const std::string loaded = w.dir.file("orv.xml");
        if (refused) {
            w.script.files.push_back(QString::fromStdString(w.dir.file("missing/copied.xml")));
        } else {
            // Another program saved the loaded file: the question is answered No.
            w.dir.write("orv.xml", w.dir.read("orv.xml") + "\n");
            w.script.files.push_back(QString::fromStdString(loaded));
            w.script.answers = {QMessageBox::No};
        }
        w.form->itemCopySave->trigger();
        ASSERT_EQ(w.script.messages.size(), 1u);
        EXPECT_EQ(shape(w.form->document().root()), start) << "the copies went with the save";
        EXPECT_FALSE(w.form->document().isChanged());

        w.script.messages.clear();
        w.script.answers = {QMessageBox::Yes};
        w.script.files.push_back(QString::fromStdString(w.dir.file("copied.xml")));
        w.form->itemCopySave->trigger();
        EXPECT_TRUE(w.script.messages.empty()) << w.script.messages.front().toStdString();
        EXPECT_EQ(shape(w.form->document().root()), copied) << "one copy of each monitor, with the ids the first try would have given";
        EXPECT_EQ(readWithOrv(w.dir.file("copied.xml")).problem, "");
    }
}

TEST(TForm1, GroupsAddedAndRemovedThroughTheContextMenu)
{
    Window w;
    w.form->TabControl1->setCurrentIndex(2);
    w.script.inputs = {"Foo", "foo", "\x18"};
    w.form->itemAddGroup->trigger();
    w.form->itemAddGroup->trigger();
    w.form->itemAddGroup->trigger();
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0], "Planwright|Group name must be unique.");
    const std::vector<LCXmlElement> top = w.form->document().root().children();
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[2].attribute("name"), "Foo");
    EXPECT_EQ(top[3].name(), "Connections");
    PWTreeModel* m = w.form->targetModel();
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 3) << "the target tree shows the new group";

    w.form->vtvSelect->setCurrentIndex(w.form->sourceModel()->indexOf(w.e(O::kSiteA)));
    w.script.answers = {QMessageBox::No, QMessageBox::Yes};
    w.form->itemRemoveGroup->trigger();
    EXPECT_TRUE(w.e(O::kSiteA));
    w.form->itemRemoveGroup->trigger();
    EXPECT_FALSE(w.e(O::kSiteA));
    EXPECT_FALSE(w.e(O::kFtp)) << "its monitors went with it";
    EXPECT_EQ(w.script.messages.back(), "Remove nodes|Do you want to remove selected nodes?");

    // Loading over the changes asks first; Cancel keeps them.
    w.script.answers = {QMessageBox::Cancel};
    w.form->itemLoadClick();
    EXPECT_EQ(w.script.messages.back(), "Planwright|The project has changed. Do you want to save it?");
    EXPECT_FALSE(w.e(O::kSiteA));
    w.script.answers = {QMessageBox::No};
    w.script.files.push_back(QString::fromStdString(w.dir.file("orv.xml")));
    w.form->itemLoadClick();
    EXPECT_TRUE(w.e(O::kSiteA)) << "the file as it was";
    EXPECT_FALSE(w.form->document().isChanged());
}

// A load error was the parser's bare line, where a save error leads with
// what failed.
TEST(TForm1, ARefusedFileIsReportedAndTheLoadedOneStays)
{
    const struct
    {
        const char* text;
        const char* why;
    } kCases[] = {
        {"<Project/>", "the document element is <Project>, not <NetProject>"},
        {"<NetProject><Group></NetProject>", "Start-end tags mismatch at byte 21"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Window w;
        w.dir.write("bad.xml", c.text);
        w.script.files.push_back(QString::fromStdString(w.dir.file("bad.xml")));
        w.form->itemLoadClick();
        ASSERT_EQ(w.script.messages.size(), 1u);
        EXPECT_EQ(w.script.messages[0].toStdString(),
                  "Planwright|The project could not be loaded from " + w.dir.file("bad.xml") + ": " + c.why + ".");
        EXPECT_TRUE(w.e(O::kSiteA));
    }
}

namespace {

// A project whose group "big" (id 5) holds `devices` devices (ids from 100)
// with two monitors each, beside a group "small" (id 6) with one device.
std::string bigGroup(int devices)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\"><Group id=\"5\" name=\"big\" groupType=\"1\">";
    int id = 100;
    for (int d = 0; d < devices; ++d) {
        xml += "<Device id=\"" + std::to_string(id++) + "\" name=\"d" + std::to_string(d) + "\" ipAddress=\"127.0.0.1\">";
        for (int m = 0; m < 2; ++m)
            xml += "<Monitor id=\"" + std::to_string(id++) + "\" name=\"m\"/>";
        xml += "</Device>";
    }
    xml += "</Group><Group id=\"6\" name=\"small\" groupType=\"1\"><Device id=\"7\" name=\"s\" ipAddress=\"127.0.0.2\"/>"
           "</Group><Connections/></NetProject>\n";
    return xml;
}

} // namespace

// A click on a check box repainted every row of the tree, also rows never
// shown, and each index gathered all its siblings: seconds for one group
// of thousands of devices. The models still pass Qt's own checks.
TEST(TForm1, AClickAnnouncesOnlyTheRowsItChanged)
{
    Window w(bigGroup(3000));
    PWTreeModel* m = w.form->targetModel();
    w.form->TabControl1->setCurrentIndex(1);  // devices show their monitors
    const QModelIndex big = m->indexOf(w.e(5));
    w.form->vtvCheck->expand(big);
    QApplication::processEvents();
    ASSERT_EQ(m->rowCount(big), 3000);
    EXPECT_EQ(m->index(2999, 0, big), m->indexOf(w.e(100 + 3 * 2999)));
    EXPECT_EQ(m->parent(m->index(1234, 0, big)), big);

    int announced = 0;
    // Ends before the counter does: the window's closing may still announce.
    QObject counting;
    QObject::connect(m, &QAbstractItemModel::dataChanged, &counting, [&] { ++announced; });
    w.check(100 + 3 * 10, true);
    EXPECT_LE(announced, 5) << "the device, its group, the root and at most the rows shown below it";
    EXPECT_EQ(m->data(big, Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    EXPECT_EQ(m->data(m->index(10, 0, big), Qt::CheckStateRole).toInt(), Qt::Checked);
    announced = 0;
    w.check(5, true);
    EXPECT_LE(announced, 4);
    EXPECT_EQ(m->data(m->index(2999, 0, big), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST(TForm1, TheTreeModelsPassQtsModelChecksThroughLoadsTabsAndEdits)
{
    Window w(bigGroup(50));
    QAbstractItemModelTester sourceTester(w.form->sourceModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester targetTester(w.form->targetModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int tab : {1, 2, 0}) {
        w.form->TabControl1->setCurrentIndex(tab);
        w.form->vtvCheck->expandAll();
        w.form->vtvSelect->expandAll();
        QApplication::processEvents();
    }
    w.check(5, true);
    w.check(103, false);
    w.form->TabControl1->setCurrentIndex(2);
    w.form->vtvSelect->setCurrentIndex(w.form->sourceModel()->indexOf(w.e(6)));
    w.script.answers = {QMessageBox::Yes};
    w.form->itemRemoveGroupClick();
    EXPECT_FALSE(w.e(6));
    w.script.answers = {QMessageBox::No};
    w.script.files.push_back(QString::fromStdString(w.dir.file("orv.xml")));
    w.form->itemLoadClick();
    EXPECT_TRUE(w.e(6));
    EXPECT_EQ(w.form->targetModel()->rowCount(w.form->targetModel()->indexOf(w.e(5))), 50);
}

// 60,000 nested groups exhausted the stack on loading (the id count) and on
// checking and removing (the check marks); 30,000 crashed the window when
// the root was expanded whole (keypad "*"): the tree lays out its rows by
// recursion. A file nested deeper than orv takes is refused in orv's words;
// one at the limit is expanded, checked, edited and saved.
TEST(TForm1, ADeeplyNestedFileIsRefusedAsOrvRefusesItAndOneAtTheLimitWorks)
{
    Window w;
    w.dir.write("deep.xml", nestedGroups(30000, "<Device id=\"60001\" name=\"bottom\" ipAddress=\"127.0.0.1\"/>"));
    w.script.files.push_back(QString::fromStdString(w.dir.file("deep.xml")));
    w.form->itemLoadClick();
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0],
              "Planwright|The project could not be loaded from " + QString::fromStdString(w.dir.file("deep.xml")) +
                  ": a group on level 101: groups and devices nest at most 100 levels deep, and so do the elements "
                  "inside a monitor.");
    EXPECT_EQ(readWithOrv(w.dir.file("deep.xml")).problem,
              "orv refused the file: Error. Project parsing failed (a group on level 101: groups and devices nest at "
              "most 100 levels deep, and so do the elements inside a monitor)! The project file \"" +
                  w.dir.file("deep.xml") + "\" was not loaded.");
    EXPECT_TRUE(w.e(O::kSiteA)) << "the loaded file stays";

    w.dir.write("limit.xml", nestedGroups(99, "<Device id=\"60001\" name=\"bottom\" ipAddress=\"127.0.0.1\"/>",
                                          "<Group id=\"70000\" name=\"flat\"/>"));
    w.script.files.push_back(QString::fromStdString(w.dir.file("limit.xml")));
    w.form->itemLoadClick();
    ASSERT_EQ(w.script.messages.size(), 1u) << w.script.messages.back().toStdString();
    EXPECT_EQ(w.form->document().nextId(), 70001);

    PWSourceTree* tree = w.form->vtvSelect;
    PWTreeModel* source = w.form->sourceModel();
    tree->setFocus();
    tree->setCurrentIndex(source->index(0, 0));
    QTest::keyClick(tree, Qt::Key_Asterisk, Qt::KeypadModifier);
    QApplication::processEvents();
    const QModelIndex bottom = source->indexOf(w.e(60001));
    ASSERT_TRUE(bottom.isValid());
    int expanded = 0;
    for (QModelIndex i = bottom.parent(); i.isValid(); i = i.parent())
        expanded += tree->isExpanded(i) ? 1 : 0;
    EXPECT_EQ(expanded, 100) << "the root and every group down to the bottom are expanded";
    tree->scrollTo(bottom);
    tree->viewport()->repaint();

    PWTreeModel* m = w.form->targetModel();
    ASSERT_TRUE(m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(m->data(m->index(0, 0, m->index(0, 0)), Qt::CheckStateRole).toInt(), Qt::Checked);
    tree->setCurrentIndex(source->index(0, 0, source->index(0, 0)));
    w.form->TabControl1->setCurrentIndex(2);
    w.script.answers = {QMessageBox::Yes};
    w.form->itemRemoveGroupClick();
    EXPECT_EQ(shape(w.form->document().root()), "70000");
    w.script.files.push_back(QString::fromStdString(w.dir.file("saved.xml")));
    w.form->itemSaveAs->trigger();
    EXPECT_NE(w.dir.read("saved.xml").find("name=\"flat\""), std::string::npos);
}

// The source tree collapsed to its root after every removal, and the
// siblings of a drop's rows collapsed.
TEST(TForm1, RemovalsAndDropsKeepWhatWasExpanded)
{
    Window w;
    w.form->TabControl1->setCurrentIndex(2);
    PWSourceTree* tree = w.form->vtvSelect;
    PWTreeModel* m = w.form->sourceModel();
    for (int id : {O::kSiteA, O::kSiteB, O::kInner})
        tree->expand(m->indexOf(w.e(id)));
    tree->expand(m->index(0, 0));
    const auto expanded = [&] {
        std::string s;
        for (int id : {O::kSiteA, O::kSiteB, O::kInner})
            s += tree->isExpanded(m->indexOf(w.e(id))) ? "+" : "-";
        return s;
    };
    ASSERT_EQ(expanded(), "+++");

    tree->setCurrentIndex(m->indexOf(w.e(O::kPrinter)));
    w.script.answers = {QMessageBox::Yes};
    w.form->itemRemoveGroupClick();
    ASSERT_FALSE(w.e(O::kPrinter));
    EXPECT_EQ(expanded(), "+++") << "after a removal";

    std::unique_ptr<QMimeData> mime(m->mimeData({m->indexOf(w.e(O::kSwitch))}));
    const QRect r = tree->visualRect(m->indexOf(w.e(O::kInner)));
    const QPoint at = r.center();
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    ASSERT_EQ(w.e(O::kSwitch).parent(), w.e(O::kInner));
    EXPECT_EQ(expanded(), "+++") << "after a drop";
}

// The file dialogs started in the working folder and Save proposed no name.
TEST(TForm1, TheFileDialogsStartAtTheLoadedFile)
{
    Window w;
    const QString loaded = QString::fromStdString(w.dir.file("orv.xml"));
    ASSERT_EQ(w.script.starts.size(), 1u);
    EXPECT_EQ(w.script.starts[0], "open:") << "nothing loaded yet: the working folder";
    w.script.files.push_back(QString());
    w.form->itemLoadClick();
    w.form->TabControl1->setCurrentIndex(2);
    w.script.files.push_back(QString());
    w.form->itemSaveAs->trigger();
    EXPECT_EQ(w.script.starts[1], "open:" + QString::fromStdString(w.dir.path()));
    EXPECT_EQ(w.script.starts[2], "save:" + loaded);

    // The Qt dialogs themselves.
    PWQtDialogs dialogs;
    QString shownFolder, shownName;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownFolder = d->directory().absolutePath();
            shownName = d->selectedFiles().value(0);
            d->reject();
        }
    });
    EXPECT_EQ(dialogs.saveFile(w.form.get(), loaded), QString());
    EXPECT_EQ(shownFolder, QString::fromStdString(w.dir.path()));
    EXPECT_EQ(shownName, loaded);
}

// The window could be resized and maximised while its controls stayed in
// the corner.
TEST(TForm1, TheWindowKeepsItsFixedSize)
{
    Window w;
    QApplication::processEvents();
    const QSize size = w.form->size();
    EXPECT_GE(size.width(), 665);
    EXPECT_GE(size.height(), 473);
    EXPECT_EQ(w.form->minimumSize(), w.form->maximumSize());
    EXPECT_FALSE(w.form->windowFlags() & Qt::WindowMaximizeButtonHint);
    w.form->resize(1200, 900);
    QApplication::processEvents();
    EXPECT_EQ(w.form->size(), size);
}

// A file whose document element is <html> was reported as "the document
// element is , not": the message box read its text as markup.
// A name of 200 MB cost seconds of CPU on every repaint: Qt laid out the
// whole text to cut it to the row. A row shows a name's first thousand
// characters and "…"; the document keeps the whole name.
TEST(TForm1, ARowShowsTheStartOfALongName)
{
    const std::string name(5'000'000, 'n');
    Window w("<NetProject><Group id=\"5\" name=\"" + name + "\"><Device id=\"6\" name=\"" + name +
             "\" ipAddress=\"127.0.0.1\"/></Group><Connections/></NetProject>");
    ASSERT_TRUE(w.script.messages.empty());
    for (PWTreeModel* m : {w.form->sourceModel(), w.form->targetModel()}) {
        for (const int id : {5, 6}) {
            SCOPED_TRACE(id);
            const QString shown = m->data(m->indexOf(w.e(id)), Qt::DisplayRole).toString();
            // A device's address follows its cut name.
            const QString after = id == 6 ? " (127.0.0.1)" : "";
            EXPECT_EQ(shown.size(), 1001 + after.size());
            EXPECT_EQ(shown.left(1000), QString(1000, QLatin1Char('n')));
            EXPECT_EQ(shown.at(1000), QChar(0x2026));
            EXPECT_EQ(shown.mid(1001), after);
        }
    }
    w.form->vtvSelect->expandAll();
    w.form->vtvCheck->expandAll();
    EXPECT_FALSE(w.form->grab().isNull());
    EXPECT_EQ(w.e(6).attribute("name"), name);
}

namespace {

// Counts the timer events of one id a watched object receives.
class TimerWatch final : public QObject
{
public:
    TimerWatch(QObject* watched, int id) : QObject(watched), id_(id) { watched->installEventFilter(this); }
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && static_cast<QTimerEvent*>(event)->timerId() == id_)
            ++seen;
        return false;
    }

private:
    int id_;
};

} // namespace

// A click on a row with a long name scrolled the tree sideways to the
// row's text, the start of every row out of view. In both trees a click
// selects the row and leaves the view where it was sideways, also once Qt's
// scroll to the clicked row (on a timer, after a double click could come)
// has run.
TEST(TForm1, AClickOnALongNamedRowDoesNotScrollSideways)
{
    const std::string name(300, 'n');
    Window w("<NetProject><Group id=\"5\" name=\"outer\"><Group id=\"7\" name=\"middle\"><Group id=\"8\" name=\"inner\">"
             "<Device id=\"6\" name=\"" + name + "\" ipAddress=\"127.0.0.1\"/></Group></Group></Group><Connections/></NetProject>");
    ASSERT_TRUE(w.script.messages.empty());
    const std::pair<QTreeView*, PWTreeModel*> trees[] = {{w.form->vtvSelect, w.form->sourceModel()},
                                                         {w.form->vtvCheck, w.form->targetModel()}};
    for (const auto& [tree, model] : trees) {
        SCOPED_TRACE(tree->objectName().toStdString());
        tree->expandAll();
        QApplication::processEvents();
        const QModelIndex row = model->indexOf(w.e(6));
        ASSERT_TRUE(row.isValid());
        tree->horizontalScrollBar()->setValue(0);
        QApplication::processEvents();
        // The long row reaches past the view: Qt would scroll to show it.
        ASSERT_GT(tree->horizontalScrollBar()->maximum(), 0);
        const QRect cell = tree->visualRect(row).intersected(tree->viewport()->rect());
        ASSERT_FALSE(cell.isEmpty());
        // On the text, not on a check box, which a click would toggle.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        EXPECT_EQ(tree->currentIndex(), row);
        EXPECT_EQ(tree->horizontalScrollBar()->value(), 0) << "as the click was taken";
        // The view's delayed scroll to the clicked row: its timer, found by
        // its interval, has fired.
        int delayed = 0;
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            for (const auto& timer : dispatcher->registeredTimers(tree))
                if (timer.interval == QApplication::doubleClickInterval() + 100)
                    delayed = timer.timerId;
        ASSERT_NE(delayed, 0) << "no delayed scroll after the click";
        auto* watch = new TimerWatch(tree, delayed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->seen > 0; }, 60000));
        QApplication::processEvents();
        delete watch;
        EXPECT_EQ(tree->currentIndex(), row);
        EXPECT_EQ(tree->horizontalScrollBar()->value(), 0) << "after the delayed scroll";
    }
}

TEST(TForm1, MessagesShowTheirTextAsWritten)
{
    Window w("<html><body/></html>");
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_NE(w.script.messages[0].indexOf("the document element is <html>, not <NetProject>"), -1);

    PWQtDialogs dialogs;
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
                shown = label->textFormat() == Qt::PlainText ? label->text() : "(read as markup) " + label->text();
            box->accept();
        }
    });
    dialogs.message(w.form.get(), QMessageBox::Warning, "Planwright", "orv.xml: the document element is <html>, not <NetProject>",
                    QMessageBox::Ok);
    EXPECT_EQ(shown, "orv.xml: the document element is <html>, not <NetProject>");
}

// Where the window manager does not hand the keys to a closed box's owner,
// Return on a message left the window without them until a click. A box
// closed with Return and a question closed with Escape each give the
// window the keys back, in the list that had them.
TEST(TForm1, AClosedBoxGivesTheWindowTheKeysBack)
{
    Window w;
    // As the program's start does.
    KeysAfterModal::watch();
    PWQtDialogs dialogs;
    struct Route
    {
        const char* name;
        std::function<void()> open;
        Qt::Key close;
    };
    const Route routes[] = {
        {"a message closed with Return",
         [&] { dialogs.message(w.form.get(), QMessageBox::Warning, "Planwright", "Not saved.", QMessageBox::Ok); },
         Qt::Key_Return},
        {"a name asked for, closed with Escape",
         [&] {
             QString name = "office";
             (void)dialogs.inputText(w.form.get(), "Planwright", "Name:", name);
         },
         Qt::Key_Escape},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        w.form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
        w.form->vtvSelect->setFocus();
        bool closed = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = nullptr;
            if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 60000))
                return;
            // The keys to the box, as the window manager gives them to a
            // window just shown.
            modal->windowHandle()->requestActivate();
            (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == modal->windowHandle(); }, 60000);
            // The key goes where the window system has the keys.
            if (QWindow* focused = QGuiApplication::focusWindow(); focused != nullptr && focused->isVisible()) {
                QTest::keyClick(focused, route.close);
                closed = QTest::qWaitFor([&] { return !modal->isVisible(); }, 60000);
            }
            if (modal->isVisible())
                modal->close();
        });
        route.open();
        EXPECT_TRUE(closed) << "the key did not close it";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return QApplication::activeWindow() == w.form.get() &&
                       QGuiApplication::focusWindow() == w.form->windowHandle() &&
                       QApplication::focusWidget() == w.form->vtvSelect;
            },
            60000))
            << "the keys are in " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

// A file name without spaces longer than the box's line is shown whole:
// wrapped within the box, the box on the screen.
TEST(TForm1, ABoxShowsALongFileNameWhole)
{
    Window w;
    const QString file = "/srv/projects/" + QString(260, 'f') + ".xml";
    PWQtDialogs dialogs;
    std::vector<std::string> cut{"no box"};
    bool onScreen = false;
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (!QTest::qWaitForWindowExposed(box))
                cut = {"box not exposed"};
            else
                cut = ScreenText::cutTexts(box);
            onScreen = box->screen()->availableGeometry().contains(box->frameGeometry());
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
                shown = label->text();
            box->accept();
        }
    });
    dialogs.message(w.form.get(), QMessageBox::Warning, "Planwright", "The project could not be saved to " + file,
                    QMessageBox::Ok);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    EXPECT_TRUE(onScreen);
    EXPECT_TRUE(shown.remove(QChar(0x200B)).endsWith(file)) << shown.toStdString();
}

// Saving over a write-protected file replaced it after the "already
// exists" question alone. It is refused, without a question first.
TEST(TForm1, AWriteProtectedFileIsRefusedWithAMessage)
{
    Window w;
    w.dir.write("locked.xml", "kept");
    ::chmod(w.dir.file("locked.xml").c_str(), 0444);
    w.form->TabControl1->setCurrentIndex(2);
    w.script.files.push_back(QString::fromStdString(w.dir.file("locked.xml")));
    w.script.answers = {QMessageBox::Yes};
    w.form->itemSaveAs->trigger();
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0], "Planwright|The project could not be saved to " +
                                        QString::fromStdString(w.dir.file("locked.xml")) +
                                        ": the file is write-protected.");
    EXPECT_EQ(w.dir.read("locked.xml"), "kept");
}

// A file changed on disk after it was loaded (by orv, or by hand) was
// replaced by the next save without a word. The save asks first; No keeps
// the other program's file.
TEST(TForm1, SavingOverAFileChangedOnDiskAsksFirst)
{
    Window w;
    w.form->TabControl1->setCurrentIndex(2);
    const QString loaded = QString::fromStdString(w.dir.file("orv.xml"));
    const std::string original = w.dir.read("orv.xml");
    const std::string theirs = original + "<!-- saved elsewhere -->\n";

    w.form->itemSave->trigger();
    EXPECT_TRUE(w.script.messages.empty()) << "unchanged on disk: no question";

    w.dir.write("orv.xml", theirs);
    w.script.answers = {QMessageBox::No};
    w.form->itemSave->trigger();
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0], "Planwright|The file " + loaded +
                                        " has changed on disk since it was loaded. Do you want to replace it?");
    EXPECT_EQ(w.dir.read("orv.xml"), theirs) << "No keeps the other program's file";

    w.script.files.push_back(QString::fromStdString(w.dir.file("other.xml")));
    w.form->itemSaveAs->trigger();
    EXPECT_EQ(w.script.messages.size(), 1u) << "another file is no concern of it";

    w.script.files.push_back(loaded);
    w.script.answers = {QMessageBox::Yes};
    w.form->itemSaveAs->trigger();
    ASSERT_EQ(w.script.messages.size(), 2u) << "one question, the one that names the other program's change";
    EXPECT_EQ(w.script.messages[1], w.script.messages[0]);
    EXPECT_EQ(w.dir.read("orv.xml.bak"), theirs);
    EXPECT_EQ(readWithOrv(w.dir.file("orv.xml")).problem, "");

    w.form->itemSave->trigger();
    EXPECT_EQ(w.script.messages.size(), 2u) << "after its own save the file is known again";
}

// Loaded proj.xml, saved as b.xml; orv then added a group to b.xml; the
// next save to b.xml asked only the dialog's "already exists" and orv's
// group was gone. A file the tool saved to is known as the loaded one is:
// saving to it again after another program changed it asks first.
TEST(TForm1, SavingAgainToAFileSavedAsAndChangedSinceAsksFirst)
{
    Window w;
    w.form->TabControl1->setCurrentIndex(2);
    const QString other = QString::fromStdString(w.dir.file("b.xml"));
    w.script.files.push_back(other);
    w.form->itemSaveAs->trigger();
    ASSERT_TRUE(w.script.messages.empty());
    ASSERT_TRUE(std::filesystem::exists(w.dir.file("b.xml")));

    w.form->itemSave->trigger();
    EXPECT_TRUE(w.script.messages.empty()) << "unchanged since its own save: no question";

    const std::string theirs = w.dir.read("b.xml") + "<!-- orv's group -->\n";
    w.dir.write("b.xml", theirs);
    w.script.answers = {QMessageBox::No};
    w.form->itemSave->trigger();
    ASSERT_EQ(w.script.messages.size(), 1u);
    EXPECT_EQ(w.script.messages[0], "Planwright|The file " + other +
                                        " has changed on disk since it was loaded. Do you want to replace it?");
    EXPECT_EQ(w.dir.read("b.xml"), theirs) << "No keeps the other program's file";

    w.script.answers = {QMessageBox::Yes};
    w.form->itemSave->trigger();
    EXPECT_EQ(w.script.messages.size(), 2u);
    EXPECT_NE(w.dir.read("b.xml"), theirs);
    EXPECT_EQ(w.dir.read("b.xml.bak"), theirs) << "the other program's file is kept beside it";
    EXPECT_EQ(readWithOrv(w.dir.file("b.xml")).problem, "");
}

TEST(TForm1, ACopyTakesOnlyTheTickedItems)
{
    Window w;
    w.choose(O::kRouter);
    ASSERT_EQ(w.form->CheckListBox1->count(), 2);
    QListWidgetItem* second = w.form->CheckListBox1->item(1);
    const QRect row = w.form->CheckListBox1->visualItemRect(second);
    // The check box sits at the row's start.
    QTest::mouseClick(w.form->CheckListBox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(row.left() + row.height() / 2, row.center().y()));
    ASSERT_EQ(second->checkState(), Qt::Checked);
    EXPECT_EQ(w.form->CheckListBox1->item(0)->checkState(), Qt::Unchecked);
    w.check(O::kPrinter, true);
    ASSERT_TRUE(w.form->itemCopySave->isEnabled());
    w.script.files.push_back(QString::fromStdString(w.dir.file("copied.xml")));
    w.form->itemCopySave->trigger();
    EXPECT_TRUE(w.script.messages.empty());
    const std::vector<LCXmlElement> copies = w.e(O::kPrinter).children();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].attribute("name"), w.e(O::kTcp).attribute("name"));
    EXPECT_EQ(copies[0].attribute("type"), "TCP");
    OrvReading orv = readWithOrv(w.dir.file("copied.xml"));
    EXPECT_EQ(orv.problem, "");
}

namespace {

// Group "small" (id 5, one device) before group "big" (id 6) of `devices`
// devices (ids from 100), each with one monitor.
std::string bigLastGroup(int devices)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NetProject version=\"3\">"
                      "<Group id=\"5\" name=\"small\" groupType=\"1\"><Device id=\"7\" name=\"s\" ipAddress=\"127.0.0.2\"/>"
                      "</Group><Group id=\"6\" name=\"big\" groupType=\"1\">";
    int id = 100;
    for (int d = 0; d < devices; ++d) {
        xml += "<Device id=\"" + std::to_string(id++) + "\" name=\"d" + std::to_string(d) + "\" ipAddress=\"127.0.0.1\">";
        xml += "<Monitor id=\"" + std::to_string(id++) + "\" name=\"m\"/></Device>";
    }
    return xml + "</Group><Connections/></NetProject>\n";
}

} // namespace

// Removing 20,000 rows (Shift+End, Remove) froze the window for seconds:
// each row was checked against every row removed before it and the marks
// of their group were settled once per row. The rows chosen go, the rest
// stays, and the marks above follow (the timing is in planwright_bench).
TEST(TForm1, RemovingTwentyThousandRowsTakesTheChosenOnes)
{
    const int devices = 20000;
    Window w(bigLastGroup(devices));
    w.check(100 + 2 * 5, true);  // a device of the big group: the root is mixed
    w.check(7, true);
    w.form->TabControl1->setCurrentIndex(2);
    PWSourceTree* tree = w.form->vtvSelect;
    PWTreeModel* m = w.form->sourceModel();
    tree->expand(m->index(0, 0));
    const QModelIndex big = m->indexOf(w.e(6));
    tree->expand(big);
    QApplication::processEvents();
    tree->setFocus();
    tree->setCurrentIndex(m->index(2, 0, big));
    QTest::keyClick(tree, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_EQ(tree->selectedElements().size(), static_cast<std::size_t>(devices - 2));
    w.script.answers = {QMessageBox::Yes};
    w.form->itemRemoveGroup->trigger();
    EXPECT_EQ(w.script.messages.back(), "Remove nodes|Do you want to remove selected nodes?");

    EXPECT_EQ(shape(w.form->document().root()), "5(7) 6(100(101) 102(103))");
    EXPECT_EQ(m->rowCount(m->indexOf(w.e(6))), 2) << "the tree shows what is left";
    PWTreeModel* t = w.form->targetModel();
    EXPECT_EQ(t->data(t->indexOf(w.e(6)), Qt::CheckStateRole).toInt(), Qt::Unchecked) << "the checked device went";
    EXPECT_EQ(t->data(t->index(0, 0), Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    w.script.files.push_back(QString::fromStdString(w.dir.file("left.xml")));
    w.form->itemSaveAs->trigger();
    EXPECT_EQ(readWithOrv(w.dir.file("left.xml")).problem, "");
}

// The captions above the lists had no letter: only the mouse or Tab
// reached the lists. On each copying tab, and back from the editing tab,
// each caption underlines a letter of its own and Alt with it puts the
// focus in its list.
TEST(TForm1, TheCaptionsTakeTheFocusToTheirLists)
{
    Window w;
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    for (int tab : {0, 1, 2, 0}) {
        SCOPED_TRACE(tab);
        QTest::mouseClick(w.form->TabControl1, Qt::LeftButton, Qt::NoModifier,
                          w.form->TabControl1->tabRect(tab).center());
        ASSERT_EQ(w.form->TabControl1->currentIndex(), tab);
        const NamedTexts captions = captionsShownIn(w.form.get());
        // The three captions on the copying tabs, and the check boxes.
        EXPECT_EQ(captions.size(), tab == 2 ? 1u : 4u);
        EXPECT_TRUE(mnemonicFaults(captions).empty()) << ::testing::PrintToString(mnemonicFaults(captions));
        CaptionKeys keys = pressCaptionLetters(w.form.get());
        std::sort(keys.reached.begin(), keys.reached.end());
        EXPECT_EQ(keys.reached, tab == 2 ? std::vector<std::string>{}
                                         : (std::vector<std::string>{"Label1", "Label2", "Label3"}));
        EXPECT_TRUE(keys.missed.empty()) << ::testing::PrintToString(keys.missed);
    }
}

namespace {

NamedTexts visibleEntries(const QMenu* menu)
{
    NamedTexts entries;
    for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty())
            entries.emplace_back(action->objectName().toStdString(), action->text());
    return entries;
}

// Waits for the menu to open, checks that the entries it shows (at least
// `least` of them) each underline a letter of their own, and closes it.
void expectOpenWithOwnLetters(QMenu* menu, std::size_t least)
{
    ASSERT_TRUE(QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, 30000));
    const NamedTexts entries = visibleEntries(menu);
    EXPECT_GE(entries.size(), least);
    EXPECT_TRUE(mnemonicFaults(entries).empty()) << ::testing::PrintToString(mnemonicFaults(entries));
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 30000));
}

} // namespace

// The menus had no letters: only the mouse opened them. Alt with the
// menu's letter opens it, and the tree's pop-up, opened by a right press
// on the root and on a group, shows each entry with a letter of its own.
TEST(TForm1, TheMenusOpenByTheirLettersAndEachEntryHasItsOwn)
{
    Window w;
    w.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
    const NamedTexts titles = {{"subitemProject", w.form->subitemProject->title()}};
    EXPECT_TRUE(mnemonicFaults(titles).empty()) << ::testing::PrintToString(mnemonicFaults(titles));
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        QTest::mouseClick(w.form->TabControl1, Qt::LeftButton, Qt::NoModifier,
                          w.form->TabControl1->tabRect(tab).center());
        const QChar letter = underlinedLetter(w.form->subitemProject->title());
        ASSERT_FALSE(letter.isNull());
        QTest::keyClick(w.form->windowHandle(), static_cast<Qt::Key>(letter.toUpper().unicode()), Qt::AltModifier);
        expectOpenWithOwnLetters(w.form->subitemProject, 2);
    }

    QTest::mouseClick(w.form->TabControl1, Qt::LeftButton, Qt::NoModifier, w.form->TabControl1->tabRect(2).center());
    ASSERT_EQ(w.form->TabControl1->currentIndex(), 2);
    QTreeView* tree = w.form->vtvSelect;
    tree->expandAll();
    for (const QModelIndex& node : {w.form->sourceModel()->index(0, 0), w.form->sourceModel()->indexOf(w.e(O::kSiteA))}) {
        SCOPED_TRACE(node.data().toString().toStdString());
        // Through the window, as the desktop delivers it: the right press
        // is what becomes the tree's context menu request.
        const QPoint at = tree->viewport()->mapTo(w.form.get(), tree->visualRect(node).center());
        QTest::mousePress(w.form->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(w.form->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        expectOpenWithOwnLetters(w.form->popupRoot, 1);
    }
}

// One word of 2 MB, markup at its start, as the name of a group, a device,
// its monitor and the monitor's action. Choosing the device, ticking All,
// then the same for the monitor on the actions page: every view of the
// window, found by walking its widgets, shows the word cut, as plain text
// and within the screen, and takes a click in the event loop. The file
// keeps the whole name.
TEST(TForm1, EveryViewShowsALongNameWithinTheScreenAsPlainText)
{
    const std::string word = "<b>x</b><i>y</i>" + std::string(2'000'000, 'w');
    std::string escaped = "&lt;b&gt;x&lt;/b&gt;&lt;i&gt;y&lt;/i&gt;" + std::string(2'000'000, 'w');
    Window w("<NetProject><Group id=\"5\" name=\"" + escaped + "\"><Device id=\"6\" name=\"" + escaped +
             "\" ipAddress=\"127.0.0.1\"><Monitor id=\"7\" name=\"" + escaped + "\" type=\"TCP\"><Probe host=\"h\"/>"
             "<Action id=\"8\" type=\"2\" name=\"" + escaped + "\"/></Monitor></Device></Group><Connections/></NetProject>");
    ASSERT_TRUE(w.script.messages.empty()) << w.script.messages.front().left(200).toStdString();
    const QString marker = QString::fromStdString(word.substr(0, 40));
    std::vector<std::string> faults;
    const auto sweep = [&](const std::string& step) {
        w.form->vtvSelect->expandAll();
        w.form->vtvCheck->expandAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        int found = 0;
        for (const std::string& fault : OutsideTexts::faults(w.form.get(), marker, found))
            faults.push_back(step + ": " + fault);
        if (found == 0)
            faults.push_back(step + ": the name shows nowhere");
        for (const std::string& fault : OutsideTexts::unansweredClicks(w.form.get(), marker))
            faults.push_back(step + ": " + fault);
    };
    struct Step
    {
        const char* name;
        int tab;
        int source;
    };
    for (const Step& step : {Step{"monitors of the device", 0, 6}, Step{"actions of the monitor", 1, 7}}) {
        w.form->TabControl1->setCurrentIndex(step.tab);
        w.choose(step.source);
        ASSERT_EQ(w.form->CheckListBox1->count(), 1) << step.name;
        w.form->CheckBox2->click();
        ASSERT_EQ(w.form->CheckListBox1->item(0)->checkState(), Qt::Checked) << step.name;
        sweep(step.name);
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EXPECT_EQ(w.e(8).attribute("name"), word);
}

// Names of many lines, each kind of line break XML can carry, as the names
// of a group, a device and its monitors: every row of the window's lists
// and trees shows its name on one line, found by walking the window.
TEST(TForm1, EveryRowShowsANameOfManyLinesOnOneLine)
{
    const char* const breaks[] = {"&#10;", "&#13;", "&#13;&#10;", "&#x85;", "&#x2028;", "&#x2029;"};
    std::string monitors;
    int id = 10;
    for (const char* lineBreak : breaks)
        monitors += "<Monitor id=\"" + std::to_string(id++) + "\" name=\"Lines-first" + lineBreak +
                    "second\" type=\"TCP\"><Probe host=\"h\"/></Monitor>";
    Window w("<NetProject><Group id=\"5\" name=\"Lines-group&#x2028;two\"><Device id=\"6\" "
             "name=\"Lines-device&#10;two\" ipAddress=\"127.0.0.1\">" + monitors +
             "</Device></Group><Connections/></NetProject>");
    ASSERT_TRUE(w.script.messages.empty()) << w.script.messages.front().left(200).toStdString();
    w.choose(6);
    ASSERT_EQ(w.form->CheckListBox1->count(), static_cast<int>(std::size(breaks)));
    w.form->vtvSelect->expandAll();
    w.form->vtvCheck->expandAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    int found = 0;
    const std::vector<std::string> faults = OutsideTexts::faults(w.form.get(), "Lines-", found);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EXPECT_GE(found, static_cast<int>(std::size(breaks)) + 2);
    // Every row of the list as tall as one line.
    const int line = w.form->CheckListBox1->fontMetrics().height();
    for (int row = 0; row < w.form->CheckListBox1->count(); ++row)
        EXPECT_LT(w.form->CheckListBox1->visualItemRect(w.form->CheckListBox1->item(row)).height(), 2 * line) << row;
    EXPECT_EQ(w.e(10).attribute("name"), "Lines-first\nsecond") << "the file keeps the name whole";
}

// A name from the file holding right-to-left letters or bidirectional
// controls (an override, an isolate, a close of nothing it opened) as the
// name of a group, a device, its monitor and the monitor's action: on every
// page, in every row of the window's trees and lists (found by walking the
// window), the address after a device's name and the words beside a name
// still read left to right.
TEST(TForm1, TheAddressAfterANameOfBidirectionalControlsReadsInItsOwnOrder)
{
    const std::string rlo = "\xE2\x80\xAE", rle = "\xE2\x80\xAB", rli = "\xE2\x81\xA7", pdi = "\xE2\x81\xA9",
                      pdf = "\xE2\x80\xAC", alef = "\xD7\x90", bet = "\xD7\x91";
    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        {"an override", "BidiName abc" + rlo + "def ghi/jkl Zend"},
        {"closes of nothing, then an override", "BidiName" + pdi + pdf + rlo + "esc ape Zend"},
        {"an isolate and an override", "BidiName" + rli + "iso" + rlo + "rev erse Zend"},
        {"an embedding and an override", "BidiName" + rle + "emb 12" + rlo + "x y Zend"},
        {"right-to-left letters, an override and lines", "BidiName " + alef + bet + " " + rlo + "x y&#10;z w Zend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w("<NetProject><Group id=\"5\" name=\"" + c.text + "\"><Device id=\"6\" name=\"" + c.text +
                 "\" ipAddress=\"10.20.30.40\"><Monitor id=\"7\" name=\"" + c.text + "\" type=\"TCP\"><Probe host=\"h\"/>"
                 "<Action id=\"8\" type=\"2\" name=\"" + c.text + "\"/></Monitor></Device></Group><Connections/></NetProject>");
        ASSERT_TRUE(w.script.messages.empty()) << w.script.messages.front().left(200).toStdString();
        std::vector<std::string> faults;
        int found = 0;
        struct Step { const char* name; int tab; int source; };
        for (const Step& step : {Step{"monitors of the device", 0, 6}, Step{"actions of the monitor", 1, 7},
                                 Step{"structure", 2, 0}}) {
            w.form->TabControl1->setCurrentIndex(step.tab);
            if (step.source != 0) {
                w.choose(step.source);
                EXPECT_EQ(w.form->CheckListBox1->count(), 1) << step.name;
            }
            w.form->vtvSelect->expandAll();
            w.form->vtvCheck->expandAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
            // The words' order and the rows' single line; the bounds of a
            // long name are the 2 MB sweep's.
            for (const std::string& fault : OutsideTexts::faults(w.form.get(), "BidiName", found, "Zend"))
                if (fault.find("reads right to left") != std::string::npos ||
                    fault.find("more than one line") != std::string::npos)
                    faults.push_back(std::string(step.name) + ": " + fault);
        }
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        EXPECT_GE(found, 6) << "the name shows in few places";
        // The address shows after the device's name on its row.
        const QModelIndex device = w.form->sourceModel()->indexOf(w.e(6));
        EXPECT_TRUE(device.data().toString().endsWith(" (10.20.30.40)")) << device.data().toString().toStdString();
    }
}

// A tree row that shows the first line of a name of many lines (and "…")
// has the whole name in its tooltip; a row of one line has none of its own.
TEST(TForm1, ATreeRowCutAtALineBreakHasTheWholeNameInItsTooltip)
{
    Window w("<NetProject><Group id=\"5\" name=\"Lines-group&#x2028;second group&#13;&#10;third Gend\"><Device id=\"6\" "
             "name=\"Lines-device&#10;second device\" ipAddress=\"127.0.0.1\"><Monitor id=\"10\" name=\"One line\" "
             "type=\"TCP\"><Probe host=\"h\"/></Monitor></Device></Group><Connections/></NetProject>");
    ASSERT_TRUE(w.script.messages.empty()) << w.script.messages.front().left(200).toStdString();
    for (QTreeView* view : std::vector<QTreeView*>{w.form->vtvSelect, w.form->vtvCheck}) {
        SCOPED_TRACE(view->objectName().toStdString());
        view->expandAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        struct Row { QString start; QStringList lines; };
        const Row rows[] = {
            {"Lines-group", {"Lines-group", "second group", "third Gend"}},
            {"Lines-device", {"Lines-device", "second device"}},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.start.toStdString());
            const QModelIndexList found = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, r.start, 1,
                                                               Qt::MatchStartsWith | Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            const QString caption = found.front().data().toString();
            EXPECT_FALSE(caption.contains("second")) << caption.toStdString();
            const QString tip = OutsideTexts::tipShownAt(view->viewport(), view->visualRect(found.front()).center());
            for (const QString& line : r.lines)
                EXPECT_TRUE(tip.contains(line)) << "the tooltip lacks \"" << line.toStdString() << "\": " << tip.toStdString();
        }
        const QModelIndexList plain = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, "One line", 1,
                                                           Qt::MatchStartsWith | Qt::MatchRecursive);
        if (!plain.isEmpty()) {
            EXPECT_EQ(OutsideTexts::tipShownAt(view->viewport(), view->visualRect(plain.front()).center()), "");
        }
    }
}

namespace {

// Answers the modal windows that come up while it lives as a user would,
// each inside its own loop: a file dialog gets `fileName` in its name box
// and Enter (once; after that, or without a name, it is cancelled), a
// message box its Yes (else OK). Every one is noted, so a
// save that should ask nothing cannot hang on a dialog either.
class ModalsAsUser
{
public:
    explicit ModalsAsUser(const QString& fileName = QString()) : fileName_(fileName)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
        poll_.start(5);
    }
    // The class of every modal window seen, in order.
    const std::vector<std::string>& seen() const { return seen_; }
    // The texts of the message boxes.
    const QStringList& boxes() const { return boxes_; }
    // The folder the file dialog opened in.
    const QString& folder() const { return folder_; }

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_)
            return;
        auto* files = qobject_cast<QFileDialog*>(modal);
        auto* name = files ? files->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        // A user writes in the name box once the dialog is up with the
        // cursor in it: before that the box is not the one taking keys.
        if (name && !fileName_.isEmpty() && !name->hasFocus())
            return;
        last_ = modal;
        seen_.push_back(modal->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes_ << box->text();
            QAbstractButton* yes = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
            yes ? yes->click() : box->reject();
            return;
        }
        QPushButton* accept = files ? fileDialogAccept(files) : nullptr;
        if (accept && name && !fileName_.isEmpty()) {
            folder_ = files->directory().absolutePath();
            // The name put in the box whole, as a paste over the name
            // offered puts it, then Enter, the key for the Save button.
            name->setText(fileName_);
            fileName_.clear();
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    }

    QString fileName_;
    QTimer poll_;
    QPointer<QWidget> last_;
    std::vector<std::string> seen_;
    QStringList boxes_;
    QString folder_;
};

// The status bar's message as it stands on screen: shown, and whole.
std::string statusShown(TForm1& form)
{
    const ElidedLabel* label = form.lblStatus;
    if (!label->isVisible() && !label->text().isEmpty())
        return "(hidden) " + label->text().toStdString();
    if (label->shownText() != label->text())
        return "(cut) " + label->text().toStdString();
    return label->text().toStdString();
}

} // namespace

// Every "Save project" asked for a file name, the dialog asked whether to
// replace the loaded file, and nothing said the file was saved. Save
// writes the file it works on without a question (Ctrl+S here); Save as,
// from the menu, takes a name in Qt's file dialog and asks once about
// replacing another file; each says in the status bar where it saved.
TEST(TForm1, SaveWritesTheCurrentFileAndSaveAsAsksOnceAndBothSaySo)
{
    app();
    TempDir dir;
    writeOrvSample(dir.file("orv.xml"));
    dir.write("other.xml", "theirs");
    const QString loaded = QString::fromStdString(dir.file("orv.xml"));
    const QString other = QString::fromStdString(dir.file("other.xml"));
    TForm1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(form.loadFile(loaded));
    QTest::mouseClick(form.TabControl1, Qt::LeftButton, Qt::NoModifier, form.TabControl1->tabRect(2).center());
    form.vtvSelect->setFocus();
    const std::string before = dir.read("orv.xml");
    {
        ModalsAsUser modals;
        QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(modals.seen().empty()) << ::testing::PrintToString(modals.seen());
    }
    EXPECT_EQ(statusShown(form), "Saved to " + loaded.toStdString() + ".");
    EXPECT_EQ(dir.read("orv.xml.bak"), before) << "saved over the loaded file";
    EXPECT_EQ(readWithOrv(dir.file("orv.xml")).problem, "");

    // Save as, through the menu as a user opens it.
    {
        ModalsAsUser modals("other.xml");
        const QChar letter = underlinedLetter(form.subitemProject->title());
        ASSERT_FALSE(letter.isNull());
        QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(letter.toUpper().unicode()), Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.subitemProject->isVisible(); }));
        QTest::mouseClick(form.subitemProject, Qt::LeftButton, Qt::NoModifier,
                          form.subitemProject->actionGeometry(form.itemSaveAs).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dir.read("other.xml") != "theirs"; })) << ::testing::PrintToString(modals.seen());
        EXPECT_EQ(modals.folder(), QString::fromStdString(dir.path())) << "the dialog opens where the current file is";
        ASSERT_EQ(modals.seen().size(), 2u) << "the dialog and one question: " << ::testing::PrintToString(modals.seen());
        EXPECT_EQ(modals.seen()[0], "QFileDialog");
        EXPECT_EQ(modals.boxes(), QStringList{"The file " + other + " already exists. Do you want to replace it?"});
    }
    EXPECT_EQ(readWithOrv(dir.file("other.xml")).problem, "");
    // The file replaced was every user's to read, and stays so: said once.
    EXPECT_EQ(statusShown(form),
              "Saved to " + other.toStdString() + ". Every user may read it, and it holds passwords.");

    // Save now writes the file saved as, again without a question.
    form.lblStatus->clear();
    dir.write("orv.xml", "left alone");
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    {
        ModalsAsUser modals;
        QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_TRUE(modals.seen().empty()) << ::testing::PrintToString(modals.seen());
    }
    EXPECT_EQ(statusShown(form), "Saved to " + other.toStdString() + ".");
    EXPECT_EQ(dir.read("orv.xml"), "left alone");
    EXPECT_EQ(readWithOrv(dir.file("other.xml")).problem, "");
}

// "Saved to <file>." stayed in the status bar after a later save was
// refused or failed, as if that one had been saved too. A failed save
// says there why, a declined one leaves nothing there.
TEST(TForm1, ASaveRefusedOrDeclinedTakesAwayTheEarlierSavedMessage)
{
    Window w;
    w.form->TabControl1->setCurrentIndex(2);
    const QString loaded = QString::fromStdString(w.dir.file("orv.xml"));
    const QString locked = QString::fromStdString(w.dir.file("locked.xml"));
    w.dir.write("locked.xml", "kept");
    ::chmod(w.dir.file("locked.xml").c_str(), 0444);
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::string shown;
    };
    const Step steps[] = {
        {"saved", [&] { w.form->itemSave->trigger(); }, "Saved to " + loaded.toStdString() + "."},
        {"refused: the file is write-protected",
         [&] {
             w.script.files.push_back(locked);
             w.script.answers = {QMessageBox::Yes};
             w.form->itemSaveAs->trigger();
         },
         "The project could not be saved to " + locked.toStdString() + ": the file is write-protected."},
        {"saved again", [&] { w.form->itemSave->trigger(); }, "Saved to " + loaded.toStdString() + "."},
        {"declined: changed on disk, No",
         [&] {
             w.dir.write("orv.xml", w.dir.read("orv.xml") + "<!-- theirs -->\n");
             w.script.answers = {QMessageBox::No};
             w.form->itemSave->trigger();
         },
         ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(statusShown(*w.form), step.shown);
    }
    EXPECT_EQ(w.dir.read("locked.xml"), "kept");
}

// Save project as onto a FIFO asked "already exists ... replace it?", and
// only after a Yes said the file could not be saved; Save onto the loaded
// file, since made a FIFO, asked whether to replace a file changed on
// disk. What no save can replace (a FIFO, a socket, a device, a
// write-protected file) is refused at once: the box and the status bar say
// why, nothing asks, the file stays as it was.
TEST(TForm1, SaveOntoWhatNoSaveCanReplaceRefusesAtOnce)
{
    app();
    TempDir dir;
    writeOrvSample(dir.file("orv.xml"));
    TForm1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(form.loadFile(QString::fromStdString(dir.file("orv.xml"))));
    QTest::mouseClick(form.TabControl1, Qt::LeftButton, Qt::NoModifier, form.TabControl1->tabRect(2).center());
    form.vtvSelect->setFocus();
    const auto fifo = [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; };
    struct Case
    {
        const char* name;
        std::string file;  // chosen in the file dialog of Save as; empty: Save (Ctrl+S)
        std::function<bool()> make;
        std::string target;
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO", "pipe.xml", [&] { return fifo(dir.file("pipe.xml")); }, dir.file("pipe.xml"),
         "the file is a FIFO (named pipe), not a regular file"},
        {"a socket", "sock.xml",
         [&] {
             sockaddr_un address {};
             address.sun_family = AF_UNIX;
             const std::string path = dir.file("sock.xml");
             if (path.size() >= sizeof address.sun_path)
                 return false;
             std::copy(path.begin(), path.end(), address.sun_path);
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             if (fd >= 0)
                 ::close(fd);
             return bound;
         },
         dir.file("sock.xml"), "the file is a socket, not a regular file"},
        {"a link to a device", "null.xml", [&] { return ::symlink("/dev/null", dir.file("null.xml").c_str()) == 0; },
         dir.file("null.xml"), "the file it links to, /dev/null, is a character device, not a regular file"},
        {"a write-protected file", "locked.xml",
         [&] {
             dir.write("locked.xml", "theirs");
             return ::chmod(dir.file("locked.xml").c_str(), 0444) == 0;
         },
         dir.file("locked.xml"), "the file is write-protected"},
        {"the loaded file, since made a FIFO", "",
         [&] { return ::unlink(dir.file("orv.xml").c_str()) == 0 && fifo(dir.file("orv.xml")); }, dir.file("orv.xml"),
         "the file is a FIFO (named pipe), not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make()) << std::strerror(errno);
        struct stat was {};
        ASSERT_EQ(::lstat(c.target.c_str(), &was), 0);
        form.lblStatus->clear();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        const QString failure = QString::fromStdString("The project could not be saved to " + c.target + ": " + c.reason + ".");
        ModalsAsUser modals(QString::fromStdString(c.file));
        if (c.file.empty()) {
            QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        } else {
            const QChar letter = underlinedLetter(form.subitemProject->title());
            ASSERT_FALSE(letter.isNull());
            QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(letter.toUpper().unicode()), Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.subitemProject->isVisible(); }));
            QTest::mouseClick(form.subitemProject, Qt::LeftButton, Qt::NoModifier,
                              form.subitemProject->actionGeometry(form.itemSaveAs).center());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !modals.boxes().isEmpty(); })) << ::testing::PrintToString(modals.seen());
        QApplication::processEvents();
        EXPECT_EQ(modals.boxes().join("|").toStdString(), failure.toStdString()) << "the reason, and no question before it";
        EXPECT_EQ(modals.seen().size(), c.file.empty() ? 1u : 2u) << ::testing::PrintToString(modals.seen());
        // The form is no wider than it was made: the longest reasons run
        // past its status bar, whose message is the box's text.
        EXPECT_EQ(form.lblStatus->text(), failure);
        struct stat is {};
        ASSERT_EQ(::lstat(c.target.c_str(), &is), 0);
        EXPECT_TRUE(is.st_ino == was.st_ino && is.st_mode == was.st_mode) << "the file is as it was";
    }
    EXPECT_EQ(dir.read("locked.xml"), "theirs");
}

// The longest refusal reasons ran past the status bar of the window's
// fixed width, their end out of reach. The status bar shows what fits with
// "…" and the whole message in its tooltip; the window keeps its width.
TEST(TForm1, ARefusalLongerThanTheStatusBarIsWholeInItsTooltip)
{
    app();
    TempDir dir;
    writeOrvSample(dir.file("orv.xml"));
    TForm1 form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(form.loadFile(QString::fromStdString(dir.file("orv.xml"))));
    // The page that edits the project, where Save as is offered.
    QTest::mouseClick(form.TabControl1, Qt::LeftButton, Qt::NoModifier, form.TabControl1->tabRect(2).center());
    const int width = form.width();
    struct Case { const char* name; std::string file; std::function<bool(const std::string&)> make; };
    const Case cases[] = {
        {"a link to a device", "device-link.xml",
         [](const std::string& path) { return ::symlink("/dev/null", path.c_str()) == 0; }},
        {"a write-protected file of a long name", std::string(120, 'w') + "-end.xml",
         [](const std::string& path) {
             std::ofstream(path) << "theirs";
             return ::chmod(path.c_str(), 0444) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make(dir.file(c.file)));
        form.lblStatus->clear();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ModalsAsUser modals(QString::fromStdString(c.file));
        const QChar letter = underlinedLetter(form.subitemProject->title());
        ASSERT_FALSE(letter.isNull());
        QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(letter.toUpper().unicode()), Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.subitemProject->isVisible(); }));
        QTest::mouseClick(form.subitemProject, Qt::LeftButton, Qt::NoModifier,
                          form.subitemProject->actionGeometry(form.itemSaveAs).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !modals.boxes().isEmpty(); })) << ::testing::PrintToString(modals.seen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        const QString said = form.lblStatus->text();
        ASSERT_TRUE(said.startsWith("The project could not be saved to ")) << "[" << said.toStdString() << "] boxes: " << modals.boxes().join("|").toStdString() << " seen " << ::testing::PrintToString(modals.seen());
        // The case is one the status bar cannot show whole.
        ASSERT_GT(form.lblStatus->fontMetrics().horizontalAdvance(said), form.lblStatus->width());
        EXPECT_EQ(form.width(), width) << "the window keeps its width";
        EXPECT_TRUE(QRect(QPoint(0, 0), form.size()).contains(form.lblStatus->geometry().translated(
            form.lblStatus->parentWidget()->mapTo(&form, QPoint(0, 0)))));
        const QString shown = form.lblStatus->shownText();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_LE(form.lblStatus->fontMetrics().horizontalAdvance(shown), form.lblStatus->contentsRect().width());
        const QString tip = OutsideTexts::tipShownAt(form.lblStatus, form.lblStatus->rect().center());
        EXPECT_EQ(tip.simplified(), said.simplified()) << "the whole message in the tooltip";
    }
}

// A file name that holds a right-to-left override, an isolate left open or
// right-to-left letters turns only itself around: the words after it in
// the box and in the status bar read in their own order.
TEST(TForm1, TheWordsAfterAFileNameInTheBoxesAndTheStatusBarReadInTheirOrder)
{
    app();
    TempDir dir;
    writeOrvSample(dir.file("orv.xml"));
    TForm1 form;
    form.resize(1600, form.height());
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_TRUE(form.loadFile(QString::fromStdString(dir.file("orv.xml"))));
    QTest::mouseClick(form.TabControl1, Qt::LeftButton, Qt::NoModifier, form.TabControl1->tabRect(2).center());
    const QChar rlo(0x202E), rli(0x2067);
    struct Case
    {
        const char* name;
        QString file;
        std::function<bool(const std::string&)> make;
        bool statusSays;  // the status bar says it too
    };
    const auto fifo = [](const std::string& path) { return ::mkfifo(path.c_str(), 0644) == 0; };
    const auto regular = [&](const std::string& path) {
        std::ofstream(path) << "<NetProject/>";
        return std::filesystem::is_regular_file(path);
    };
    const Case cases[] = {
        {"a save refused, an override", QString("BidiName abc") + rlo + "def ghi Zend.xml", fifo, true},
        {"a save refused, right-to-left letters and an isolate",
         QString("BidiName ") + QChar(0x05D0) + QChar(0x05D1) + " " + rli + "iso Zend.xml", fifo, true},
        {"the question before replacing a file", QString("BidiName abc") + rlo + "def Zend.xml", regular, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make(dir.file(c.file.toStdString())));
        form.lblStatus->clear();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        ModalsAsUser modals(c.file);
        const QChar letter = underlinedLetter(form.subitemProject->title());
        ASSERT_FALSE(letter.isNull());
        QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(letter.toUpper().unicode()), Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.subitemProject->isVisible(); }));
        QTest::mouseClick(form.subitemProject, Qt::LeftButton, Qt::NoModifier,
                          form.subitemProject->actionGeometry(form.itemSaveAs).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !modals.boxes().isEmpty(); })) << ::testing::PrintToString(modals.seen());
        QApplication::processEvents();
        const QString box = modals.boxes().front();
        ASSERT_TRUE(box.contains("BidiName")) << box.toStdString();
        EXPECT_EQ(OutsideTexts::misorderedWords(box, QApplication::font(), "BidiName", "Zend.xml"), "");
        if (c.statusSays) {
            const QString status = form.lblStatus->text();
            ASSERT_TRUE(status.contains("BidiName")) << status.toStdString();
            EXPECT_EQ(OutsideTexts::misorderedWords(status, form.lblStatus->font(), "BidiName", "Zend.xml"), "");
        }
    }
}

// A project every user of the computer may read that holds passwords,
// scrambled only, was loaded and saved without a word. The status bar says
// it once per file, at its load or its save; the mode stays as it was set.
// A file others may not read, or one without passwords, says nothing.
TEST(TForm1, AProjectEveryUserMayReadWithPasswordsIsSaidOnce)
{
    Window w;
    w.form->TabControl1->setCurrentIndex(2);
    const std::string withPasswords = w.dir.read("orv.xml");
    const QString loaded = QString::fromStdString(w.dir.file("orv.xml"));
    const QString open = QString::fromStdString(w.dir.file("open.xml"));
    const QString plain = QString::fromStdString(w.dir.file("plain.xml"));
    w.dir.write("open.xml", withPasswords);
    w.dir.write("plain.xml", "<NetProject><Group id='5' name='g'/></NetProject>");
    for (const QString& file : {open, plain})
        ASSERT_EQ(::chmod(file.toStdString().c_str(), 0644), 0);
    const auto load = [&](const QString& file) {
        w.script.files.push_back(file);
        w.form->itemLoadClick();
    };
    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::string shown;
    };
    const Step steps[] = {
        {"loaded, others may not read it",
         [&] {
             ASSERT_EQ(::chmod(loaded.toStdString().c_str(), 0640), 0);
             load(loaded);
         },
         ""},
        {"made every user's, saved",
         [&] {
             ASSERT_EQ(::chmod(loaded.toStdString().c_str(), 0644), 0);
             w.form->itemSave->trigger();
         },
         "Saved to " + loaded.toStdString() + ". Every user may read it, and it holds passwords."},
        {"saved again: said once", [&] { w.form->itemSave->trigger(); }, "Saved to " + loaded.toStdString() + "."},
        {"another file every user may read, loaded", [&] { load(open); },
         "Every user may read " + open.toStdString() + ", and it holds passwords."},
        {"saved after its load: said once", [&] { w.form->itemSave->trigger(); }, "Saved to " + open.toStdString() + "."},
        {"no passwords", [&] { load(plain); }, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(statusShown(*w.form), step.shown);
    }
    EXPECT_TRUE(w.script.messages.empty()) << w.script.messages.front().toStdString();
    for (const QString& file : {loaded, open}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.toStdString().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u) << "the mode stays as it was set";
    }
}

// A chmod, chown or extended attribute on the loaded file (its contents
// and modification time as they were) made the next save ask whether to
// replace a file "changed on disk". Only a change of its contents asks.
TEST(TForm1, AChangeOfTheFilesAttributesAloneAsksNothing)
{
    Window w;
    w.form->TabControl1->setCurrentIndex(2);
    const std::string path = w.dir.file("orv.xml");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), ::getegid()), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.orvanta.note", "kept", 4, 0), 0);
    w.form->itemSave->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w.script.messages.empty()) << w.script.messages.front().toStdString();
    EXPECT_EQ(statusShown(*w.form), "Saved to " + path + ".");
    EXPECT_TRUE(std::filesystem::exists(path + ".bak")) << "saved over the loaded file";
}
