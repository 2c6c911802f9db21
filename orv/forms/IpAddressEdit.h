// An IPv4 address edit of four parts, each 0 to 255, showing "0.0.0.0"
// when empty, that takes typing as any address field does: a click selects
// a part, a leading "0" gives way to the first digit, three digits or "."
// move on to the next part, Backspace in an empty part goes back to the end
// of the one before. A part the user empties stays empty and reads as 0. A
// whole address pasted into any part fills all four; a paste or a key that
// would make no address is refused with the reason in a message box. An
// address the parts cannot show (IPv6, a name) is shown as it is, in one
// line, and kept unchanged unless the user edits it. Held, the parts only
// show the address (each part's lowest and highest value are both its
// present value) and take the button-face colour. The parts are unnamed, so
// translation and dialog defaults reach the edit by its own name. GUI
// thread.
#pragma once

#include <QWidget>

#include <array>

class QLineEdit;
class UserPrompts;

class IpAddressEdit final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_CLASSINFO("DialogDefault", "text")
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // Dotted text of the four parts (an empty part is 0), or the other
    // address as shown.
    QString text() const;
    // Takes a dotted IPv4 text into the parts; an empty text gives
    // "0.0.0.0"; any other text is shown and kept as it is. The program
    // may change a held edit: it stays held at the new value. Emits
    // textChanged once when the text changes.
    void setText(const QString& text);

    bool held() const { return held_; }
    void setHeld(bool held);

    // Null: the standard prompts.
    void setPrompts(UserPrompts* prompts) { prompts_ = prompts; }

    // The lowest and highest value part `index` (0-3) accepts.
    int fieldMinimum(int index) const;
    int fieldMaximum(int index) const;
    // A part as the user types into it.
    QLineEdit* field(int index) const { return fields_.at(index); }

    // True for a text of four dotted decimal parts 0 to 255.
    static bool isDotted(const QString& text);
    // The line that shows an address the parts cannot; hidden otherwise.
    QLineEdit* otherLine() const { return other_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Also for changes made in code.
    void textChanged(const QString& text);

private:
    int indexOf(const QObject* watched) const;
    bool fieldKeyPress(int index, QKeyEvent* key);
    void paste(int index);
    void typeDigit(int index, QChar digit);
    void refuse(const QString& reason);
    void fieldChanged();
    void showOther(bool other);
    // Moves the focus to part `index`, its text selected, or with the
    // cursor at its end; false when there is no such part.
    bool focusField(int index, bool selectAll = true);

    std::array<QLineEdit*, 4> fields_{};
    std::array<QWidget*, 3> dots_{};
    QLineEdit* other_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    bool held_ = false;
    bool settingText_ = false;
    // The part the third digit moved on to: a "." typed next belongs to
    // the part before, as a typist writes "192." out in full.
    int advancedTo_ = -1;
    QString lastText_;
};
