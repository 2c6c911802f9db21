// The help window on an 800x600 screen (this test's own screen layout).
#include "forms/TFrmHelp.h"

#include "forms/HelpBrowser.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"
#include "support/DialogFixture.h"
#include "support/HelpWindowDriver.h"
#include "support/OwnedDialogs.h"
#include "forms/UserPrompts.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The order the window system stacks the windows in, as far as the program
// asks for it: a window goes on top when it is mapped (its native window
// shown, after the widget's own show handling) or raised.
class StackOrder final : public QObject
{
public:
    StackOrder() { qApp->installEventFilter(this); }
    ~StackOrder() override { qApp->removeEventFilter(this); }
    // Whether `upper` went on top after `lower` last did.
    bool above(const QWidget* upper, const QWidget* lower) const
    {
        const auto last = [&](const QWidget* widget) {
            const QWindow* window = widget->windowHandle();
            for (std::size_t i = order_.size(); i > 0; --i)
                if (order_[i - 1] == window)
                    return int(i);
            return 0;
        };
        return last(upper) > last(lower);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWindowType())
            order_.push_back(static_cast<QWindow*>(watched));
        if (event->type() == QEvent::ZOrderChange)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->isWindow())
                order_.push_back(widget->windowHandle());
        return false;
    }

private:
    std::vector<QPointer<QWindow>> order_;
};

struct SmallScreenHelp : ::testing::Test
{
    SmallScreenHelp() : owned(fx, &fx.prompts)
    {
        fx.options.loadOptions();
        openHelpInWindow(fx);
    }
    ~SmallScreenHelp() override
    {
        if (TFrmHelp* help = TFrmHelp::current())
            help->close();
        QApplication::processEvents();
    }

    DialogFixture fx;
    OwnedDialogs owned;
};

// F1 from the main window made the help 760x620 on an 800x600 screen: its
// right edge, its bottom and its scroll bar off screen.
TEST_F(SmallScreenHelp, HelpOnItsOwnLiesWhollyOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(800, 600)) << "the test's screen layout is not in use";
    TFrmHelp* help = TFrmHelp::showTopic(kHelpPagesFolder + "welcome.html", "");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(help->frameGeometry()); }, 3000))
        << rectText(help->frameGeometry());
    // Moved partly off screen by the user, it comes back whole with the next topic.
    help->move(screen.right() - 200, screen.bottom() - 100);
    TFrmHelp::showTopic(kHelpPagesFolder + "tree.html", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(help->frameGeometry()); }, 3000))
        << rectText(help->frameGeometry());
    const QScrollBar* bar = help->txtHelp->verticalScrollBar();
    EXPECT_TRUE(screen.contains(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())));
}

// With the help open, File > Options or the device dialog came up over the
// help, which stayed under the dialog until F1 again.
TEST_F(SmallScreenHelp, HelpOpenBeforeADialogStandsAboveIt)
{
    LNGroup parent(0, "lab");
    struct Case
    {
        const char* name;
        QDialog* dialog;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"options", &owned.options, [&] { owned.dialogs.showOptions(); }},
        {"device", &owned.device, [&] { (void)owned.dialogs.newDevice(nullptr, &parent, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmHelp* help = TFrmHelp::showTopic(kHelpPagesFolder + "welcome.html", "");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
        StackOrder stack;
        bool done = false;
        QTimer::singleShot(0, c.dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
            std::string why;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    TFrmHelp* shown = shownHelp();
                    if (shown == nullptr)
                        return false;
                    const QRect frame = shown->frameGeometry();
                    why = "help " + rectText(frame) + " dialog " + rectText(c.dialog->frameGeometry());
                    if (!c.dialog->screen()->availableGeometry().contains(frame) || !stack.above(shown, c.dialog))
                        return false;
                    for (const QPushButton* button : c.dialog->findChildren<QPushButton*>())
                        if (button->isVisible() &&
                            QStringList{"btnOK", "btnCancel", "btnApply", "btnHelp"}.contains(button->objectName()) &&
                            frame.intersects(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                            return false;
                    return true;
                },
                3000))
                << why;
            done = true;
            c.dialog->reject();
        });
        c.open();
        EXPECT_TRUE(done);
    }
}

// On this screen no room beside the group dialog's refusal is large
// enough for the help: it stayed where it was and, raised over the group
// dialog, covered the box's text.
TEST(SmallScreenRefusal, TheRefusalsBoxStaysInViewOverTheHelp)
{
    DialogFixture fx;
    fx.options.loadOptions();
    openHelpInWindow(fx);
    LNTreeInterface facade(nullptr, &fx.options, &fx.language);
    OwnedDialogs owned(fx, &UserPrompts::standard());
    facade.createRoots();
    facade.insertGroup(std::make_unique<LNGroup>(0, "Servers"), facade.findById(1));
    TFrmGroupProp& group = owned.group;
    StackOrder stack;
    bool boxSeen = false;
    bool done = false;
    QTimer::singleShot(0, &group, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&group));
        // A little above the screen's middle, as over a main window as large
        // as the screen whose title bar the window manager drew: the box
        // leaves less room above it than a help of the usual least height.
        const QRect screen = group.screen()->availableGeometry();
        group.move(screen.center() - group.rect().center() - QPoint(0, 40));
        QTest::mouseClick(group.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          group.btnHelp->mapTo(&group, group.btnHelp->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([] { return shownHelp() != nullptr; }, 3000));
        group.edtGroupName->setFocus();
        group.edtGroupName->selectAll();
        QTest::keyClick(group.edtGroupName, Qt::Key_Backspace);
        typeKeys(&group, "Servers");
        whenShown<QMessageBox>([&](QMessageBox* box) {
            boxSeen = true;
            std::string why;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    TFrmHelp* help = shownHelp();
                    if (help == nullptr)
                        return false;
                    why = "help " + rectText(help->frameGeometry()) + " box " + rectText(box->frameGeometry());
                    return !help->frameGeometry().intersects(box->frameGeometry()) || stack.above(box, help);
                },
                3000))
                << why;
            box->done(QMessageBox::Ok);
        });
        // The user reads it along the screen's top, down over the dialog's
        // top, where the box comes.
        if (TFrmHelp* help = shownHelp())
            help->setGeometry(QRect(screen.left() + 20, screen.top() + 20, screen.width() - 40, 250));
        QTest::mouseClick(group.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          group.btnOK->mapTo(&group, group.btnOK->rect().center()));
        done = true;
        group.reject();
    });
    (void)owned.dialogs.newGroup(&facade, nullptr);
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(done);
    if (TFrmHelp* help = TFrmHelp::current())
        help->close();
    QApplication::processEvents();
}

} // namespace
