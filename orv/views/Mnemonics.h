// Keyboard mnemonics ("&File") for menu entries and dialog captions. A text
// that carries one of its own (the program's or a language file's) keeps
// it; every other entry gets the first letter of its text that no other
// entry of its menu, or no other caption of its window, has taken. The
// letters given here are recorded on the object, so a later round (another
// language, another page shown) can give them out afresh. GUI thread.
#pragma once

#include <QString>

class QAbstractButton;
class QLabel;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

// The text as it reads on screen: "&&" an ampersand, a single '&' gone.
QString withoutMnemonic(const QString& text);
// The letter a text underlines, lower case; null without one.
QChar mnemonicOf(const QString& text);
// The text without the mnemonic this kit gave `object`, or `text` as it
// stands where the mnemonic is the text's own.
QString ownMnemonicText(const QObject* object, const QString& text);

// The menu's entries, sub-menus included.
void giveMenuMnemonics(QMenu* menu);
void giveMenuBarMnemonics(QMenuBar* bar);
// The captions of the window's rows (labels with a buddy), its check boxes,
// radio buttons and titled group boxes that are shown with it, apart from
// the letters its buttons and other captions hold. A check box or group box
// shown later (its page, its row coming up) has the round run again.
void giveCaptionMnemonics(QWidget* window);
// Has the button, whose text comes without a letter, given one with the
// captions of its window, as a check box is.
void giveButtonMnemonic(QAbstractButton* button);
// Makes `field` the caption's buddy. Each time the caption is shown (its
// window opens, its page comes up) the captions of its window are given
// their letters again, so the captions shown together never share one.
void tieCaption(QLabel* caption, QWidget* field);
