/*
 * The button owns its menu and sends text to one of two kinds of edit. setTarget keeps at most one
 * of them set. setMacros rebuilds the menu with a default item that replaces the field's text,
 * plus macro items that insert their captions. Both routes first check targetEnabled, so a
 * disabled field or a missing target takes nothing.
 */
#include "forms/MacroButton.h"

#include "views/Mnemonics.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>

MacroButton::MacroButton(QWidget* parent) : QToolButton(parent)
{
    // In this mode a click on the button's body triggers the default action, and its arrow opens
    // the menu.
    setPopupMode(QToolButton::MenuButtonPopup);
    setMenu(new QMenu(this));
    // It shows its words, as a push button does: a letter of its own.
    giveButtonMnemonic(this);
}

void MacroButton::setTarget(QLineEdit* edit)
{
    line_ = edit;
    // Setting one kind of target clears the other.
    plain_ = nullptr;
}

void MacroButton::setTarget(QPlainTextEdit* edit)
{
    plain_ = edit;
    line_ = nullptr;
}

void MacroButton::setMacros(const QStringList& macros, std::function<QString()> defaultText)
{
    defaultText_ = std::move(defaultText);
    // clear deletes the menu's own earlier actions, the old default item among them, before
    // defaultItem_ is set anew.
    menu()->clear();
    defaultItem_ = menu()->addAction(QStringLiteral("Default message"));
    QFont bold = defaultItem_->font();
    bold.setBold(true);
    defaultItem_->setFont(bold);
    // Without a defaultText function, the field is emptied.
    connect(defaultItem_, &QAction::triggered, this, [this] { replaceText(defaultText_ ? defaultText_() : QString()); });
    setDefaultAction(defaultItem_);
    // The default item's words replaced the button's, letter and all.
    if (isVisible())
        giveCaptionMnemonics(window());
    menu()->addSeparator();
    for (const QString& macro : macros) {
        QAction* item = menu()->addAction(macro);
        // The caption is captured by value, so each item inserts its own macro.
        connect(item, &QAction::triggered, this, [this, macro] { insertText(macro); });
    }
}

QAction* MacroButton::macroItem(const QString& macro) const
{
    for (QAction* item : menu()->actions())
        if (item != defaultItem_ && !item->isSeparator() && item->text() == macro)
            return item;
    return nullptr;
}

bool MacroButton::targetEnabled() const
{
    // A disabled field shows a notice, not a text the user may change.
    return line_ ? line_->isEnabled() : plain_ && plain_->isEnabled();
}

void MacroButton::insertText(const QString& text)
{
    if (!targetEnabled())
        return;
    if (line_)
        line_->insert(text);
    else if (plain_)
        plain_->textCursor().insertText(text);
}

void MacroButton::replaceText(const QString& text)
{
    if (!targetEnabled())
        return;
    if (line_)
        line_->setText(text);
    else if (plain_)
        plain_->setPlainText(text);
}
