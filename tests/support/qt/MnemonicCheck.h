// Mnemonics as a keyboard user meets them, read from what the window shows
// rather than from the code that gives them: the letter a text underlines,
// texts without one or sharing one, and Alt with a caption's letter, which
// should put the focus in the caption's field. GUI thread.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

// Texts by the name of what shows them.
using NamedTexts = std::vector<std::pair<std::string, QString>>;

// The letter the text underlines, lower case, read as Qt reads it: "&&" is
// an ampersand. Null without one.
QChar underlinedLetter(const QString& text);

// What is wrong with the texts' mnemonics: one without ("none: name"), or
// a letter two of them share ("shared 'x': name, name").
std::vector<std::string> mnemonicFaults(const NamedTexts& texts);

// Whether the widget is a check box or a radio button.
bool isChoice(const QWidget* widget);

// The captions shown in the window (labels with a field), its shown check
// boxes, radio buttons and titled group boxes, and its other shown buttons
// whose texts underline a letter.
NamedTexts captionsShownIn(QWidget* window);

// Alt and the letter of each shown caption that is enabled, as its field
// is, pressed in the window: the captions whose field took the focus, and
// those whose did not or that have no letter.
struct CaptionKeys
{
    std::vector<std::string> reached;
    std::vector<std::string> missed;
};
CaptionKeys pressCaptionLetters(QWidget* window);

// Alt and the letter of each shown, enabled check box, checkable group box
// and unchecked radio button, pressed in the window: those the letter
// toggled (a check box, pressed twice, back as it was) or selected (a
// radio button, the one checked before selected again by its letter), and
// those it did not or that have no letter.
CaptionKeys pressChoiceLetters(QWidget* window);

// Runs the dialog's own loop (exec()) and `drive` once inside it, as soon
// as the dialog is the active modal window; returns exec()'s result. The
// drive ends the dialog itself (a key, a click).
int execDriven(QDialog* dialog, const std::function<void()>& drive);
