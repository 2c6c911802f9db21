// The help window on an 800x600 screen (this test's own screen layout).
#include "forms/TFrmHelp.h"

#include "ScriptedProbes.h"
#include "discovery/LSIPRange.h"
#include "forms/TFrmScanWizard.h"

#include "forms/HelpBrowser.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"
#include "support/DialogFixture.h"
#include "support/HelpWindowDriver.h"
#include "support/MainWindowFixture.h"
#include "support/ModalSteps.h"
#include "support/OwnedDialogs.h"
#include "support/ProjectDocument.h"
#include "ScriptedPeer.h"
#include "app/OrvForms.h"
#include "common/ProductName.h"
#include "model/LNAction.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "qt/ScreenText.h"
#include "views/LNTreePresenter.h"
#include "forms/UserPrompts.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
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

// With the help open, File > Options or the device dialog opened: the
// help, which does not explain it, stays where it is, under the dialog
// where they meet; F1 in the dialog brings it out above the dialog, on
// screen and clear of the dialog's closing buttons.
TEST_F(SmallScreenHelp, ADialogOpenedOverTheHelpStandsInFrontUntilF1)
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
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        const QRect before = help->frameGeometry();
        StackOrder stack;
        bool done = false;
        QTimer::singleShot(0, c.dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
            std::string why;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    TFrmHelp* shown = shownHelp();
                    if (shown == nullptr || shown->parentWidget() != c.dialog)
                        return false;
                    const QRect frame = shown->frameGeometry();
                    why = "help " + rectText(frame) + " dialog " + rectText(c.dialog->frameGeometry());
                    return frame == before &&
                           (!frame.intersects(c.dialog->frameGeometry()) || stack.above(c.dialog, shown));
                },
                3000))
                << "before F1: " << why << ", was " << rectText(before);
            c.dialog->activateWindow();
            (void)QTest::qWaitForWindowActive(c.dialog, 3000);
            QTest::keyClick(c.dialog->windowHandle(), Qt::Key_F1);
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
                << "after F1: " << why;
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

// ---- Every dialog with help, reached from the window's commands

// A widget of `dialog` a user works with as it is shown now (an input, a
// list, a button, a page tab; visible and enabled), with the part of it on
// screen.
struct WorkedWith
{
    QWidget* widget;
    QRect part;
};

std::vector<WorkedWith> workedWith(QWidget* dialog)
{
    std::vector<QWidget*> widgets = ScreenText::visibleInputs(dialog);
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QAbstractItemView*>(w) != nullptr ||
            qobject_cast<QTabBar*>(w) != nullptr)
            widgets.push_back(w);
    std::vector<WorkedWith> shown;
    for (QWidget* w : widgets) {
        if (w->window() != dialog || !w->isVisible() || !w->isEnabled())
            continue;
        const QRect part = w->visibleRegion().boundingRect();
        if (!part.isEmpty())
            shown.push_back({w, part.translated(w->mapToGlobal(QPoint(0, 0)))});
    }
    return shown;
}

std::string widgetName(const QWidget* widget)
{
    std::string name = widget->objectName().toStdString();
    // A toolbar's button is its item's.
    if (const auto* tool = qobject_cast<const QToolButton*>(widget); name.empty() && tool && tool->defaultAction())
        name = tool->defaultAction()->objectName().toStdString();
    return name.empty() ? widget->metaObject()->className() : name;
}

// The help is shown, on screen, over none of what `dialog` shows to work
// with; where the dialog leaves no room for it, at least its least size,
// over none of the dialog's closing buttons and not over the field with the
// keys, and in front of the dialog: help asked for is read, not left
// behind the dialog it explains.
bool helpLeavesClear(QWidget* dialog, std::string* why, const StackOrder& stack)
{
    TFrmHelp* help = shownHelp();
    if (help == nullptr) {
        *why = "no help shown";
        return false;
    }
    const QRect frame = help->frameGeometry();
    const QRect screen = dialog->screen()->availableGeometry();
    *why = "help " + rectText(frame) + " dialog " + rectText(dialog->frameGeometry());
    if (!screen.contains(frame))
        return false;
    std::vector<const QWidget*> covered;
    for (const WorkedWith& shown : workedWith(dialog))
        if (shown.part.intersects(frame)) {
            *why += " covers " + widgetName(shown.widget) + " " + rectText(shown.part);
            covered.push_back(shown.widget);
        }
    // Over a part of the dialog that holds nothing to work with, the help
    // is read in front of it, not hidden behind it.
    if (frame.intersects(dialog->frameGeometry()) && !stack.above(help, dialog)) {
        *why += " (behind the dialog: it cannot be read)";
        return false;
    }
    if (covered.empty())
        return true;
    if (frame.width() < TFrmHelp::kLeastSize.width() || frame.height() < TFrmHelp::kLeastSize.height()) {
        *why += " (smaller than its least size)";
        return false;
    }
    for (const QWidget* widget : covered) {
        const auto* box = qobject_cast<const QDialogButtonBox*>(widget->parentWidget());
        if (box != nullptr || widget == dialog->focusWidget()) {
            *why += " (a closing button or the field with the keys)";
            return false;
        }
    }
    return true;
}

bool hasHelpKey(const QWidget* window)
{
    const QList<QKeySequence> help = QKeySequence::keyBindings(QKeySequence::HelpContents);
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        const auto* owner = qobject_cast<const QWidget*>(shortcut->parent());
        if (owner != nullptr && owner->window() == window && help.contains(shortcut->key()))
            return true;
    }
    return false;
}

void clickAsUser(QWidget* widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(widget->window(), widget->rect().center()));
}

// Closes a modal window as a user does: its Cancel button, else Escape;
// and waits until it has gone.
void cancelAsUser(QWidget* modal)
{
    if (QAbstractButton* cancel = cancelButtonOf(modal); cancel != nullptr && cancel->window() == modal)
        clickAsUser(cancel);
    else
        QTest::keyClick(modal->windowHandle(), Qt::Key_Escape);
    if (!QTest::qWaitFor([&] { return !modal->isVisible(); }, 10000))
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
}

// `act` on the modal window `open` brings up over `below`, which is
// cancelled after.
void actInModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act, QWidget* below)
{
    (void)throughModal(
        open,
        [&](QWidget* modal) {
            act(modal);
            if (modal->isVisible())
                cancelAsUser(modal);
        },
        below);
}

struct HelpSweep
{
    MainWindowFixture f;
    std::unique_ptr<OrvForms> forms;
    StackOrder stack;
    std::set<std::string> checked;  // dialogs whose help was opened
    std::set<std::string> pagesSeen;  // "dialog/stack:page" of every page shown with the help
    int nested = 0;                 // dialogs checked over another one
    std::vector<std::string> failures;

    void expectClear(QWidget* dialog, const std::string& route)
    {
        std::string why;
        if (!QTest::qWaitFor([&] { return helpLeavesClear(dialog, &why, stack); }, 5000))
            failures.push_back(route + ": " + why);
        notePages(dialog);
    }

    // The pages `dialog` shows now.
    void notePages(QWidget* dialog)
    {
        for (const QStackedWidget* pages : dialog->findChildren<QStackedWidget*>())
            if (pages->window() == dialog && pages->isVisible())
                pagesSeen.insert(widgetName(dialog) + "/" + widgetName(pages) + ":" +
                                 std::to_string(pages->currentIndex()));
    }

    // Help in `dialog` (F1), then on each of its pages as the user turns
    // to it, and again after each dialog its add buttons open has closed.
    void check(QWidget* dialog, const std::string& route)
    {
        if (!hasHelpKey(dialog))
            return;
        checked.insert(widgetName(dialog));
        // The keys to the dialog, as the window manager gives them to a
        // window just shown: the help the dialog took over from the one
        // under it may still hold them (a window holding the keys that
        // belongs to the dialog counts as the dialog's for activateWindow).
        if (QApplication::activeWindow() != dialog)
            QApplication::setActiveWindow(dialog);
        (void)QTest::qWaitForWindowActive(dialog, 3000);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
        expectClear(dialog, route + " (F1)");
        checkAdds(dialog, route);
        walkPageButtons(dialog, route);
        checkPickedPages(dialog, route);
    }

    // The page buttons: checkable tool buttons, each showing its page.
    static std::vector<QPointer<QToolButton>> pageButtons(QWidget* dialog)
    {
        std::vector<QPointer<QToolButton>> pages;
        for (QToolButton* button : dialog->findChildren<QToolButton*>())
            if (button->window() == dialog && button->isCheckable())
                pages.emplace_back(button);
        return pages;
    }

    // Each page button the user can press, in turn; then back to the page
    // button that was pressed before.
    void walkPageButtons(QWidget* dialog, const std::string& route)
    {
        QPointer<QToolButton> was;
        const std::vector<QPointer<QToolButton>> pages = pageButtons(dialog);
        for (const QPointer<QToolButton>& page : pages)
            if (!page.isNull() && page->isVisible() && page->isChecked() && was.isNull())
                was = page;
        for (const QPointer<QToolButton>& page : pages) {
            if (page.isNull() || !page->isVisible() || !page->isEnabled() || page->isChecked())
                continue;
            const std::string at = route + " > page " + widgetName(page);
            const std::size_t seen = pagesSeen.size();
            clickAsUser(page);
            expectClear(dialog, at);
            // One of a row of page buttons (not a switch such as a colour
            // an action fires on) shows a page of its own.
            const QAction* item = page->defaultAction();
            const bool oneOfRow = page->autoExclusive() ||
                                  (item != nullptr && item->actionGroup() != nullptr && item->actionGroup()->isExclusive());
            if (oneOfRow && pagesSeen.size() == seen)
                failures.push_back(at + ": no page shown that the walk had not seen");
            checkAdds(dialog, at);
        }
        if (!was.isNull() && was->isVisible() && was->isEnabled() && !was->isChecked()) {
            clickAsUser(was);
            expectClear(dialog, route + " > back to page " + widgetName(was));
        }
    }

    // The pages `dialog` shows now, and the page buttons it lets the user
    // press, as one text.
    static std::string pagesNow(QWidget* dialog)
    {
        std::string shown;
        for (const QStackedWidget* pages : dialog->findChildren<QStackedWidget*>())
            if (pages->window() == dialog && pages->isVisible())
                shown += widgetName(pages) + ":" + std::to_string(pages->currentIndex()) + " ";
        for (const QPointer<QToolButton>& page : pageButtons(dialog))
            shown += page->isVisible() && page->isEnabled() ? "1" : "0";
        return shown;
    }

    // A pick list that turns the dialog's pages, or the pages its page
    // buttons show (an action's type): each of its choices, picked with the
    // keys as a user does, with each page it offers. A list whose next
    // choice changes no page is left as it was.
    void checkPickedPages(QWidget* dialog, const std::string& route)
    {
        std::vector<QPointer<QComboBox>> picks;
        for (QComboBox* pick : dialog->findChildren<QComboBox*>())
            if (pick->window() == dialog && pick->isVisible() && pick->isEnabled() && !pick->isEditable() &&
                pick->count() > 1)
                picks.emplace_back(pick);
        for (const QPointer<QComboBox>& pick : picks) {
            if (pick.isNull() || !pick->isVisible() || !pick->isEnabled())
                continue;
            const int start = pick->currentIndex();
            const std::string before = pagesNow(dialog);
            const Qt::Key first = start + 1 < pick->count() ? Qt::Key_Down : Qt::Key_Up;
            pick->setFocus();
            QTest::keyClick(pick, first);
            if (pagesNow(dialog) == before) {
                QTest::keyClick(pick, first == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down);
                continue;
            }
            // From the first choice to the last.
            QTest::keyClick(pick, Qt::Key_Home);
            for (int choice = 0; choice < pick->count(); ++choice) {
                if (pick.isNull() || !pick->isVisible() || !pick->isEnabled())
                    break;
                pick->setFocus();
                if (choice > 0)
                    QTest::keyClick(pick, Qt::Key_Down);
                const std::string at = route + " > " + widgetName(pick) + " " + pick->currentText().toStdString();
                expectClear(dialog, at);
                walkPageButtons(dialog, at);
            }
        }
    }

    // Each add button of the page shown opens its dialog over this one.
    void checkAdds(QWidget* dialog, const std::string& route)
    {
        std::vector<QPointer<QAbstractButton>> adds;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->window() == dialog && button->objectName().endsWith("Add") && button->isVisible() &&
                button->isEnabled())
                adds.emplace_back(button);
        for (const QPointer<QAbstractButton>& add : adds) {
            if (add.isNull() || !add->isVisible())
                continue;
            const std::string at = route + " > " + widgetName(add);
            actInModal(
                [&] { clickAsUser(add); },
                [&](QWidget* inner) {
                    if (!hasHelpKey(inner))
                        return;
                    ++nested;
                    check(inner, at);
                },
                dialog);
            expectClear(dialog, at + " closed");
        }
    }
};

// At 800x600 the help covered most of the dialog it explains: the monitor
// dialog's action list and its buttons, the page buttons after the action
// dialog closed, the action dialog's kind and colours, the wizard's range
// list and its buttons, the options' fields. Every dialog with help that
// the window's commands open, each of its pages, and each dialog its add
// buttons open: the help covers none of their inputs, lists and buttons.
// The main window on a project of a group, a device and a monitor with an
// action, with the help opening from every window; shown on the screen.
void showOfficeWindow(HelpSweep& sweep)
{
    MainWindowFixture& f = sweep.f;
    const std::string path = f.dir.file("office.xml");
    {
        ProjectDocument doc(f.options, f.language);
        auto* group = new LNGroup(0, "Office");
        doc.facade.insertGroup(std::unique_ptr<LNGroup>(group), doc.facade.findById(1));
        auto* device = new LNDevice(0, group, "here", "127.0.0.1");
        doc.facade.insertDevice(std::unique_ptr<LNDevice>(device), doc.facade.find(group));
        auto monitor = std::make_unique<LNMonitor>(0, device, "web", MonitorTcp, 3600);
        monitor->setParam("serverPort", std::to_string(ScriptedPeer::closedPort()));
        LNMonitor* web = monitor.get();
        doc.facade.insertMonitor(std::move(monitor), doc.facade.find(device), false);
        for (int type = 0; type < 64; ++type)
            if (LNActionFactory::knows(type)) {
                LNAction* action = LNActionFactory::create(type, web);
                action->setName("alert");
                ASSERT_TRUE(web->addAction(action));
                break;
            }
        ASSERT_TRUE(doc.saveAs(path));
    }
    f.dir.write("config.ini", "[general]\nload_data=1\ncheck_mon=0\ncheck_updates=0\nauto_start=0\nlast_opened=" +
                                  path + "\n");
    openHelpInWindow(f.language);
    // The discovery wizard, made for each use, asks the program's language.
    openHelpInWindow(*LCLanguage::instance());
    sweep.forms = std::make_unique<OrvForms>(f.services());
    TFrmMainORV& window = sweep.forms->main();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(window.screen()->availableGeometry().size(), QSize(800, 600)) << "the test's screen layout is not in use";
}

TEST(SmallScreenHelpPlaces, TheHelpCoversNothingADialogShowsToWorkWith)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();

    // Each element selected as a user selects it, and every command that
    // opens a window ("..." by the menus' rule).
    LNTree* tree = window.treeInterface()->tree();
    std::vector<LNElement*> elements;
    for (auto it = tree->begin(); it != tree->end(); ++it)
        elements.push_back(*it);
    std::set<std::string> tried;
    for (LNElement* element : elements) {
        LNTreePresenter* presenter = window.treePresenter();
        if (element->kind() == ElementMonitor) {
            auto* monitor = static_cast<LNMonitor*>(element);
            presenter->selectNode(presenter->nodeIndexOf(monitor->device()->id()));
            auto* list = window.findChild<QTreeView*>("lstMonitors");
            const int row = presenter->findListItem(element->id());
            ASSERT_GE(row, 0);
            const QModelIndex index = list->model()->index(row, 0);
            list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            list->setCurrentIndex(index);
        } else {
            presenter->selectNode(presenter->nodeIndexOf(element->id()));
        }
        QApplication::processEvents();
        for (QAction* command : window.findChildren<QAction*>()) {
            if (command->objectName().isEmpty() || !command->text().remove('&').endsWith("...") ||
                !command->isEnabled())
                continue;
            if (!tried.insert(command->objectName().toStdString() + "@" + std::to_string(element->kind())).second)
                continue;
            const std::string route = command->objectName().toStdString();
            actInModal([&] { command->trigger(); },
                         [&](QWidget* dialog) {
                             if (sweep.checked.count(widgetName(dialog)))
                                 return;
                             sweep.check(dialog, route);
                             if (TFrmHelp* help = TFrmHelp::current())
                                 help->close();
                         },
                         nullptr);
        }
    }
    LCLanguage::instance()->setHelpOpener(nullptr);
    EXPECT_FALSE(sweep.checked.empty());
    EXPECT_GT(sweep.nested, 0);
    // Every page of the options, which every user meets.
    for (int page = 0; page < 4; ++page)
        EXPECT_EQ(sweep.pagesSeen.count("FrmOptions/pgcOptions:" + std::to_string(page)), 1u) << page;
    for (const std::string& failure : sweep.failures)
        ADD_FAILURE() << failure;
    std::cout << "help checked in:";
    for (const std::string& name : sweep.checked)
        std::cout << " " << name;
    std::cout << "\npages walked:";
    for (const std::string& name : sweep.pagesSeen)
        std::cout << " " << name;
    std::cout << "\n";
}

// A new monitor's action dialog, with the help opened on it at its least
// size in the screen's corner: picking "Show message" or "Send email" with
// the keys made the alert text a field to type in, and the help stayed over
// it. Each type the list offers, picked as a user picks it: the help covers
// none of what the dialog then shows to work with, unless the dialog stands
// above it.
TEST(SmallScreenHelpPlaces, EachActionTypePickedLeavesTheDialogsFieldsClear)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    LNTreePresenter* presenter = window.treePresenter();
    LNDevice* device = nullptr;
    LNTree* tree = window.treeInterface()->tree();
    for (auto it = tree->begin(); it != tree->end() && device == nullptr; ++it)
        if ((*it)->kind() == ElementDevice)
            device = static_cast<LNDevice*>(*it);
    ASSERT_NE(device, nullptr);
    presenter->selectNode(presenter->nodeIndexOf(device->id()));
    QApplication::processEvents();
    auto* addMonitor = window.findChild<QAction*>("miMonitorAdd");
    ASSERT_NE(addMonitor, nullptr);
    ASSERT_TRUE(addMonitor->isEnabled());

    std::vector<std::string> typesPicked;
    int alertTextTurns = 0;  // types that make the alert text a field to type in
    bool actionDialogSeen = false;
    actInModal([&] { addMonitor->trigger(); },
               [&](QWidget* monitorDialog) {
                   auto* actionsPage = monitorDialog->findChild<QToolButton*>("tiActions");
                   ASSERT_NE(actionsPage, nullptr);
                   ASSERT_TRUE(actionsPage->isEnabled());
                   clickAsUser(actionsPage);
                   auto* add = monitorDialog->findChild<QToolButton*>("tiActionAdd");
                   ASSERT_TRUE(QTest::qWaitFor([&] { return add != nullptr && add->isVisible(); }, 5000));
                   actInModal(
                       [&] { clickAsUser(add); },
                       [&](QWidget* actionDialog) {
                           actionDialogSeen = true;
                           auto* type = actionDialog->findChild<QComboBox*>("cmbActionType");
                           auto* alertText = actionDialog->findChild<QWidget*>("memAlertText");
                           ASSERT_NE(type, nullptr);
                           ASSERT_NE(alertText, nullptr);
                           ASSERT_TRUE(type->isEnabled());
                           actionDialog->activateWindow();
                           (void)QTest::qWaitForWindowActive(actionDialog, 3000);
                           QTest::keyClick(actionDialog->windowHandle(), Qt::Key_F1);
                           sweep.expectClear(actionDialog, "F1 on " + type->currentText().toStdString());
                           // Every type of the list, from the first on.
                           type->setFocus();
                           QTest::keyClick(type, Qt::Key_Home);
                           for (int choice = 0; choice < type->count(); ++choice) {
                               if (choice > 0)
                                   QTest::keyClick(type, Qt::Key_Down);
                               ASSERT_EQ(type->currentIndex(), choice);
                               const std::string picked = type->currentText().toStdString();
                               typesPicked.push_back(picked);
                               if (alertText->isVisible() && alertText->isEnabled())
                                   ++alertTextTurns;
                               sweep.expectClear(actionDialog, "type " + picked);
                           }
                       },
                       monitorDialog);
               },
               nullptr);
    if (TFrmHelp* help = TFrmHelp::current())
        help->close();
    QApplication::processEvents();
    LCLanguage::instance()->setHelpOpener(nullptr);
    EXPECT_TRUE(actionDialogSeen);
    EXPECT_GT(typesPicked.size(), 2u);
    EXPECT_GT(alertTextTurns, 0) << "no type made the alert text a field";
    for (const std::string& failure : sweep.failures)
        ADD_FAILURE() << failure;
    std::cout << "types picked:";
    for (const std::string& name : typesPicked)
        std::cout << " [" << name << "]";
    std::cout << "\n";
}

// The page button of `dialog` that shows the page of the item `name`.
QToolButton* pageButtonFor(QWidget* dialog, const char* name)
{
    for (QToolButton* button : dialog->findChildren<QToolButton*>())
        if (button->window() == dialog && button->defaultAction() != nullptr &&
            button->defaultAction()->objectName() == QLatin1String(name))
            return button;
    return nullptr;
}

// The events posted so far are handled: a placing the help queued on them
// has run.
void settle()
{
    for (int round = 0; round < 5; ++round)
        QApplication::processEvents();
}

QRect screenRectOf(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// On the options' Messengers page at 800x600 the help lay over the greyed
// connection host field, and stayed there once "Manually specify
// connection host" was ticked: the one field the user then types in was
// hidden. Placed by F1, or put over the greyed field by the user: once the
// tick makes it a field to type in, the help leaves it in view.
TEST(SmallScreenHelpPlaces, AFieldATickTurnsOnComesOutFromUnderTheHelp)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    auto* options = window.findChild<QAction*>("miFileOptions");
    ASSERT_NE(options, nullptr);
    int coveredBeforeTheTick = 0;
    for (const bool userPutsIt : {false, true}) {
        SCOPED_TRACE(userPutsIt ? "put over the field by the user" : "placed by F1");
        bool ticked = false;
        actInModal([&] { options->trigger(); },
                   [&](QWidget* dialog) {
                       QToolButton* page = pageButtonFor(dialog, "tiMessangers");
                       auto* manual = dialog->findChild<QCheckBox*>("chbJManual");
                       auto* host = dialog->findChild<QLineEdit*>("edtJHost");
                       ASSERT_NE(page, nullptr);
                       ASSERT_NE(manual, nullptr);
                       ASSERT_NE(host, nullptr);
                       clickAsUser(page);
                       ASSERT_TRUE(QTest::qWaitFor([&] { return host->isVisible(); }, 5000));
                       ASSERT_FALSE(manual->isChecked());
                       ASSERT_FALSE(host->isEnabled());
                       dialog->activateWindow();
                       (void)QTest::qWaitForWindowActive(dialog, 3000);
                       QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
                       sweep.expectClear(dialog, "F1 on Messengers");
                       TFrmHelp* help = shownHelp();
                       ASSERT_NE(help, nullptr);
                       if (userPutsIt) {
                           // Dragged down to just below the tick box, over the
                           // greyed field and the empty page under it.
                           const QRect tick = screenRectOf(manual);
                           help->resize(host->width(), 100);
                           help->move(host->mapToGlobal(QPoint(0, 0)).x(), tick.bottom() + 1);
                       }
                       settle();
                       const QRect field = screenRectOf(host);
                       if (help->frameGeometry().intersects(field))
                           ++coveredBeforeTheTick;
                       // On the box itself, as a user clicks a tick box.
                       QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                         manual->mapTo(dialog, QPoint(manual->height() / 2, manual->height() / 2)));
                       ASSERT_TRUE(manual->isChecked());
                       ASSERT_TRUE(host->isEnabled());
                       std::string why;
                       EXPECT_TRUE(QTest::qWaitFor(
                           [&] {
                               TFrmHelp* shown = shownHelp();
                               if (shown == nullptr)
                                   return false;
                               why = "help " + rectText(shown->frameGeometry()) + " field " + rectText(field);
                               return !shown->frameGeometry().intersects(screenRectOf(host)) ||
                                      sweep.stack.above(dialog, shown);
                           },
                           5000))
                           << why;
                       sweep.expectClear(dialog, "connection host ticked");
                       ticked = true;
                   },
                   nullptr);
        EXPECT_TRUE(ticked);
        if (TFrmHelp* help = TFrmHelp::current())
            help->close();
        QApplication::processEvents();
    }
    // The user's drag at least put it over the greyed field.
    EXPECT_GT(coveredBeforeTheTick, 0);
    LCLanguage::instance()->setHelpOpener(nullptr);
    for (const std::string& failure : sweep.failures)
        ADD_FAILURE() << failure;
}

// On the options' Email page at 800x600 the help took its least size in
// the top left corner, above the dialog, over the page buttons and "Server
// requires authorization", the tick that turns on Login and Password. Each
// page of the options, turned to with the help open: the help hides none
// of what the page shows to work with, or, where the page leaves no room,
// as little as it can at a size it is read at, in front of the dialog.
TEST(SmallScreenHelpPlaces, EveryOptionsPageStaysInViewWithTheHelpOpen)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    auto* options = window.findChild<QAction*>("miFileOptions");
    ASSERT_NE(options, nullptr);
    std::vector<std::string> walked;
    actInModal([&] { options->trigger(); },
               [&](QWidget* dialog) {
                   dialog->activateWindow();
                   (void)QTest::qWaitForWindowActive(dialog, 3000);
                   QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
                   sweep.expectClear(dialog, "F1");
                   // Each page button, in the order the dialog shows them.
                   std::vector<QToolButton*> pages;
                   for (QToolButton* button : dialog->findChildren<QToolButton*>())
                       if (button->window() == dialog && button->isCheckable() && button->isVisible())
                           pages.push_back(button);
                   std::sort(pages.begin(), pages.end(),
                             [](const QToolButton* a, const QToolButton* b) { return a->x() < b->x(); });
                   for (QToolButton* page : pages) {
                       clickAsUser(page);
                       walked.push_back(page->text().remove('&').toStdString());
                       sweep.expectClear(dialog, "page " + walked.back());
                   }
               },
               nullptr);
    if (TFrmHelp* help = TFrmHelp::current())
        help->close();
    QApplication::processEvents();
    LCLanguage::instance()->setHelpOpener(nullptr);
    EXPECT_NE(std::find(walked.begin(), walked.end(), "Email"), walked.end());
    EXPECT_NE(std::find(walked.begin(), walked.end(), "Messengers"), walked.end());
    for (const std::string& failure : sweep.failures)
        ADD_FAILURE() << failure;
}

// ---- The help once its dialog closes, and the wizard's steps

long coveredArea(const QRect& window, const QRect& help)
{
    const QRect covered = window.intersected(help);
    return covered.isEmpty() ? 0 : long(covered.width()) * covered.height();
}

// Squeezed beside a dialog, the help took its usual size once the dialog
// closed: on this screen about 760x576, over the main window's tree, list
// and map. Alone again it hides no more of the main window than it did.
TEST(SmallScreenHelpAlone, AfterItsDialogClosesTheHelpHidesNoMoreOfTheMainWindow)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    const QRect screen = window.screen()->availableGeometry();
    for (const char* command : {"miFileOptions", "miToolsScanWizard"}) {
        SCOPED_TRACE(command);
        auto* item = window.findChild<QAction*>(command);
        ASSERT_NE(item, nullptr);
        QRect squeezed;
        actInModal([&] { item->trigger(); },
                   [&](QWidget* dialog) {
                       dialog->activateWindow();
                       (void)QTest::qWaitForWindowActive(dialog, 3000);
                       QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
                       sweep.expectClear(dialog, command);
                       if (TFrmHelp* help = shownHelp())
                           squeezed = help->frameGeometry();
                   },
                   nullptr);
        ASSERT_TRUE(squeezed.isValid());
        TFrmHelp* help = TFrmHelp::current();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return help->parentWidget() == nullptr && shownHelp() == help; }, 5000));
        // Its place is settled once the events of its new showing are in.
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        const QRect frame = help->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << rectText(frame);
        EXPECT_LE(coveredArea(window.frameGeometry(), frame), coveredArea(window.frameGeometry(), squeezed))
            << "beside the dialog " << rectText(squeezed) << ", alone " << rectText(frame) << ", main window "
            << rectText(window.frameGeometry());
        help->close();
        QApplication::processEvents();
    }
    for (const std::string& failure : sweep.failures)
        ADD_FAILURE() << failure;
    LCLanguage::instance()->setHelpOpener(nullptr);
}

// With the help open, a dialog or a box it does not explain (the device
// dialog, a message) moved it, grown, over the main window, where it stayed
// once that window had closed. The help stays where the user put it, the
// window standing in front of it where they meet, and is there still once
// that window has closed.
TEST(SmallScreenHelpAlone, AWindowTheHelpDoesNotExplainLeavesItWhereItIs)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    LNTreePresenter* presenter = window.treePresenter();
    LNTree* tree = window.treeInterface()->tree();
    for (auto it = tree->begin(); it != tree->end(); ++it)
        if ((*it)->kind() == ElementDevice) {
            presenter->selectNode(presenter->nodeIndexOf((*it)->id()));
            break;
        }
    QApplication::processEvents();
    auto* contents = window.findChild<QAction*>("miHelpContents");
    auto* deviceProp = window.findChild<QAction*>("miDeviceProp");
    ASSERT_NE(contents, nullptr);
    ASSERT_NE(deviceProp, nullptr);
    ASSERT_TRUE(deviceProp->isEnabled());
    const QRect screen = window.screen()->availableGeometry();
    struct Case
    {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"device properties", [&] { deviceProp->trigger(); }},
        {"a message",
         [&] {
             UserPrompts::standard().showMessage(&window, UserPrompts::Icon::Information, "Orvanta",
                                                 "The project was saved.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contents->trigger();
        ASSERT_TRUE(QTest::qWaitFor([] { return shownHelp() != nullptr; }, 5000));
        TFrmHelp* help = shownHelp();
        // The user reads it small, in the middle of the screen.
        help->resize(300, 200);
        help->move(screen.center() - QPoint(150, 100));
        settle();
        const QRect before = help->frameGeometry();
        bool seen = false;
        actInModal(c.open,
                   [&](QWidget* modal) {
                       seen = true;
                       ASSERT_TRUE(QTest::qWaitForWindowExposed(modal));
                       ASSERT_TRUE(QTest::qWaitFor([&] { return help->parentWidget() == modal; }, 5000));
                       settle();
                       ASSERT_TRUE(shownHelp() == help);
                       EXPECT_EQ(rectText(help->frameGeometry()), rectText(before)) << "moved while it was open";
                       EXPECT_TRUE(help->frameGeometry().intersects(modal->frameGeometry()));
                       EXPECT_TRUE(QTest::qWaitFor(
                           [&] {
                               return !help->frameGeometry().intersects(modal->frameGeometry()) ||
                                      sweep.stack.above(modal, help);
                           },
                           5000))
                           << "the help stands above " << rectText(modal->frameGeometry());
                   },
                   nullptr);
        EXPECT_TRUE(seen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return help->parentWidget() == nullptr && shownHelp() == help; }, 5000));
        settle();
        EXPECT_EQ(rectText(help->frameGeometry()), rectText(before)) << "moved once the window had closed";
        help->close();
        QApplication::processEvents();
    }
    LCLanguage::instance()->setHelpOpener(nullptr);
}

// On the options' Email page at 800x600 F1 gave the help at its least
// size in the top left corner with the dialog in front of it: a strip 75
// pixels wide showed, the page could not be read. F1 on each page of the
// options, as the dialog shows them: the help is read in front of the
// dialog, at least its least size, over none of its closing buttons or the
// field with the keys.
TEST(SmallScreenHelpPlaces, HelpAskedForOnEachOptionsPageCanBeRead)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    auto* options = window.findChild<QAction*>("miFileOptions");
    ASSERT_NE(options, nullptr);
    std::vector<std::string> asked;
    actInModal([&] { options->trigger(); },
               [&](QWidget* dialog) {
                   for (const QPointer<QToolButton>& page : HelpSweep::pageButtons(dialog)) {
                       if (page.isNull() || !page->isVisible() || !page->isEnabled())
                           continue;
                       clickAsUser(page);
                       const std::string name = page->text().remove('&').toStdString();
                       // The keys to the dialog, as a click on it gives them.
                       if (QApplication::activeWindow() != dialog)
                           QApplication::setActiveWindow(dialog);
                       (void)QTest::qWaitForWindowActive(dialog, 3000);
                       QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
                       settle();
                       sweep.expectClear(dialog, "F1 on " + name);
                       asked.push_back(name);
                   }
                   sweep.notePages(dialog);
               },
               nullptr);
    if (TFrmHelp* help = TFrmHelp::current())
        help->close();
    QApplication::processEvents();
    LCLanguage::instance()->setHelpOpener(nullptr);
    // Each page button showed a page of its own, and help was asked on it.
    EXPECT_GT(asked.size(), 1u);
    std::size_t seen = 0;
    for (const std::string& page : sweep.pagesSeen)
        seen += page.rfind("FrmOptions/pgcOptions:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(seen, asked.size());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Email"), asked.end());
    for (const std::string& failure : sweep.failures)
        ADD_FAILURE() << failure;
}

// What of the main window `help` hides while it stands in front: each
// control, the menu bar, the tool bars' buttons.
std::vector<std::string> hiddenOfWindow(QWidget* window, const TFrmHelp* help, const StackOrder& stack)
{
    std::vector<std::string> hidden;
    if (stack.above(window, help))
        return hidden;
    const QRect frame = help->frameGeometry();
    std::vector<WorkedWith> shown = workedWith(window);
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (bar->isVisible())
            shown.push_back({bar, QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())});
    for (const WorkedWith& part : shown)
        if (part.part.intersects(frame))
            hidden.push_back(widgetName(part.widget) + " " + rectText(part.part));
    return hidden;
}

// The help asked for in a dialog stayed where that dialog had moved it once
// it closed: in front of the main window's menu bar, tool bar, tree and
// list, or of the wizard's range buttons after its "Add new IP range"
// closed. Each dialog with help that the window's commands open (and each
// dialog with help its add buttons open): with the help opened in it, once
// it closes the help hides none of the window below; with the help open
// before at a place of the user's, it is back at that place.
TEST(SmallScreenHelpAlone, OnceTheDialogItExplainedClosesTheHelpIsWhereItWas)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    LNTreePresenter* presenter = window.treePresenter();
    LNTree* tree = window.treeInterface()->tree();
    for (auto it = tree->begin(); it != tree->end(); ++it)
        if ((*it)->kind() == ElementDevice) {
            presenter->selectNode(presenter->nodeIndexOf((*it)->id()));
            break;
        }
    QApplication::processEvents();
    auto* contents = window.findChild<QAction*>("miHelpContents");
    ASSERT_NE(contents, nullptr);
    const QRect screen = window.screen()->availableGeometry();
    const auto askHelp = [](QWidget* dialog) {
        if (QApplication::activeWindow() != dialog)
            QApplication::setActiveWindow(dialog);
        (void)QTest::qWaitForWindowActive(dialog, 3000);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
        settle();
    };
    const auto alone = [] {
        const bool done = QTest::qWaitFor(
            [] { return shownHelp() != nullptr && shownHelp()->parentWidget() == nullptr; }, 5000);
        settle();
        return done;
    };
    std::set<std::string> walked;
    int nested = 0;
    for (QAction* command : window.findChildren<QAction*>()) {
        if (command->objectName().isEmpty() || !command->text().remove('&').endsWith("...") || !command->isEnabled())
            continue;
        const std::string route = command->objectName().toStdString();
        for (const bool openBefore : {false, true}) {
            SCOPED_TRACE(route + (openBefore ? ", help open before" : ", help opened in the dialog"));
            QRect before;
            if (openBefore) {
                contents->trigger();
                ASSERT_TRUE(QTest::qWaitFor([] { return shownHelp() != nullptr; }, 5000));
                // The user reads it small, in the middle of the screen.
                TFrmHelp* help = shownHelp();
                help->resize(300, 200);
                help->move(screen.center() - QPoint(150, 100));
                settle();
                before = help->frameGeometry();
            }
            bool explained = false;
            actInModal([&] { command->trigger(); },
                       [&](QWidget* dialog) {
                           if (!hasHelpKey(dialog))
                               return;
                           walked.insert(widgetName(dialog));
                           if (openBefore) {
                               // An inner dialog the add buttons open, its help
                               // asked for there: closed, the help is back, the
                               // dialog in front of it where they meet.
                               std::vector<QPointer<QAbstractButton>> adds;
                               for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                                   if (button->window() == dialog && button->objectName().endsWith("Add") &&
                                       button->isVisible() && button->isEnabled())
                                       adds.emplace_back(button);
                               for (const QPointer<QAbstractButton>& add : adds) {
                                   if (add.isNull() || !add->isVisible())
                                       continue;
                                   bool asked = false;
                                   actInModal([&] { clickAsUser(add); },
                                              [&](QWidget* inner) {
                                                  if (!hasHelpKey(inner))
                                                      return;
                                                  askHelp(inner);
                                                  asked = shownHelp() != nullptr;
                                              },
                                              dialog);
                                   if (!asked)
                                       continue;
                                   ++nested;
                                   settle();
                                   TFrmHelp* help = shownHelp();
                                   ASSERT_NE(help, nullptr);
                                   EXPECT_EQ(rectText(help->frameGeometry()), rectText(before))
                                       << widgetName(add) << " closed";
                                   const std::vector<std::string> hidden = hiddenOfWindow(dialog, help, sweep.stack);
                                   for (const std::string& part : hidden)
                                       ADD_FAILURE() << widgetName(add) << " closed: the help hides " << part;
                               }
                           }
                           askHelp(dialog);
                           explained = shownHelp() != nullptr && shownHelp()->parentWidget() == dialog;
                       },
                       nullptr);
            if (!explained) {
                if (TFrmHelp* help = TFrmHelp::current())
                    help->close();
                QApplication::processEvents();
                break;
            }
            ASSERT_TRUE(alone()) << "the help did not stay open alone";
            TFrmHelp* help = shownHelp();
            if (openBefore) {
                EXPECT_EQ(rectText(help->frameGeometry()), rectText(before)) << "not back where it was";
            } else {
                for (const std::string& part : hiddenOfWindow(&window, help, sweep.stack))
                    ADD_FAILURE() << "the help " << rectText(help->frameGeometry()) << " hides " << part;
            }
            // What its title names is the page it shows.
            EXPECT_EQ(help->windowTitle().toStdString(),
                      QStringLiteral("%1 - %2 Help").arg(help->txtHelp->documentTitle(), kProductName).toStdString());
            help->close();
            QApplication::processEvents();
        }
    }
    LCLanguage::instance()->setHelpOpener(nullptr);
    EXPECT_EQ(walked.count("FrmOptions"), 1u);
    EXPECT_GT(walked.size(), 2u);
    EXPECT_GT(nested, 0);
}

// Whether the help shows the heading `text` in its view.
bool headingInView(const QString& text)
{
    const TFrmHelp* help = shownHelp();
    if (help == nullptr)
        return false;
    const QTextCursor found = help->txtHelp->document()->find(text);
    return !found.isNull() && help->txtHelp->viewport()->rect().contains(help->txtHelp->cursorRect(found));
}

// F1 on the wizard's second or third step showed the first step's section
// (the help, placed at its least size here, laid the page out again at
// its new width), and turning to another step with the help open left the
// old step's section. The help shows the step shown, and follows it with
// the keys left in the wizard.
TEST(SmallScreenWizardHelp, TheHelpShowsTheSectionOfTheStepShownAndFollowsIt)
{
    DialogFixture fx;
    fx.options.loadOptions();
    openHelpInWindow(fx);
    ProjectDocument document(fx.options, fx.language);
    ScriptedProbes probes;
    TFrmScanWizard wizard(nullptr, &fx.language, &fx.options);
    wizard.setTreeInterface(&document.facade);
    wizard.setPrompts(&fx.prompts);
    wizard.setProbes(&probes);
    std::uint32_t address = 0;
    ASSERT_TRUE(LSAddress::parse("10.0.0.9", address));
    probes.echoLostBefore[address] = 0;
    ASSERT_TRUE(wizard.addRange("10.0.0.9", "10.0.0.9"));
    const QString sections[] = {"Step 1: the address ranges to scan", "Step 2: scanning", "Step 3: the devices to add"};
    const auto stepShown = [&] {
        return wizard.pages->currentWidget() == wizard.page1_Start  ? 0
               : wizard.pages->currentWidget() == wizard.page2_Scan ? 1
                                                                    : 2;
    };
    const auto expectSection = [&](const char* how) {
        SCOPED_TRACE(how);
        const int step = stepShown();
        EXPECT_TRUE(QTest::qWaitFor([&] { return headingInView(sections[step]); }, 5000))
            << "step " << step + 1 << " not in view";
        // The section shown from its heading: no step before it in view.
        for (int before = 0; before < step; ++before)
            EXPECT_FALSE(headingInView(sections[before])) << "step " << before + 1 << " in view";
    };
    const auto turnTo = [&](QPushButton* button, QWidget* page) {
        // A click in the wizard gives it the keys, as the window manager does.
        wizard.activateWindow();
        (void)QTest::qWaitForWindowActive(&wizard, 3000);
        clickAsUser(button);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.pages->currentWidget() == page; }, 5000));
    };
    bool done = false;
    (void)throughModal([&] { wizard.exec(); },
                       [&](QWidget*) {
                           wizard.activateWindow();
                           (void)QTest::qWaitForWindowActive(&wizard, 3000);
                           QTest::keyClick(wizard.windowHandle(), Qt::Key_F1);
                           expectSection("F1 on step 1");
                           turnTo(wizard.btnNext, wizard.page2_Scan);
                           expectSection("Next with the help open");
                           EXPECT_EQ(QApplication::activeWindow(), &wizard) << "the help took the keys";
                           ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.scanning(); }, 30000));
                           turnTo(wizard.btnNext, wizard.page3_Results);
                           expectSection("Next after the scan");
                           wizard.activateWindow();
                           (void)QTest::qWaitForWindowActive(&wizard, 3000);
                           clickAsUser(wizard.btnBack);
                           expectSection("Back");
                           // Opened afresh on a later step.
                           for (QWidget* page : {wizard.page2_Scan, wizard.page3_Results}) {
                               if (TFrmHelp* help = TFrmHelp::current())
                                   help->close();
                               ASSERT_TRUE(QTest::qWaitFor([] { return TFrmHelp::current() == nullptr; }, 5000));
                               if (wizard.pages->currentWidget() != page) {
                                   if (wizard.pages->currentWidget() == wizard.page1_Start)
                                       turnTo(wizard.btnNext, wizard.page2_Scan);
                                   ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.scanning(); }, 30000));
                                   if (wizard.pages->currentWidget() != page)
                                       turnTo(wizard.btnNext, page);
                               }
                               wizard.activateWindow();
                               (void)QTest::qWaitForWindowActive(&wizard, 3000);
                               QTest::keyClick(wizard.windowHandle(), Qt::Key_F1);
                               expectSection("F1 on a later step");
                               // Framed or resized, the window lays the page
                               // out anew at its new width.
                               for (const int wider : {300, -300})
                                   if (TFrmHelp* help = shownHelp()) {
                                       help->resize(help->width() + wider, help->height());
                                       expectSection("the help resized");
                                   }
                           }
                           done = true;
                           wizard.reject();
                       });
    EXPECT_TRUE(done);
    if (TFrmHelp* help = TFrmHelp::current())
        help->close();
    QApplication::processEvents();
}

// With the help asked for in a monitor's dialog, the action dialog its
// Actions page opens came up behind the help. A window opened over the
// dialog the help explains stands in front of the help; once it closes,
// the help asked for is in front of its dialog again, and the dialog has
// the keys.
TEST(SmallScreenHelpStacking, AnInnerDialogOpensInFrontOfTheHelp)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    LNTreePresenter* presenter = window.treePresenter();
    LNTree* tree = window.treeInterface()->tree();
    for (auto it = tree->begin(); it != tree->end(); ++it)
        if ((*it)->kind() == ElementDevice)
            presenter->selectNode(presenter->nodeIndexOf((*it)->id()));
    QApplication::processEvents();
    auto* addMonitor = window.findChild<QAction*>("miMonitorAdd");
    ASSERT_NE(addMonitor, nullptr);
    bool innerSeen = false;
    actInModal([&] { addMonitor->trigger(); },
               [&](QWidget* monitorDialog) {
                   auto* actionsPage = monitorDialog->findChild<QToolButton*>("tiActions");
                   ASSERT_NE(actionsPage, nullptr);
                   clickAsUser(actionsPage);
                   auto* add = monitorDialog->findChild<QToolButton*>("tiActionAdd");
                   ASSERT_TRUE(QTest::qWaitFor([&] { return add != nullptr && add->isVisible(); }, 60000));
                   monitorDialog->activateWindow();
                   (void)QTest::qWaitForWindowActive(monitorDialog, 60000);
                   QTest::keyClick(monitorDialog->windowHandle(), Qt::Key_F1);
                   ASSERT_TRUE(QTest::qWaitFor([&] { return shownHelp() != nullptr; }, 60000));
                   settle();
                   actInModal(
                       [&] { clickAsUser(add); },
                       [&](QWidget* actionDialog) {
                           innerSeen = true;
                           // The help follows the new window and is placed.
                           EXPECT_TRUE(QTest::qWaitFor(
                               [&] {
                                   const TFrmHelp* help = shownHelp();
                                   return help != nullptr && help->parentWidget() == actionDialog;
                               },
                               60000));
                           settle();
                           const TFrmHelp* help = shownHelp();
                           ASSERT_NE(help, nullptr);
                           EXPECT_TRUE(sweep.stack.above(actionDialog, help))
                               << "the action dialog behind the help: help " << rectText(help->frameGeometry())
                               << " dialog " << rectText(actionDialog->frameGeometry());
                       },
                       monitorDialog);
                   ASSERT_TRUE(QTest::qWaitFor(
                       [&] {
                           const TFrmHelp* help = shownHelp();
                           return help != nullptr && help->parentWidget() == monitorDialog;
                       },
                       60000));
                   settle();
                   if (const TFrmHelp* help = shownHelp()) {
                       EXPECT_TRUE(sweep.stack.above(help, monitorDialog)) << "the help asked for went behind";
                   }
                   EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == monitorDialog; }, 60000))
                       << "the keys did not go back to the monitor's dialog";
               },
               nullptr);
    EXPECT_TRUE(innerSeen);
    if (TFrmHelp* help = TFrmHelp::current())
        help->close();
    QApplication::processEvents();
    LCLanguage::instance()->setHelpOpener(nullptr);
}

// The help open beside the main window, the main window brought in front
// of it: each dialog opened from the window lifted the help in front of the
// window again, and the help stayed there once the dialog closed. A window
// opened stands in front of the help; the help comes in front only when
// asked for.
TEST(SmallScreenHelpStacking, TheHelpComesInFrontOnlyWhenAskedFor)
{
    HelpSweep sweep;
    showOfficeWindow(sweep);
    if (::testing::Test::HasFatalFailure())
        return;
    TFrmMainORV& window = sweep.forms->main();
    const char* const commands[] = {"miFileOptions", "miHelpAbout"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window, 60000);
        QTest::keyClick(window.windowHandle(), Qt::Key_F1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownHelp() != nullptr; }, 60000));
        settle();
        TFrmHelp* help = shownHelp();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(sweep.stack.above(help, &window)) << "F1 did not bring the help in front";
        // The user brings the main window to the front.
        window.raise();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window, 60000);
        auto* open = window.findChild<QAction*>(command);
        ASSERT_NE(open, nullptr);
        bool seen = false;
        actInModal([&] { open->trigger(); },
                   [&](QWidget* dialog) {
                       seen = true;
                       EXPECT_TRUE(QTest::qWaitFor(
                           [&] {
                               const TFrmHelp* shown = shownHelp();
                               return shown != nullptr && shown->parentWidget() == dialog;
                           },
                           60000));
                       settle();
                       EXPECT_TRUE(sweep.stack.above(dialog, help)) << "the dialog opened behind the help";
                       EXPECT_TRUE(sweep.stack.above(&window, help)) << "the help came in front of the window";
                   },
                   nullptr);
        EXPECT_TRUE(seen);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const TFrmHelp* shown = shownHelp();
                return shown != nullptr && shown->parentWidget() == nullptr;
            },
            60000));
        settle();
        EXPECT_TRUE(sweep.stack.above(&window, help)) << "the help came in front once the dialog closed";
    }
    if (TFrmHelp* help = TFrmHelp::current())
        help->close();
    QApplication::processEvents();
    LCLanguage::instance()->setHelpOpener(nullptr);
}

} // namespace
