// An IPv4 address edit of four parts, each 0 to 255, showing "0.0.0.0"
// when empty, that takes typing as any address field does: a click selects
// a part, a part's lone "0" is selected however the part is reached (a
// click, Tab, the arrow keys, Backspace, the program) and gives way to the
// first digit, three digits or "." move on to the next part, Backspace in
// an empty part goes back to the end of the one before. A part the user
// empties stays empty and reads as 0. A dotted address typed from a later
// part is taken whole from the first part once its keys make a whole
// address; a "." past the last part that leads to none is refused.
// Text reaches a part only through one check, whatever brings it (keys,
// Ctrl+V, Shift+Insert, the context menu's Paste, a drop, the middle
// button's selection paste): a whole address fills all four parts, digits
// that make a part of 0 to 255 go in, anything else is refused with the
// reason in a message box; an empty paste does nothing. A drop is taken as
// a copy, and only when the part takes it. An address the
// parts cannot show (IPv6, a name) is shown as it is, in one line, and
// kept unchanged unless the user edits it; OK refuses it when it is no
// address (see FieldRules). What the parts refused stays refused until the
// user changes the address: the parts show something else than was put
// in, so OK refuses the field with the same reason (see refusal). Held,
// the parts only show the
// address (each part's lowest and highest value are both its present
// value) and take the button-face colour. The parts are unnamed, so
// translation and dialog defaults reach the edit by its own name. GUI
// thread.
#pragma once

#include <QWidget>

#include <array>
#include <optional>

class QKeyEvent;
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

    // What the user last put in that the parts refused (keys, a paste, a
    // drop, a "." past the last part), as long as the address has not
    // changed since and the program has not set it: the part it was put
    // in and the reason. None otherwise.
    struct Refusal
    {
        int part = -1;
        QString reason;
    };
    std::optional<Refusal> refusal() const;
    // Ends a wait for a whole address after a "." past the last part: the
    // keys are refused without a word, the caller saying why (OK refusing
    // the field), and refusal() names them.
    void endWaitQuietly();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Also for changes made in code.
    void textChanged(const QString& text);

private:
    class PartCheck;
    // Where focusField puts the cursor.
    enum class Place { All, End, Start };
    // Keys typed one after another from a part (digits and dots): when a
    // dotted address typed from a later part runs past the last one, it is
    // typed again from the first.
    struct TypedRun
    {
        int start = -1;  // the part it began in; -1: none
        QString keys;
        std::array<QString, 4> before;  // the parts when it began
    };

    int indexOf(const QObject* watched) const;
    bool fieldKeyPress(int index, QKeyEvent* key);
    // The one way text enters a part: `text` put in at the part's
    // selection (or cursor), a whole address into all four parts.
    // True when the text was taken.
    bool paste(int index, const QString& text);
    // The part's check refused `changed`, what the part would have held
    // after a context-menu entry or another way past the key filter.
    void refused(int index, const QString& changed);
    // The same, once the part holds its text again: what was put in goes
    // through paste().
    void offered(int index, const QString& changed);
    // False when the key was refused (with its message).
    bool typeKey(int index, QChar key, int advancedTo);
    bool typeDigit(int index, QChar digit);
    // A key with no part left for it.
    bool overflow(int index, QChar key);
    void retype();
    // True for the start of a dotted address: up to four parts of 0 to 255,
    // only the last of them empty.
    static bool startsAddress(const QString& keys);
    // A key while a "." past the last part waits for a whole address.
    bool pendingKey(QKeyEvent* key);
    // The wait ended short of an address: the keys refused.
    void endPending();
    // Says why, and keeps the reason for refusal().
    void refuse(const QString& reason);
    void fieldChanged();
    void showOther(bool other);
    // Moves the focus to part `index`, its text placed as asked (a lone
    // "0" always selected); false when there is no such part.
    bool focusField(int index, Place place = Place::All);
    void selectPlaceholder(int index);

    std::array<QLineEdit*, 4> fields_{};
    std::array<QWidget*, 3> dots_{};
    QLineEdit* other_ = nullptr;
    UserPrompts* prompts_ = nullptr;
    bool held_ = false;
    bool settingText_ = false;
    // The part the third digit moved on to: a "." typed next belongs to
    // the part before, as a typist writes "192." out in full.
    int advancedTo_ = -1;
    // The part that has the focus as far as typing goes.
    int current_ = 0;
    bool movingFocus_ = false;
    TypedRun run_;
    // A "." went past the last part: the run's keys wait for a whole address.
    bool pending_ = false;
    // The part whose context menu is open, and what its Paste offered.
    int menuPart_ = -1;
    bool menuPasteRefused_ = false;
    QString lastText_;
    std::optional<Refusal> refusal_;
};
