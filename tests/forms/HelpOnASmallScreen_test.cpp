// The help window on an 800x600 screen (this test's own screen layout).
#include "forms/TFrmHelp.h"

#include "forms/HelpBrowser.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "support/DialogFixture.h"
#include "support/OwnedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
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

const QString kSmallScreenHelpFolder = QStringLiteral(ORV_SOURCE_DIR "/programfolder/help/qplhelp-en/");

std::string smallRectText(const QRect& r)
{
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

TFrmHelp* smallShownHelp()
{
    TFrmHelp* help = TFrmHelp::current();
    return help != nullptr && help->isVisible() && help->windowHandle() != nullptr &&
                   help->windowHandle()->isExposed()
               ? help
               : nullptr;
}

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
        fx.language.setHelpOpener([](const std::string& file, const std::string& anchor) {
            TFrmHelp::showTopic(kSmallScreenHelpFolder + QFileInfo(QString::fromStdString(file)).fileName(),
                                QString::fromStdString(anchor));
        });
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
    TFrmHelp* help = TFrmHelp::showTopic(kSmallScreenHelpFolder + "welcome.html", "");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(help->frameGeometry()); }, 3000))
        << smallRectText(help->frameGeometry());
    // Moved partly off screen by the user, it comes back whole with the next topic.
    help->move(screen.right() - 200, screen.bottom() - 100);
    TFrmHelp::showTopic(kSmallScreenHelpFolder + "tree.html", "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contains(help->frameGeometry()); }, 3000))
        << smallRectText(help->frameGeometry());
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
        TFrmHelp* help = TFrmHelp::showTopic(kSmallScreenHelpFolder + "welcome.html", "");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
        StackOrder stack;
        bool done = false;
        QTimer::singleShot(0, c.dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
            std::string why;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    TFrmHelp* shown = smallShownHelp();
                    if (shown == nullptr)
                        return false;
                    const QRect frame = shown->frameGeometry();
                    why = "help " + smallRectText(frame) + " dialog " + smallRectText(c.dialog->frameGeometry());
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

} // namespace
