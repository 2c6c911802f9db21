// An IPv4 address edit of four fields, each 0 to 255, showing "0.0.0.0"
// when empty. Typing "." (or a fourth digit) moves on to the next field,
// Backspace in an empty field back to the one before, and a whole address
// pasted into any field fills all four. An address the fields cannot show
// (IPv6, a name) is shown as it is, in one line, and kept unchanged unless
// the user edits it. Held, each field's lowest and highest value are both its
// present value, so the address shows but cannot be changed, and the edit
// takes the button-face colour. The fields are unnamed, so translation and
// dialog defaults reach the edit by its own name. GUI thread.
#pragma once

#include <QWidget>

#include <array>

class QLineEdit;
class QSpinBox;

class IpAddressEdit final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_CLASSINFO("DialogDefault", "text")
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // Dotted text of the four fields, or the other address as shown.
    QString text() const;
    // Takes a dotted IPv4 text into the fields; an empty text gives
    // "0.0.0.0"; any other text is shown and kept as it is. The program
    // may change a held edit: it stays held at the new value. Emits
    // textChanged once when the text changes.
    void setText(const QString& text);

    bool held() const { return held_; }
    void setHeld(bool held);

    // The lowest and highest value field `index` (0-3) accepts.
    int fieldMinimum(int index) const;
    int fieldMaximum(int index) const;
    // A field as the user types into it (the test's way in).
    QSpinBox* field(int index) const { return fields_.at(index); }

    // True for a text of four dotted decimal fields 0 to 255.
    static bool isDotted(const QString& text);
    // The line that shows an address the fields cannot; hidden otherwise.
    QLineEdit* otherLine() const { return other_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Also for changes made in code.
    void textChanged(const QString& text);

private:
    void fieldChanged();
    void showOther(bool other);
    // Moves the focus to field `index`, its text selected; false when
    // there is no such field.
    bool focusField(int index);

    std::array<QSpinBox*, 4> fields_{};
    std::array<QWidget*, 3> dots_{};
    QLineEdit* other_ = nullptr;
    bool held_ = false;
    bool settingText_ = false;
    QString lastText_;
};
