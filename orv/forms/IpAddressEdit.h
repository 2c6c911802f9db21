// An IPv4 address edit of four fields, each 0 to 255, showing "0.0.0.0"
// when empty. Held, each field's lowest and highest value are both its
// present value, so the address shows but cannot be changed, and the edit
// takes the button-face colour. The fields are unnamed, so translation and
// dialog defaults reach the edit by its own name. GUI thread.
#pragma once

#include <QWidget>

#include <array>

class QSpinBox;

class IpAddressEdit final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
    Q_CLASSINFO("DialogDefault", "text")
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // Dotted text of the four fields.
    QString text() const;
    // Takes a dotted IPv4 text; anything else gives "0.0.0.0". The program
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

signals:
    // Also for changes made in code.
    void textChanged(const QString& text);

private:
    void fieldChanged();

    std::array<QSpinBox*, 4> fields_{};
    bool held_ = false;
    bool settingText_ = false;
    QString lastText_;
};
