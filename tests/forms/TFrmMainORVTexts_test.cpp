#include "support/MainWindowFixture.h"

#include "forms/PlainTips.h"
#include "forms/WholeTextBox.h"
#include "logs/LCActionRecord.h"
#include "logs/LCMonitorRecord.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "qt/OutsideTexts.h"
#include "qt/ScreenText.h"
#include "views/QtText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QModelIndex>
#include <QMouseEvent>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <map>
#include <string>
#include <vector>

namespace {

// One row in the monitor log and one in the action log for the monitor,
// each outside text of them being the given text.
void addLogRowsOf(MainWindowFixture& f, const LNMonitor& monitor, const std::string& text, const std::string& address)
{
    LCMonitorRecord record;
    record.setField("TIME_STAMP", "2026-12-16 06:00:00");
    for (const char* field : {"MONITOR_NAME", "DEVICE_NAME", "RESULT"})
        record.setField(field, text);
    record.setField("IP_ADDRESS", address);
    record.setIntField("ID", monitor.id());
    record.setIntField("PORT", 80);
    record.setIntField("MONITOR_COLOR", ColorRed);
    f.monitorLog.add(record);
    LCActionRecord fired;
    fired.setField("TIME_STAMP", "2026-12-16 06:00:00");
    for (const char* field : {"ACTION_NAME", "MONITOR_NAME", "RESULT"})
        fired.setField(field, text);
    fired.setField("IS_ERROR", "true");
    fired.setIntField("ACTION_TYPE", ActionAlertFile);
    f.actionLog.add(fired);
}

// What a message box showed while it was up, read from inside its own loop.
struct ShownBox
{
    bool came = false;
    std::vector<std::string> cut;
    bool onScreen = false;
    QString label;
    QString copied;
};

// Reads the next modal message box once it is laid out and shown, copies
// its text with Ctrl+C as a user does, and closes it with No.
void readNextBox(ShownBox& shown)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        shown.came = true;
        shown.cut = ScreenText::cutTexts(box);
        const QRect screen = box->screen()->availableGeometry();
        shown.onScreen = screen.contains(box->frameGeometry());
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
            shown.label = label->text();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        shown.copied = QGuiApplication::clipboard()->text();
        box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
    });
    poll->start(5);
}

QString withoutBreakMarks(QString text)
{
    return text.remove(QChar(0x200B));
}

struct WindowTextsWhole : ::testing::Test
{
    WindowTextsWhole()
    {
        f.standardPrompts = true;
        f.make();
        office = f.addGroup("Office");
        f.window().resize(1000, 700);
        f.window().show();
        f.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    }

    MainWindowFixture f;
    LNGroup* office = nullptr;
};

// A name without a space is shown whole in the question before a delete:
// wrapped within the box, the box on the screen, and copied as it is.
TEST_F(WindowTextsWhole, DeleteQuestionShowsALongNameWithoutSpacesWhole)
{
    const std::string name(240, 'w');
    LNDevice* device = f.addDevice(office, name + "Z", "10.0.0.1");
    f.rebuild();
    f.selectNode(device->id());
    const std::vector<std::string> captions = f.nodeCaptions();
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    tree->setFocus();
    ShownBox shown;
    readNextBox(shown);
    QTest::keyClick(f.window().windowHandle(), Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.came; }));

    EXPECT_TRUE(shown.cut.empty()) << shown.cut.front();
    EXPECT_TRUE(shown.onScreen);
    EXPECT_TRUE(withoutBreakMarks(shown.label).contains(QString::fromStdString(name + "Z")))
        << shown.label.toStdString();
    EXPECT_TRUE(shown.copied.contains(QString::fromStdString(name + "Z"))) << "copied: " << shown.copied.toStdString();
    EXPECT_FALSE(shown.copied.contains(QChar(0x200B)));
    // Declined: the device stays.
    EXPECT_EQ(f.nodeCaptions(), captions);
}

void settleTexts()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
}

// One word of 2 MB from outside, markup at its start, as every name,
// description and result of a small project. Each view of the window in
// turn (the list with its panel, the three logs, the map with its path,
// the tooltips and a box) is swept by walking the window's widgets: each
// shows the word cut, as plain text, within the screen, and the views
// take a click in the event loop. The whole word stays where the user
// asks for it: a copy from the log.
TEST_F(WindowTextsWhole, EveryViewShowsALongOutsideTextWithinTheScreenAsPlainText)
{
    const std::string word = "<b>x</b><i>y</i>" + std::string(2'000'000, 'w');
    const QString marker = QString::fromStdString(word.substr(0, 40));
    const QRect screen = f.window().screen()->availableGeometry();
    f.window().resize(screen.width() * 9 / 10, screen.height() * 9 / 10);
    f.window().move(screen.topLeft());
    office->setPosition(0, 0);
    LNGroup* group = f.addGroup(word, office);
    group->setPosition(0, 100);
    LNDevice* device = f.addDevice(group, word, "10.0.0.1");
    device->setDescription(word);
    device->setPosition(0, 0);
    LNMonitor* monitor = f.addMonitor(device, word);
    monitor->setDescription(word);
    monitor->changeResult([&](LNMonitor::Result& r) {
        r.runState = RunScheduled;
        r.color = ColorRed;
        r.statusText = word;
    });
    LNAction* action = LNActionFactory::create(ActionAlertFile, monitor);
    action->setName(word);
    monitor->addAction(action);
    f.rebuild();
    f.selectNode(device->id());
    f.selectRows({0});

    addLogRowsOf(f, *monitor, word, word);

    std::vector<std::string> faults;
    const auto sweep = [&](const std::string& view, QWidget* window) {
        settleTexts();
        int found = 0;
        for (const std::string& fault : OutsideTexts::faults(window, marker, found))
            faults.push_back(view + ": " + fault);
        if (found == 0)
            faults.push_back(view + ": the word shows nowhere");
    };
    for (const char* page : {"miViewAllMonitorLog", "miViewThisMonitorLog", "miViewActionLog"}) {
        ASSERT_TRUE(f.trigger(page));
        f.window().tmrLoggingTimer();
        sweep(page, &f.window());
        for (const std::string& fault : OutsideTexts::unansweredClicks(&f.window(), marker))
            faults.push_back(std::string(page) + ": " + fault);
    }
    // The result where the user copies it: whole up to the bound a row
    // keeps, then how much more there was.
    auto* actions = f.window().findChild<QTreeWidget*>("lstActionLog");
    ASSERT_GT(actions->topLevelItemCount(), 0);
    actions->topLevelItem(0)->setSelected(true);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(f.trigger("pmiCopyFromLog"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(
        QString::fromStdString(word.substr(0, kWholeTextBytes) + wholeTextCutNote(word.size() - kWholeTextBytes))));

    // The map: the group in the first column, then its device there.
    ASSERT_TRUE(f.trigger("miViewMap"));
    sweep("map", &f.window());
    auto* canvas = f.window().findChild<QWidget*>("pbxMap");
    ASSERT_NE(canvas, nullptr);
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(16, 116));
    sweep("map of the group", &f.window());

    WholeTextBox box(QMessageBox::Warning, "Orvanta", QString::fromStdString(word), QMessageBox::Ok, &f.window());
    box.show();
    sweep("box", &box);
    box.hide();
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// A name from outside holding right-to-left letters or bidirectional
// controls (an override, an isolate, a close of nothing it opened) as every
// name, description and result: wherever the window composes it with its
// own words (the list's hint, the monitor log's event, the panel, the path)
// those words and the plain address beside it still read left to right.
// Found by walking every view, cell, label and tooltip of each page.
TEST_F(WindowTextsWhole, WordsBesideANameOfBidirectionalControlsReadInTheirOwnOrder)
{
    const QChar rlo(0x202E), rle(0x202B), rli(0x2067), pdi(0x2069), pdf(0x202C), alef(0x05D0), bet(0x05D1);
    struct Case { const char* name; QString text; };
    const Case cases[] = {
        {"an override", QString("BidiName abc") + rlo + "def ghi/jkl Zend"},
        {"closes of nothing, then an override", QString("BidiName") + pdi + pdf + rlo + "esc ape Zend"},
        {"an isolate and an override", QString("BidiName") + rli + "iso" + rlo + "rev erse Zend"},
        {"an embedding and an override", QString("BidiName") + rle + "emb 12" + rlo + "x y Zend"},
        {"right-to-left letters, an override and lines", QString("BidiName ") + alef + bet + " " + rlo + "x y\nz w Zend"},
    };
    const QRect screen = f.window().screen()->availableGeometry();
    f.window().resize(screen.width() * 9 / 10, screen.height() * 9 / 10);
    f.window().move(screen.topLeft());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text.toStdString();
        LNGroup* group = f.addGroup(text, office);
        LNDevice* device = f.addDevice(group, text, "10.0.0.1");
        device->setDescription(text);
        LNMonitor* monitor = f.addMonitor(device, text);
        monitor->setDescription(text);
        monitor->changeResult([&](LNMonitor::Result& r) {
            r.runState = RunScheduled;
            r.color = ColorRed;
            r.statusText = text;
        });
        LNAction* action = LNActionFactory::create(ActionAlertFile, monitor);
        action->setName(text);
        monitor->addAction(action);
        f.rebuild();
        f.selectNode(device->id());
        f.selectRows({0});
        f.window().refreshMonitorPanel();
        addLogRowsOf(f, *monitor, text, "10.0.0.1");

        std::vector<std::string> faults;
        int found = 0;
        for (const char* page : {"miViewAllMonitorLog", "miViewThisMonitorLog", "miViewActionLog"}) {
            ASSERT_TRUE(f.trigger(page));
            f.window().tmrLoggingTimer();
            settleTexts();
            // The words' order and the rows' single line; the bounds of a
            // long text are the 2 MB sweep's.
            for (const std::string& fault : OutsideTexts::faults(&f.window(), "BidiName", found, "Zend"))
                if (fault.find("reads right to left") != std::string::npos ||
                    fault.find("more than one line") != std::string::npos)
                    faults.push_back(std::string(page) + ": " + fault);
        }
        EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
        EXPECT_GT(found, 6) << "the name shows in few places";
    }
}

// An address from the project file that holds an override, shown first
// in the tree's rows as the user chose ("IP address (name)"): the plain
// name after it, and the words of every other row and list the window
// shows it in, still read left to right.
TEST_F(WindowTextsWhole, TheNameAfterAnAddressOfBidirectionalControlsReadsInItsOwnOrder)
{
    const std::string address = "BidiName 10" + QString(QChar(0x202E)).toStdString() + "20 Zend";
    LNDevice* device = f.addDevice(office, "Plain device", address);
    f.addMonitor(device, "web");
    f.rebuild();
    ASSERT_TRUE(f.trigger("tiModeIPName"));
    f.selectNode(device->id());
    settleTexts();
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    settleTexts();
    int found = 0;
    std::vector<std::string> faults;
    for (const std::string& fault : OutsideTexts::faults(&f.window(), "BidiName", found, "Zend"))
        if (fault.find("reads right to left") != std::string::npos)
            faults.push_back(fault);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EXPECT_GT(found, 0) << "the address shows nowhere";
    // The device's row shows its address, then its name.
    const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, "Plain device", 1,
                                                      Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.front().data().toString().endsWith(" (Plain device)")) << rows.front().data().toString().toStdString();
}

// The columns of each list (the monitor list and the three logs, found by
// walking the window) that show whole in the view with short texts.
std::map<std::string, std::vector<int>> columnsInView(MainWindowFixture& f)
{
    std::map<std::string, std::vector<int>> shown;
    for (const char* page : {"miViewAllMonitorLog", "miViewThisMonitorLog", "miViewActionLog"}) {
        EXPECT_TRUE(f.trigger(page));
        f.window().tmrLoggingTimer();
        settleTexts();
        for (QTreeView* view : f.window().findChildren<QTreeView*>()) {
            if (!view->isVisible() || view->objectName() == "trvNet")
                continue;
            std::vector<int>& columns = shown[view->objectName().toStdString()];
            columns.clear();
            const QHeaderView* header = view->header();
            for (int column = 0; column < header->count(); ++column)
                if (!header->isSectionHidden(column) && header->sectionViewportPosition(column) >= 0 &&
                    header->sectionViewportPosition(column) + header->sectionSize(column) <= view->viewport()->width())
                    columns.push_back(column);
        }
    }
    return shown;
}

// Long texts in two columns of a list (a monitor's name and its device's,
// an action's name and its result) were each fitted to half the view: the
// result and the columns beside them went out of sight. Every column of
// every list that shows whole with short texts stays whole in the view
// with long ones; the long ones share what the others leave.
TEST_F(WindowTextsWhole, LongTextsInTwoColumnsLeaveTheOtherColumnsInView)
{
    const QRect screen = f.window().screen()->availableGeometry();
    f.window().resize(screen.width() * 9 / 10, screen.height() * 9 / 10);
    f.window().move(screen.topLeft());
    LNDevice* device = f.addDevice(office, "shop", "10.0.0.1");
    LNMonitor* monitor = f.addMonitor(device, "web");
    monitor->changeResult([&](LNMonitor::Result& r) {
        r.runState = RunScheduled;
        r.color = ColorRed;
        r.statusText = "ok";
    });
    f.rebuild();
    f.selectNode(device->id());
    f.selectRows({0});
    addLogRowsOf(f, *monitor, "ok", "10.0.0.1");
    const std::map<std::string, std::vector<int>> shortTexts = columnsInView(f);
    ASSERT_EQ(shortTexts.size(), 4u);
    for (const auto& [list, columns] : shortTexts)
        ASSERT_GE(columns.size(), 2u) << list;

    const std::string name(300, 'n');
    const std::string device300(300, 'd');
    device->setName(device300);
    monitor->setName(name);
    monitor->changeResult([&](LNMonitor::Result& r) { r.statusText = std::string(300, 'r'); });
    f.rebuild();
    f.selectNode(device->id());
    f.selectRows({0});
    addLogRowsOf(f, *monitor, name, "10.0.0.1");
    const std::map<std::string, std::vector<int>> longTexts = columnsInView(f);
    for (const auto& [list, columns] : shortTexts) {
        SCOPED_TRACE(list);
        const auto seen = longTexts.find(list);
        ASSERT_NE(seen, longTexts.end());
        EXPECT_EQ(seen->second, columns);
    }
}

// Whether a cell's text holds a line break of any kind (lineBreakAt's).
bool holdsLineBreak(const QString& text)
{
    for (const QChar c : text)
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == QChar(0x85) || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// A name and a result of many lines from outside show in the monitor list
// and in each log on one line, whatever kind of line break parts them: every
// row holding the name is one line tall and no cell holds a break.
TEST_F(WindowTextsWhole, EveryRowShowsATextOfManyLinesOnOneLine)
{
    struct Kind { const char* name; std::string lineBreak; };
    const Kind kinds[] = {
        {"line feed", "\n"},
        {"carriage return", "\r"},
        {"vertical tab", "\v"},
        {"form feed", "\f"},
        {"next line", "\xC2\x85"},
        {"line separator", "\xE2\x80\xA8"},
        {"paragraph separator", "\xE2\x80\xA9"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::string lines;
        for (int i = 0; i < 500; ++i)
            lines += "mm" + kind.lineBreak;
        // A device of its own, so the list shows this kind's monitor alone.
        LNDevice* device = f.addDevice(office, kind.name, "10.0.0.1");
        LNMonitor* monitor = f.addMonitor(device, lines);
        monitor->changeResult([&](LNMonitor::Result& r) { r.statusText = lines; });
        f.rebuild();
        f.selectNode(device->id());
        f.selectRows({0});

        addLogRowsOf(f, *monitor, lines, "10.0.0.1");

        for (const char* page : {"miViewAllMonitorLog", "miViewThisMonitorLog", "miViewActionLog"}) {
            SCOPED_TRACE(page);
            ASSERT_TRUE(f.trigger(page));
            f.window().tmrLoggingTimer();
            settleTexts();
            int rows = 0;
            for (QTreeView* view : f.window().findChildren<QTreeView*>()) {
                if (!view->isVisible() || view->objectName() == "trvNet")
                    continue;
                const QAbstractItemModel* model = view->model();
                const int line = view->fontMetrics().height();
                for (int row = 0; row < model->rowCount(); ++row) {
                    bool holdsName = false;
                    for (int column = 0; column < model->columnCount(); ++column) {
                        const QString text = model->index(row, column).data().toString();
                        holdsName = holdsName || text.startsWith("mm");
                        EXPECT_FALSE(holdsLineBreak(text)) << view->objectName().toStdString() << " column " << column;
                    }
                    if (!holdsName)
                        continue;
                    ++rows;
                    EXPECT_LT(view->visualRect(model->index(row, 0)).height(), 2 * line)
                        << view->objectName().toStdString();
                }
            }
            EXPECT_GT(rows, 1) << "the name shows in no log beside the list";
        }
    }
}

// A text of many lines from outside (a description, a result) shows in
// every tooltip and hint of the window within the screen, its head first:
// a tooltip of 500 lines was taller than the screen, its start cut off.
TEST_F(WindowTextsWhole, TooltipsOfATextOfManyLinesStayWithinTheScreen)
{
    std::string lines = "Head-of-many-lines";
    for (int i = 0; i < 500; ++i)
        lines += "\nline " + std::to_string(i);
    const QRect screen = f.window().screen()->availableGeometry();
    f.window().resize(screen.width() * 9 / 10, screen.height() * 9 / 10);
    f.window().move(screen.topLeft());
    LNDevice* device = f.addDevice(office, "host", "10.0.0.1");
    device->setDescription(lines);
    LNMonitor* monitor = f.addMonitor(device, "web");
    monitor->setDescription(lines);
    monitor->changeResult([&](LNMonitor::Result& r) {
        r.runState = RunScheduled;
        r.color = ColorRed;
        r.statusText = lines;
    });
    f.rebuild();
    f.selectNode(device->id());
    f.selectRows({0});
    f.window().refreshMonitorPanel();
    settleTexts();
    int found = 0;
    const std::vector<std::string> faults = OutsideTexts::faults(&f.window(), QString::fromStdString(lines.substr(0, 20)), found);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    EXPECT_GT(found, 0) << "the text shows nowhere";
}

// A tree row that shows the first line of a name of many lines (and "…")
// has the whole name in its tooltip, as a row cut by its width has; a row
// that shows its name whole says no more than it shows.
TEST_F(WindowTextsWhole, ATreeRowCutAtALineBreakHasTheWholeNameInItsTooltip)
{
    struct Kind { const char* name; std::string lineBreak; };
    const Kind kinds[] = {
        {"line feed", "\n"},
        {"carriage return and line feed", "\r\n"},
        {"line separator", "\xE2\x80\xA8"},
    };
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    ASSERT_NE(tree, nullptr);
    // The tooltip of the tree's row whose caption starts with `start`.
    const auto tipOfRow = [&](const QString& start, QString& caption) {
        const QAbstractItemModel* model = tree->model();
        const QModelIndexList rows =
            model->match(model->index(0, 0), Qt::DisplayRole, start, 1, Qt::MatchStartsWith | Qt::MatchRecursive);
        if (rows.isEmpty())
            return QString("(no row)");
        tree->scrollTo(rows.front());
        settleTexts();
        caption = rows.front().data().toString();
        return OutsideTexts::tipShownAt(tree->viewport(), tree->visualRect(rows.front()).center());
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string b = kind.lineBreak;
        LNGroup* group = f.addGroup(std::string("Lines-group ") + kind.name + b + "second group" + b + "third Gend", office);
        f.addDevice(group, std::string("Lines-device ") + kind.name + b + "second device" + b + "third Dend", "10.0.0.9");
        f.rebuild();
        f.selectNode(group->id());
        for (const char* what : {"group", "device"}) {
            SCOPED_TRACE(what);
            QString caption;
            const QString tip = tipOfRow(QString("Lines-") + what + " " + kind.name, caption);
            EXPECT_FALSE(caption.contains("second")) << "the row shows one line: " << caption.toStdString();
            EXPECT_TRUE(caption.contains(QChar(0x2026))) << caption.toStdString();
            const QStringList lines = {QString("Lines-") + what + " " + kind.name, QString("second ") + what,
                                       QString("third ") + (what == std::string("group") ? "Gend" : "Dend")};
            for (const QString& line : lines) {
                EXPECT_TRUE(tip.contains(line)) << "the tooltip lacks \"" << line.toStdString() << "\": " << tip.toStdString();
            }
            if (what == std::string("device")) {
                EXPECT_TRUE(tip.contains("10.0.0.9")) << tip.toStdString();
            }
        }
    }
    // A name on one line: the tooltip is the row's caption.
    f.addDevice(office, "Lines-one line", "10.0.0.8");
    f.rebuild();
    QString caption;
    const QString tip = tipOfRow("Lines-one line", caption);
    EXPECT_EQ(tip, caption);
}

// A tooltip of a text from outside is bounded in lines as it is in width,
// whatever breaks its lines or however long its words: it stays within the
// screen, starts with the text's head, and ends in "…" where it is cut.
TEST(PlainTipsLines, ATooltipIsBoundedInLinesAndShowsItsHead)
{
    const auto repeated = [](const QString& part, int times) {
        QString text;
        for (int i = 0; i < times; ++i)
            text += part;
        return text;
    };
    struct Case { const char* name; QString text; bool cut; };
    const Case cases[] = {
        {"500 line feeds", "Head " + repeated("mm\n", 500), true},
        {"500 line separators", "Head " + repeated(QString("mm") + QChar::LineSeparator, 500), true},
        {"500 CR LF", "Head " + repeated("mm\r\n", 500), true},
        {"vertical tabs and form feeds", "Head " + repeated("mm\vnn\f", 250), true},
        {"next lines and paragraph separators", "Head " + repeated(QString("mm") + QChar(0x85) + "nn" + QChar::ParagraphSeparator, 250), true},
        {"long lines of long words", "Head " + repeated(QString(70, 'w') + "\n", 14), true},
        {"markup in a long word", "Head <b>x</b>" + QString(300, 'w') + "end", false},
        {"a few lines", "Head\nsecond\nthird", false},
    };
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QRect screen = owner.screen()->availableGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainTips::show(owner.mapToGlobal(QPoint(10, 10)), c.text, &owner);
        QLabel* tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = qobject_cast<QLabel*>(w);
            return tip != nullptr;
        }));
        QTextDocument doc;
        doc.setHtml(tip->text());
        const QString read = doc.toPlainText().remove(QChar(0x200B));
        EXPECT_TRUE(read.startsWith("Head")) << read.left(40).toStdString();
        EXPECT_EQ(read.endsWith(QChar(0x2026)), c.cut) << read.right(40).toStdString();
        EXPECT_TRUE(screen.contains(tip->geometry()))
            << tip->width() << " x " << tip->height() << " on a screen of " << screen.height();
        // Far from the screen's height: a tooltip of a few lines.
        EXPECT_LE(tip->height(), 30 * tip->fontMetrics().lineSpacing());
        if (!c.cut) {
            EXPECT_TRUE(read.endsWith(c.text.right(3))) << read.right(40).toStdString();
        }
        tip->hide();
    }
}

// Runs that fit keep their characters as they are; only a run wider than
// the room gets places to break, between its characters (a letter with its
// accent stays one).
TEST(WholeTextBox, BreaksOnlyRunsWiderThanTheRoom)
{
    const QFontMetrics metrics(QApplication::font());
    const int room = metrics.horizontalAdvance(QString(20, 'x'));
    const QString accented = QString("e") + QChar(0x0301);
    const QString longRun = QString(30, 'x') + accented + QString(30, 'y');
    const QString text = "Delete the device " + longRun + " now?";
    const QString broken = breakableText(text, metrics, room);

    EXPECT_EQ(withoutBreakMarks(broken), text);
    EXPECT_TRUE(broken.startsWith("Delete the device x"));
    EXPECT_TRUE(broken.endsWith(" now?"));
    EXPECT_TRUE(broken.contains(accented));
    EXPECT_EQ(breakableText("Short words only", metrics, room), "Short words only");
    const QRect need = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, broken);
    EXPECT_LE(need.width(), room);
}

// The box's text may be selected with the mouse as well: what the user
// copies from the selection (Ctrl+C on it) has no break marks either.
TEST(WholeTextBox, TextSelectedWithTheMouseCopiesWithoutBreakMarks)
{
    const QString name = QString(240, 'w') + "Z";
    WholeTextBox box(QMessageBox::Question, "Orvanta", "Delete \"" + name + "\"?", QMessageBox::Yes | QMessageBox::No);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const QPoint end(label->width() - 1, label->height() - 1);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QMouseEvent drag(QEvent::MouseMove, QPointF(end), label->mapToGlobal(QPointF(end)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(label, &drag);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, end);
    ASSERT_TRUE(label->hasSelectedText());
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    const QString copied = clipboard->text();
    EXPECT_FALSE(copied.contains(QChar(0x200B)));
    EXPECT_EQ(copied, withoutBreakMarks(label->selectedText()));
    EXPECT_TRUE(copied.contains(name)) << copied.toStdString();
}

} // namespace
