// A drop-down button that writes macro names into a text field: the menu's
// default item (also the button's own click) puts a whole default text in
// place of the field's text; each macro item inserts its caption at the
// caret, replacing the selection; a disabled field takes neither. The field
// changes as if typed, so its change signal fires. GUI thread; a child of
// its dialog.
#pragma once

#include <QStringList>
#include <QToolButton>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

class MacroButton final : public QToolButton
{
    Q_OBJECT
public:
    explicit MacroButton(QWidget* parent = nullptr);

    void setTarget(QLineEdit* edit);
    void setTarget(QPlainTextEdit* edit);
    // The menu: "Default message" (the default item), a separator, then one
    // item per macro. `defaultText` is asked each time, so a language text
    // is read in the language of the moment.
    void setMacros(const QStringList& macros, std::function<QString()> defaultText);

    QAction* defaultItem() const { return defaultItem_; }
    // The item inserting `macro`, or null.
    QAction* macroItem(const QString& macro) const;

private:
    bool targetEnabled() const;
    void insertText(const QString& text);
    void replaceText(const QString& text);

    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QAction* defaultItem_ = nullptr;
    std::function<QString()> defaultText_;
};
