// Keys and boxes as a user meets them in window tests: each key goes to the
// widget that has the focus when it is pressed (so a field that moves the
// focus on is followed), and the next message box is read and closed from
// inside its own loop. GUI thread.
#pragma once

#include <QString>

#include <memory>

class QTimer;
class QWidget;

// Each character of `keys` as a key click to the focus widget of `window`.
void typeKeys(QWidget* window, const QString& keys);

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
