/*
 * Drives widgets as a user would, through QTest clicks and key presses, and reaches modal loops by
 * polling from a timer. A QTimer fires every 5 ms, checks QApplication's active popup or modal
 * widget, and acts once the expected window is up. The polling is needed because a menu's or
 * dialog's exec() blocks the caller until it closes, so the work has to run from inside that
 * nested event loop. Menu entries are matched on their text before any tab, with ampersands
 * removed. NextMessageBox keeps its result in a shared string that the timer's lambda writes.
 */
#include "qt/UserInput.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void typeKeys(QWidget* window, const QString& keys)
{
    // The target is looked up again for each character, so if a field moves the focus on partway
    // through, the remaining keys follow it.
    for (QChar key : keys) {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        // toLatin1 gives 0 for a character outside Latin-1, so keys must be plain Latin-1.
        QTest::keyClick(target, key.toLatin1());
    }
}

bool chooseContextMenuEntry(QWidget* target, const QString& entry)
{
    // 0: no menu yet; 1: a menu without the entry; 2: the entry clicked.
    int outcome = 0;
    // The timer can only fire inside a nested loop, such as the menu's exec() during the click
    // below, and it is destroyed on return, so its by-reference captures never outlive this frame.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        poll.stop();
        for (QAction* action : menu->actions()) {
            // Drops the shortcut after the tab and the mnemonic ampersand, so "&Open\tCtrl+O"
            // matches "Open".
            QString text = action->text().section(QLatin1Char('\t'), 0, 0);
            text.remove(QLatin1Char('&'));
            if (text == entry && action->isEnabled()) {
                outcome = 2;
                // Clicking the centre of the entry closes the menu and triggers the action, as a
                // user's click does.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        outcome = 1;
        // Closing ends the menu's exec(), which lets the right-click below return.
        menu->close();
    });
    poll.start(5);
    const QPoint at = target->rect().center();
    QTest::mouseClick(target, Qt::RightButton, {}, at);
    // outcome is still 0 only when no menu opened during the click.
    if (outcome == 0) {
        // Where the platform asks for the menu by an event of its own.
        QContextMenuEvent ask(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        // sendEvent runs the handler synchronously, so a menu it opens is found by the poll within
        // this call.
        QApplication::sendEvent(target, &ask);
    }
    return outcome == 2;
}

namespace {

// The entry of `menu` a user reads as `text`, enabled; null when none.
QAction* enabledEntry(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        // Same matching rule as for the context menu: the text before the tab, with ampersands
        // removed.
        QString shown = action->text().section(QLatin1Char('\t'), 0, 0);
        shown.remove(QLatin1Char('&'));
        if (shown == text && action->isEnabled())
            return action;
    }
    return nullptr;
}

} // namespace

bool chooseMenuBarEntry(QMainWindow* window, const QString& menu, const QString& entry)
{
    QMenuBar* bar = window->menuBar();
    QAction* title = nullptr;
    for (QAction* action : bar->actions())
        if (QString(action->text()).remove(QLatin1Char('&')) == menu && action->menu())
            title = action;
    if (title == nullptr)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* dropped = title->menu();
    // A menu bar opens its menu without blocking this click, so unlike the context menu, this
    // waits up to 5 seconds for the menu to show.
    if (!QTest::qWaitFor([&] { return dropped->isVisible(); }, 5000))
        return false;
    QAction* action = enabledEntry(dropped, entry);
    if (action == nullptr) {
        dropped->close();
        return false;
    }
    QTest::mouseClick(dropped, Qt::LeftButton, {}, dropped->actionGeometry(action).center());
    return true;
}

void whenModal(QWidget* dialog, const std::function<void()>& drive)
{
    // Allocated on the heap because it must outlive this call; it schedules its own deletion once
    // it has fired for the dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, dialog, drive] {
        // Until the dialog runs its own exec() loop, any other modal window, or none, is passed
        // over.
        if (QApplication::activeModalWidget() != dialog)
            return;
        poll->stop();
        poll->deleteLater();
        // drive runs after the stop, inside the dialog's loop, so it can click or close the
        // dialog.
        drive();
    });
    poll->start(5);
}

std::string openedOn(QWidget* field)
{
    QWidget* shown = field;
    // Follows the chain of focus proxies to the widget that really takes the focus.
    while (shown->focusProxy() != nullptr)
        shown = shown->focusProxy();
    QWidget* focus = field->window()->focusWidget();
    if (focus != shown)
        return "the focus is in " + (focus ? focus->objectName().toStdString() + " (" +
                                                 focus->metaObject()->className() + ")"
                                           : std::string("nothing"));
    // An empty line edit passes, because its empty selection equals its empty text.
    if (auto* line = qobject_cast<QLineEdit*>(shown); line && line->selectedText() != line->text())
        return "\"" + line->selectedText().toStdString() + "\" of \"" + line->text().toStdString() + "\" selected";
    return "";
}

QPushButton* fileDialogAccept(QFileDialog* dialog)
{
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // Null when the dialog has no button box child.
    if (!buttons)
        return nullptr;
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

NextMessageBox::NextMessageBox(int button) : text_(std::make_shared<QString>()), poll_(new QTimer)
{
    // The lambda copies the shared string and the timer pointer, so it never touches the
    // NextMessageBox itself.
    QObject::connect(poll_, &QTimer::timeout, [text = text_, poll = poll_, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        poll->stop();
        // 0 means no button was given; a button the box lacks falls through to the default below.
        if (QAbstractButton* chosen = button != 0 ? box->button(QMessageBox::StandardButton(button)) : nullptr) {
            chosen->click();
            return;
        }
        // A box without OK is rejected instead of accepted.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    poll_->start(5);
}

NextMessageBox::~NextMessageBox()
{
    // Deleting the timer ends any poll still pending, so a box that comes up after this object is
    // gone is left alone.
    delete poll_;
}
