// Keys and boxes as a user meets them in window tests: each key goes to the
// widget that has the focus when it is pressed (so a field that moves the
// focus on is followed), and the next message box is read and closed from
// inside its own loop. GUI thread.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QFileDialog;
class QMainWindow;
class QPushButton;
class QTimer;
class QWidget;

// Each character of `keys` as a key click to the focus widget of `window`.
void typeKeys(QWidget* window, const QString& keys);

// Right-clicks `target` as a user does and, in the context menu that comes
// up, clicks the enabled entry whose text (without "&" and the shortcut) is
// `entry`. False, with the menu closed, when no menu came up or it had no
// such entry enabled.
bool chooseContextMenuEntry(QWidget* target, const QString& entry);

// Clicks the menu `menu` in the menu bar of `window` as a user does and, in
// the menu that drops down, the enabled entry `entry` (its text without "&"
// and the shortcut). False, with the menu closed, when there was no such
// menu or entry.
bool chooseMenuBarEntry(QMainWindow* window, const QString& menu, const QString& entry);

// Runs `drive` once, from the event loop, as soon as `dialog` is the active
// modal window (inside its own exec() loop, started by whatever opens it).
void whenModal(QWidget* dialog, const std::function<void()>& drive);

// The button of Qt's own file dialog that takes the choice ("Open",
// "Save", "Choose"), as a user clicks it; null when it has none.
QPushButton* fileDialogAccept(QFileDialog* dialog);

// "" when `field` (through its focus proxy) has its window's focus with its
// whole text selected, as a dialog should open; otherwise what it shows.
std::string openedOn(QWidget* field);

// Watches for the next modal message box, notes its text and closes it:
// with OK where it has one, else as Escape would (a question's No), or with
// the button given.
class NextMessageBox
{
public:
    explicit NextMessageBox(int button = 0);
    ~NextMessageBox();
    NextMessageBox(const NextMessageBox&) = delete;
    NextMessageBox& operator=(const NextMessageBox&) = delete;

    // The text of the box that came up; empty while none did.
    QString text() const { return *text_; }

private:
    std::shared_ptr<QString> text_;
    QTimer* poll_;
};
