#include "forms/TFrmHelp.h"

#include "forms/HelpBrowser.h"
#include "forms/UserPrompts.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "support/DialogFixture.h"
#include "support/HelpWindowDriver.h"
#include "support/OwnedDialogs.h"
#include "qt/QtApplication.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QGuiApplication>
#include <QWindow>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- Where the help goes, as geometry alone

struct PlaceCase
{
    const char* what;
    QRect screen;
    QRect owner;
    std::vector<QRect> avoid;
    std::vector<QRect> keep;
    QRect expected;  // empty: no room
};

TEST(HelpPlacement, TheHelpGoesInTheLargestRoomAgainstTheDialog)
{
    const QSize wanted(760, 620);
    const QRect wide(0, 0, 1600, 1000);
    const QRect small(0, 0, 800, 600);
    const QRect rightDialog(1000, 200, 500, 400);
    const QRect leftDialog(100, 150, 500, 400);
    const QRect box(1100, 350, 300, 120);
    const PlaceCase cases[] = {
        // Room on the left only: against the dialog's left edge, level with
        // its top, not at the screen's edge.
        {"left of a dialog on the right", wide, rightDialog, {rightDialog}, {}, QRect(240, 200, 760, 620)},
        {"right of a dialog on the left", wide, leftDialog, {leftDialog}, {}, QRect(600, 150, 760, 620)},
        // A message box over the dialog: clear of both, level with the box.
        {"beside a box and its dialog", wide, box, {box, rightDialog}, {}, QRect(240, 350, 760, 620)},
        // A dialog near the bottom: level with its top would leave the
        // screen, so it rises as far as it must.
        {"a low dialog", wide, QRect(1000, 700, 500, 250), {QRect(1000, 700, 500, 250)}, {},
         QRect(240, 380, 760, 620)},
        // No room beside a large dialog on a small screen: clear of its
        // buttons and of the field a refusal points at.
        {"over the fields, clear of buttons and field", small, QRect(50, 20, 700, 560), {QRect(50, 20, 700, 560)},
         {QRect(500, 540, 240, 30), QRect(200, 60, 300, 24)}, QRect(19, 84, 760, 456)},
        {"no room at all", QRect(0, 0, 400, 300), QRect(0, 0, 400, 300), {QRect(0, 0, 400, 300)},
         {QRect(0, 0, 400, 300)}, QRect()},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect place = TFrmHelp::placeBeside(c.screen, c.owner, c.avoid, c.keep, wanted);
        EXPECT_EQ(place, c.expected) << rectText(place);
        if (place.isEmpty())
            continue;
        EXPECT_TRUE(c.screen.contains(place)) << rectText(place);
        for (const QRect& kept : c.keep)
            EXPECT_FALSE(place.intersects(kept)) << rectText(place);
    }
}

// No room anywhere: the help at its least size where it hides the least,
// the dialog's buttons and the field to mend last of all; in a gap the
// controls leave (over labels) rather than over them in a corner; larger
// where the gap holds a larger window as well.
TEST(HelpPlacement, WithNoRoomTheHelpTakesThePlaceThatHidesTheLeast)
{
    const QRect screen(0, 0, 800, 600);
    const QSize least(240, 160);
    const QSize roomy(260, 240);
    const QRect topLeft(0, 0, 240, 160);
    const QRect topRight(560, 0, 240, 160);
    const QRect bottomLeft(0, 440, 240, 160);
    struct CoverCase
    {
        const char* what;
        std::vector<QRect> controls;
        std::vector<QRect> first;
        QSize roomy;
        QRect expected;  // null: only the least hidden is known
    };
    // Fields over the whole screen but a little of one corner.
    const std::vector<QRect> rows{QRect(0, 0, 800, 150), QRect(0, 150, 800, 150), QRect(0, 300, 800, 150),
                                  QRect(120, 450, 600, 150)};
    // Two columns of fields with labels between them, 260 wide.
    const std::vector<QRect> columns{QRect(0, 0, 270, 600), QRect(530, 0, 270, 600)};
    const CoverCase cases[] = {
        {"the corner the fields leave most of", rows, {}, QSize(), bottomLeft},
        {"not over the buttons, though it hides more of the fields", rows, {QRect(10, 560, 180, 30)}, QSize(),
         QRect()},
        {"a list on the left half", {QRect(0, 0, 400, 600)}, {}, QSize(), topRight},
        {"beside the list, left of the buttons at the top right", {QRect(0, 0, 400, 600)},
         {QRect(700, 10, 80, 30), QRect(600, 500, 150, 24)}, QSize(), QRect(400, 0, 240, 160)},
        {"over the list where the buttons and the field leave no other place", {QRect(0, 0, 400, 600)},
         {QRect(400, 0, 400, 300), QRect(400, 300, 400, 300)}, QSize(), topLeft},
        {"between two columns of fields, over their labels", columns, {}, QSize(), QRect(270, 0, 240, 160)},
        {"larger where the gap holds it", columns, {}, roomy, QRect(270, 0, 260, 240)},
        {"its least size where the larger one hides more", columns, {}, QSize(320, 240),
         QRect(270, 0, 240, 160)},
    };
    const auto hidden = [](const std::vector<QRect>& rects, const QRect& place) {
        long area = 0;
        for (const QRect& rect : rects)
            area += rect.intersects(place) ? long(rect.intersected(place).width()) * rect.intersected(place).height()
                                           : 0;
        return area;
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect place = TFrmHelp::leastCovering(screen, c.controls, c.first, least, {}, c.roomy);
        if (!c.expected.isNull()) {
            EXPECT_EQ(place, c.expected) << rectText(place);
        }
        EXPECT_TRUE(screen.contains(place)) << rectText(place);
        EXPECT_GE(place.width(), least.width());
        EXPECT_GE(place.height(), least.height());
        for (const QRect& kept : c.first)
            EXPECT_FALSE(place.intersects(kept)) << rectText(place);
        // Never more hidden than in the corner that hides the least and
        // spares the buttons.
        for (const QRect& corner : {topLeft, topRight, bottomLeft, QRect(560, 440, 240, 160)})
            if (hidden(c.first, corner) == 0) {
                EXPECT_LE(hidden(c.controls, place), hidden(c.controls, corner)) << rectText(corner);
            }
    }
}

// ---- Where the help goes on screen, the dialogs in their own loops

QPoint placedInWindow(const QWidget* widget, QPoint at)
{
    return widget->mapTo(widget->window(), at);
}

// A click as the window system gives it: a blocked window drops it.
void placedClick(QWidget* widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      placedInWindow(widget, widget->rect().center()));
}

QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The dialog's closing buttons and, when given, the field the user mends.
std::vector<QRect> mustStayInView(const QDialog* dialog, const QWidget* field)
{
    std::vector<QRect> rects;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible() && QStringList{"btnOK", "btnCancel", "btnApply", "btnHelp"}.contains(button->objectName()))
            rects.push_back(globalRect(button));
    if (field != nullptr)
        rects.push_back(globalRect(field));
    return rects;
}

// The help is on screen with its title bar, clear of what must stay in
// view, and clear of the whole dialog where the screen has room beside it.
bool placedWell(const TFrmHelp* help, const QDialog* dialog, const QWidget* field, std::string* why)
{
    const QRect frame = help->frameGeometry();
    const QRect screen = dialog->screen()->availableGeometry();
    std::ostringstream out;
    out << "help " << rectText(frame) << " dialog " << rectText(dialog->frameGeometry()) << " screen "
        << rectText(screen) << " in view:";
    for (const QRect& kept : mustStayInView(dialog, field))
        out << " " << rectText(kept);
    *why = out.str();
    if (!screen.contains(frame))
        return false;
    for (const QRect& kept : mustStayInView(dialog, field))
        if (frame.intersects(kept))
            return false;
    const QRect dialogFrame = dialog->frameGeometry();
    const bool roomBeside = dialogFrame.left() - screen.left() >= 320 || screen.right() - dialogFrame.right() >= 320 ||
                            dialogFrame.top() - screen.top() >= 240 || screen.bottom() - dialogFrame.bottom() >= 240;
    return !roomBeside || !frame.intersects(dialogFrame);
}

void expectPlacedWell(const QDialog* dialog, const QWidget* field)
{
    std::string why;
    const bool well = QTest::qWaitFor(
        [&] {
            TFrmHelp* help = shownHelp();
            return help != nullptr && placedWell(help, dialog, field, &why);
        },
        3000);
    EXPECT_TRUE(well) << why;
}

// The help takes keys while the dialog's loop runs: it belongs to the
// dialog the user is in, so that dialog does not block it.
void expectHelpScrolls()
{
    TFrmHelp* help = shownHelp();
    ASSERT_NE(help, nullptr);
    QScrollBar* bar = help->txtHelp->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(0);
    QTest::keyClick(help->windowHandle(), Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0) << "the help window is blocked";
}

struct PlacedHelp : ::testing::Test
{
    PlacedHelp()
        : facade(nullptr, &fx.options, &fx.language), owned(fx, &UserPrompts::standard())
    {
        fx.options.loadOptions();
        openHelpInWindow(fx);
        facade.createRoots();
        auto* servers = new LNGroup(0, "Servers");
        facade.insertGroup(std::unique_ptr<LNGroup>(servers), facade.findById(1));
    }
    ~PlacedHelp() override
    {
        if (TFrmHelp* help = TFrmHelp::current())
            help->close();
        QApplication::processEvents();
    }

    DialogFixture fx;
    LNTreeInterface facade;
    OwnedDialogs owned;
};

// Makes the dialog's frame `frame`, as the user drags or resizes it.
void setFrame(QWidget* dialog, const QRect& frame)
{
    const QRect outer = dialog->frameGeometry();
    const QRect inner = dialog->geometry();
    dialog->setGeometry(frame.adjusted(inner.left() - outer.left(), inner.top() - outer.top(),
                                       inner.right() - outer.right(), inner.bottom() - outer.bottom()));
}

// The dialog sized as the whole screen, as the user made it.
void fillScreen(QWidget* dialog)
{
    setFrame(dialog, dialog->screen()->availableGeometry());
}

// A refusal's message box took the help beside itself; after OK the help
// stayed there, over the group dialog and its buttons. In the monitor
// dialog, which leaves no room beside it, the help stayed over the very
// field the refusal names.
TEST_F(PlacedHelp, AfterARefusalTheHelpStandsClearOfTheDialogAndTheFieldToMend)
{
    LNGroup parent(0, "lab");
    LNDevice host(0, &parent, "host", "127.0.0.1");
    struct Case
    {
        const char* name;
        QDialog* dialog;
        QPushButton* help;
        QPushButton* ok;
        QLineEdit* field;
        const char* refused;  // typed into the field
        bool fillScreen;      // as large as the screen, as the user made it
        std::function<void()> open;
    };
    const Case cases[] = {
        {"group", &owned.group, owned.group.btnHelp, owned.group.btnOK, owned.group.edtGroupName, "Servers", false,
         [&] { (void)owned.dialogs.newGroup(&facade, nullptr); }},
        {"monitor", &owned.monitor, owned.monitor.btnHelp, owned.monitor.btnOK, owned.monitor.edtMonitorName, "",
         true, [&] { (void)owned.dialogs.newMonitor(&host); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool boxSeen = false;
        bool done = false;
        QTimer::singleShot(0, c.dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
            if (c.fillScreen)
                fillScreen(c.dialog);
            placedClick(c.help);
            expectPlacedWell(c.dialog, nullptr);
            c.field->setFocus();
            c.field->selectAll();
            QTest::keyClick(c.field, Qt::Key_Backspace);
            typeKeys(c.dialog, c.refused);
            whenShown<QMessageBox>([&](QMessageBox* box) {
                boxSeen = true;
                // The help is no box's prisoner, and does not cover it.
                expectHelpScrolls();
                TFrmHelp* help = shownHelp();
                ASSERT_NE(help, nullptr);
                EXPECT_FALSE(help->frameGeometry().intersects(box->frameGeometry()))
                    << rectText(help->frameGeometry()) << " box " << rectText(box->frameGeometry());
                box->activateWindow();
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            });
            placedClick(c.ok);
            EXPECT_TRUE(c.dialog->isVisible());
            EXPECT_EQ(c.dialog->focusWidget(), c.field);
            expectPlacedWell(c.dialog, c.field);
            // The keys are back in the dialog: what the user types next goes
            // to the window with the keys, and lands in the field to mend.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == c.dialog->windowHandle(); }, 5000))
                << "the keys are with " << (QGuiApplication::focusWindow() != nullptr
                                                ? QGuiApplication::focusWindow()->objectName().toStdString()
                                                : std::string("no window"));
            if (QWindow* keys = QGuiApplication::focusWindow()) {
                const QString before = c.field->text();
                QTest::keyClick(keys, Qt::Key_Z);
                EXPECT_NE(c.field->text(), before);
                EXPECT_TRUE(c.field->text().endsWith(QLatin1Char('z'))) << c.field->text().toStdString();
            }
            expectHelpScrolls();
            done = true;
            c.dialog->reject();
        });
        c.open();
        EXPECT_TRUE(boxSeen);
        EXPECT_TRUE(done);
    }
}

// Help opened from the main window moved beside the options dialog before
// the dialog had its position, and so landed under it. A dialog opened
// with the help open leaves the help where it is (its own, so usable);
// its help asked for, the help moves beside it once it has its place.
TEST_F(PlacedHelp, HelpOpenBeforeADialogMovesBesideItOnceItsHelpIsAskedFor)
{
    TFrmHelp* help = TFrmHelp::showTopic(kHelpPagesFolder + "welcome.html", "");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    struct Case
    {
        const char* name;
        QDialog* dialog;
        std::function<void()> open;
    };
    LNGroup parent(0, "lab");
    const Case cases[] = {
        {"group", &owned.group, [&] { (void)owned.dialogs.newGroup(&facade, &parent); }},
        {"options", &owned.options, [&] { owned.dialogs.showOptions(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each time from where the user left it: over where the dialog opens
        // (once it is back where it stood before the last dialog).
        TFrmHelp* open = TFrmHelp::current();
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return open->parentWidget() == nullptr && shownHelp() == open; }, 3000));
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        open->move(owned.owner.frameGeometry().topLeft());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return open->frameGeometry().topLeft() == owned.owner.frameGeometry().topLeft(); }, 3000));
        const QRect before = open->frameGeometry();
        bool done = false;
        QTimer::singleShot(0, c.dialog, [&] {
            [&] {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return open->parentWidget() == c.dialog && shownHelp() == open; }, 3000));
                for (int round = 0; round < 5; ++round)
                    QApplication::processEvents();
                EXPECT_EQ(rectText(open->frameGeometry()), rectText(before));
                c.dialog->activateWindow();
                (void)QTest::qWaitForWindowActive(c.dialog, 3000);
                QTest::keyClick(c.dialog->windowHandle(), Qt::Key_F1);
                expectPlacedWell(c.dialog, nullptr);
                expectHelpScrolls();
                done = true;
            }();
            c.dialog->reject();
        });
        c.open();
        EXPECT_TRUE(done);
        // Back with the owner window, the help stands on its own again.
        ASSERT_NE(TFrmHelp::current(), nullptr);
        EXPECT_EQ(TFrmHelp::current()->parentWidget(), nullptr);
    }
}

// Help opened from the action dialog over the monitor dialog was left
// without an owner when the action dialog closed, so the monitor dialog's
// loop blocked it.
TEST_F(PlacedHelp, HelpFromADialogOverAnotherGoesToTheOuterOneWhenTheInnerCloses)
{
    LNGroup parent(0, "lab");
    LNDevice host(0, &parent, "host", "127.0.0.1");
    TFrmMonitorProp& monitor = owned.monitor;
    TFrmActionProp& action = owned.action;
    bool inner = false;
    bool done = false;
    QTimer::singleShot(0, &monitor, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&monitor));
        QToolButton* add = monitor.tiActionAdd;
        placedClick(monitor.tiActions);
        ASSERT_TRUE(QTest::qWaitFor([&] { return add->isVisible(); }, 3000));
        whenShown<TFrmActionProp>([&](TFrmActionProp* shown) {
            EXPECT_EQ(shown, &action);
            placedClick(action.btnHelp);
            ASSERT_TRUE(QTest::qWaitFor([] { return shownHelp() != nullptr; }, 3000));
            expectPlacedWell(&action, nullptr);
            inner = true;
            placedClick(action.btnCancel);
        });
        placedClick(add);
        EXPECT_TRUE(inner);
        EXPECT_TRUE(monitor.isVisible());
        ASSERT_NE(TFrmHelp::current(), nullptr);
        EXPECT_EQ(TFrmHelp::current()->parentWidget(), &monitor);
        expectHelpScrolls();
        expectPlacedWell(&monitor, nullptr);
        done = true;
        monitor.reject();
    });
    (void)owned.dialogs.newMonitor(&host);
    EXPECT_TRUE(done);
}


// ---- The help makes way again whenever its owner changes

// The help stands beside the dialog: clear of it, against one of its edges.
bool besideDialog(const TFrmHelp* help, const QWidget* dialog, std::string* why)
{
    const QRect h = help->frameGeometry();
    const QRect d = dialog->frameGeometry();
    *why = "help " + rectText(h) + " dialog " + rectText(d);
    const bool level = h.top() <= d.bottom() && h.bottom() >= d.top();
    const bool inLine = h.left() <= d.right() && h.right() >= d.left();
    return !h.intersects(d) && ((level && (h.left() == d.right() + 1 || h.right() + 1 == d.left())) ||
                                (inLine && (h.top() == d.bottom() + 1 || h.bottom() + 1 == d.top())));
}

// Types a name the tree already has ("Servers") into the group's name.
void typeTakenName(TFrmGroupProp& group)
{
    group.edtGroupName->setFocus();
    group.edtGroupName->selectAll();
    QTest::keyClick(group.edtGroupName, Qt::Key_Backspace);
    typeKeys(&group, "Servers");
}

// The help shown while the refusal's box is up; without it the box closes.
TFrmHelp* helpOverBox(QMessageBox* box)
{
    TFrmHelp* help = shownHelp();
    if (help == nullptr) {
        ADD_FAILURE() << "the help is not shown";
        box->done(QMessageBox::Ok);
    }
    return help;
}

// Moving or resizing the dialog over the help left the help over it, its
// buttons included, until F1 again. Where the user put the help clear of
// the dialog, it stays.
TEST_F(PlacedHelp, TheHelpMakesWayWhenTheUserMovesOrResizesTheDialog)
{
    LNGroup parent(0, "lab");
    LNDevice host(0, &parent, "host", "127.0.0.1");
    struct Case
    {
        const char* what;
        QDialog* dialog;
        QPushButton* help;
        std::function<void()> open;
        std::function<QRect(const QRect& dialog, const QRect& help)> frame;  // the dialog's new frame
    };
    const Case cases[] = {
        {"group dialog moved onto the help", &owned.group, owned.group.btnHelp,
         [&] { (void)owned.dialogs.newGroup(&facade, nullptr); },
         [](const QRect& dialog, const QRect& help) { return dialog.translated(help.center() - dialog.center()); }},
        {"monitor dialog resized over the help", &owned.monitor, owned.monitor.btnHelp,
         [&] { (void)owned.dialogs.newMonitor(&host); },
         [](const QRect& dialog, const QRect& help) {
             return dialog.united(QRect(help.center(), QSize(1, 1)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool done = false;
        QTimer::singleShot(0, c.dialog, [&] {
            [&] {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
                // Smaller than the screen, so there is room for the help.
                if (c.dialog->frameGeometry().width() > 500)
                    setFrame(c.dialog, QRect(c.dialog->frameGeometry().topLeft(), QSize(420, 360)));
                placedClick(c.help);
                expectPlacedWell(c.dialog, nullptr);
                TFrmHelp* help = shownHelp();
                ASSERT_NE(help, nullptr);
                setFrame(c.dialog, c.frame(c.dialog->frameGeometry(), help->frameGeometry()));
                ASSERT_TRUE(c.dialog->frameGeometry().intersects(help->frameGeometry()))
                    << rectText(c.dialog->frameGeometry()) << " help " << rectText(help->frameGeometry());
                expectPlacedWell(c.dialog, nullptr);
                expectHelpScrolls();

                // The user's own place for the help, clear of the dialog,
                // holds when the dialog moves on elsewhere.
                const QRect screen = c.dialog->screen()->availableGeometry();
                help->resize(QSize(300, 200));
                const QRect dialog = c.dialog->frameGeometry();
                const QPoint userPlace = dialog.left() - screen.left() >= screen.right() - dialog.right()
                                             ? screen.topLeft()
                                             : QPoint(screen.right() + 1 - help->frameGeometry().width(), screen.top());
                help->move(userPlace);
                ASSERT_TRUE(QTest::qWaitFor([&] { return help->frameGeometry().topLeft() == userPlace; }, 3000));
                setFrame(c.dialog, dialog.translated(0, help->frameGeometry().bottom() + 1 - dialog.top()));
                ASSERT_FALSE(help->frameGeometry().intersects(c.dialog->frameGeometry()));
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                EXPECT_EQ(help->frameGeometry().topLeft(), userPlace) << rectText(help->frameGeometry());
                done = true;
            }();
            c.dialog->reject();
        });
        c.open();
        EXPECT_TRUE(done);
        if (TFrmHelp* help = TFrmHelp::current())
            help->close();
        QCoreApplication::processEvents();
    }
}

// A refusal's box the user dragged onto the help left the help under it.
TEST_F(PlacedHelp, TheHelpMakesWayWhenTheUserMovesABoxOntoIt)
{
    TFrmGroupProp& group = owned.group;
    bool boxSeen = false;
    bool done = false;
    QTimer::singleShot(0, &group, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&group));
        placedClick(group.btnHelp);
        expectPlacedWell(&group, nullptr);
        typeTakenName(group);
        whenShown<QMessageBox>([&](QMessageBox* box) {
            boxSeen = true;
            TFrmHelp* help = helpOverBox(box);
            if (help == nullptr)
                return;
            const QRect helpFrame = help->frameGeometry();
            const QRect boxFrame = box->frameGeometry();
            box->move(box->pos() + helpFrame.center() - boxFrame.center());
            EXPECT_TRUE(box->frameGeometry().intersects(help->frameGeometry()))
                << "box " << rectText(box->frameGeometry()) << " help " << rectText(help->frameGeometry()) << " was "
                << rectText(boxFrame) << " " << rectText(helpFrame);
            std::string why;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    why = "help " + rectText(help->frameGeometry()) + " box " + rectText(box->frameGeometry());
                    return !help->frameGeometry().intersects(box->frameGeometry()) &&
                           box->screen()->availableGeometry().contains(help->frameGeometry());
                },
                3000))
                << why;
            box->activateWindow();
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        placedClick(group.btnOK);
        expectPlacedWell(&group, group.edtGroupName);
        done = true;
        group.reject();
    });
    (void)owned.dialogs.newGroup(&facade, nullptr);
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(done);
}

// After the refusal's box closed the help stayed where it had moved for the
// box, away from the dialog it explains.
TEST_F(PlacedHelp, AfterTheBoxTheHelpGoesBackBesideTheDialog)
{
    TFrmGroupProp& group = owned.group;
    bool boxSeen = false;
    bool done = false;
    QTimer::singleShot(0, &group, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&group));
        // At the screen's left edge, its middle: the help goes to its right,
        // where the box, wider than the dialog, reaches.
        const QRect screen = group.screen()->availableGeometry();
        const QRect frame = group.frameGeometry();
        setFrame(&group, QRect(QPoint(screen.left(), screen.center().y() - frame.height() / 2), frame.size()));
        placedClick(group.btnHelp);
        std::string why;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return shownHelp() != nullptr && besideDialog(shownHelp(), &group, &why); }, 3000))
            << why;
        typeTakenName(group);
        whenShown<QMessageBox>([&](QMessageBox* box) {
            boxSeen = true;
            TFrmHelp* help = helpOverBox(box);
            if (help == nullptr)
                return;
            std::string boxWhy;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    boxWhy = "help " + rectText(help->frameGeometry()) + " box " + rectText(box->frameGeometry());
                    return !help->frameGeometry().intersects(box->frameGeometry());
                },
                3000))
                << boxWhy;
            // The box took the help away from the dialog's side.
            std::string besideWhy;
            EXPECT_FALSE(besideDialog(help, &group, &besideWhy)) << besideWhy;
            box->activateWindow();
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        placedClick(group.btnOK);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return QApplication::activeModalWidget() == &group && shownHelp() != nullptr &&
                       besideDialog(shownHelp(), &group, &why);
            },
            3000))
            << why;
        expectHelpScrolls();
        done = true;
        group.reject();
    });
    (void)owned.dialogs.newGroup(&facade, nullptr);
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(done);
}

// With no room beside the dialog, the Help button (or a page button) had
// the keys, and the help went over every field the user types in.
TEST_F(PlacedHelp, WithAButtonFocusedTheHelpKeepsClearTheFieldTheUserTypesIn)
{
    LNGroup parent(0, "lab");
    LNDevice host(0, &parent, "host", "127.0.0.1");
    struct Case
    {
        const char* name;
        QDialog* dialog;
        QPushButton* help;
        QWidget* typedIn;      // clicked before Help; null: none
        QWidget* pageButton;   // clicked before Help; null: none
        QWidget* field;        // the field to keep clear
        std::function<void()> open;
    };
    const Case cases[] = {
        {"group, first field", &owned.group, owned.group.btnHelp, nullptr, nullptr, owned.group.edtGroupName,
         [&] { (void)owned.dialogs.newGroup(&facade, nullptr); }},
        {"group, field typed in last", &owned.group, owned.group.btnHelp, owned.group.edtGroupDescr, nullptr,
         owned.group.edtGroupDescr, [&] { (void)owned.dialogs.newGroup(&facade, nullptr); }},
        {"monitor, first field", &owned.monitor, owned.monitor.btnHelp, nullptr, nullptr,
         owned.monitor.edtMonitorName, [&] { (void)owned.dialogs.newMonitor(&host); }},
        {"monitor, field typed in last", &owned.monitor, owned.monitor.btnHelp, owned.monitor.edtDescription, nullptr,
         owned.monitor.edtDescription, [&] { (void)owned.dialogs.newMonitor(&host); }},
        {"monitor, page button", &owned.monitor, owned.monitor.btnHelp, owned.monitor.edtDescription,
         owned.monitor.tiCommon, owned.monitor.edtDescription, [&] { (void)owned.dialogs.newMonitor(&host); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool done = false;
        QTimer::singleShot(0, c.dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
            // As large as the screen where the user can make it so (the
            // group dialog has its one size): no room beside it.
            if (c.dialog->minimumSize() != c.dialog->maximumSize())
                fillScreen(c.dialog);
            if (c.typedIn != nullptr)
                placedClick(c.typedIn);
            if (c.pageButton != nullptr) {
                c.pageButton->setFocus(Qt::TabFocusReason);
                placedClick(c.pageButton);
            }
            placedClick(c.help);
            EXPECT_TRUE(qobject_cast<QPushButton*>(c.dialog->focusWidget()) != nullptr ||
                        qobject_cast<QToolButton*>(c.dialog->focusWidget()) != nullptr);
            expectPlacedWell(c.dialog, c.field);
            expectHelpScrolls();
            done = true;
            c.dialog->reject();
        });
        c.open();
        EXPECT_TRUE(done);
        if (TFrmHelp* help = TFrmHelp::current())
            help->close();
        QCoreApplication::processEvents();
    }
}

// The help squeezed above a dialog as wide as the screen, clear of its
// action list, kept that size once the dialog closed and it stood on its
// own again.
TEST_F(PlacedHelp, OnItsOwnAgainTheHelpHasItsUsualSize)
{
    LNGroup parent(0, "lab");
    LNDevice host(0, &parent, "host", "127.0.0.1");
    TFrmMonitorProp& monitor = owned.monitor;
    QSize beside;
    QTimer::singleShot(0, &monitor, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&monitor));
        // As wide as the screen, with little room above it.
        setFrame(&monitor, monitor.screen()->availableGeometry().adjusted(0, 200, 0, 0));
        // F1 in the action list, which the help keeps clear.
        placedClick(monitor.tiActions);
        EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.lstActions->isVisible(); }, 3000));
        placedClick(monitor.lstActions);
        QTest::keyClick(monitor.windowHandle(), Qt::Key_F1);
        expectPlacedWell(&monitor, monitor.lstActions);
        if (TFrmHelp* help = shownHelp())
            beside = help->size();
        monitor.reject();
    });
    (void)owned.dialogs.newMonitor(&host);
    ASSERT_TRUE(beside.isValid());
    EXPECT_NE(beside, QSize(760, 620)) << "not squeezed beside the dialog";
    TFrmHelp* help = TFrmHelp::current();
    ASSERT_NE(help, nullptr);
    const QRect screen = help->screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return help->size() == QSize(760, 620) && screen.contains(help->frameGeometry()); }, 3000))
        << rectText(help->frameGeometry());
}

} // namespace
