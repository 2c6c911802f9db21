// What every input field of a dialog must hold when OK takes it (a click,
// Enter, Apply), whatever brought its text there: keys, a paste, a drop or
// a stored value. A number field holds a whole number of its range, a
// one-line field one line, an address field's one-line form an address.
// The dialogs run it over the pages OK writes, beside their own rules, and
// refuse on the field with the reason; no field corrects itself. GUI thread.
#pragma once

#include <QString>
#include <Qt>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QWidget;
class UserPrompts;

// The property of a control that shows an option whose value in the
// options file reads as none of its values (a yes/no box half ticked): the
// file's text. OK refuses the control until the user chose.
inline constexpr const char* kUnreadValueProperty = "orvUnreadValue";
// The same for a row of a list whose tick shows such a value (half
// ticked): the item's data in its first column under this role.
inline constexpr int kUnreadValueRole = Qt::UserRole + 0x55;

struct FieldFault
{
    QWidget* field;  // the control to show and put the focus in
    std::string text;
};

// The first enabled field under `roots`, in the order of their children,
// that holds what no field of its kind can store; nothing when all can.
std::optional<FieldFault> fieldFault(const std::vector<QWidget*>& roots);

// Says why OK refuses, in a warning box over `dialog` (`prompts` null: the
// standard ones), then puts the focus in `field` with its text selected, so
// that what is typed next replaces it.
void refuseOnField(QWidget* dialog, UserPrompts* prompts, QWidget* field, const std::string& text);

// The fields of `dialog` and its name as OK takes them (fieldFault, then
// the bare name); false after refusing on the field at fault, `noName` the
// words for a name of blanks alone.
bool takeFieldsAndName(QWidget* dialog, UserPrompts* prompts, QLineEdit* name, const std::string& noName);

// Makes every drop on the text fields of `dialog` (as built now) a copy:
// the source keeps its text whatever the field does with it, and a field
// that takes nothing leaves the drop refused.
void takeDropsAsCopies(QWidget* dialog);

// The most a text field of a dialog holds: more than any stored text
// reaches, so that a field never cuts what it is given (a line edit's own
// default would cut a long stored name at 32,767 characters, and OK would
// store it cut).
inline constexpr int kWholeTextLength = 2147483647;
// Lifts the line edits of `dialog` (as built now, an editable list's and a
// number box's own among them) that still hold their default most to
// kWholeTextLength; a field made to hold fewer characters keeps its bound.
void holdWholeTexts(QWidget* dialog);

// A stored text (a name, a description) in a one-line field: one of more
// than kShownCharacters characters shows its start and "…", and the field
// keeps the rest (a line edit lays its whole text out at every change, and
// megabytes of one held a dialog for many seconds). While the field ends
// with that "…" it stands for the rest: what the user changes in the start
// changes the start, the rest follows unchanged; deleting the "…" takes the
// rest away. A shorter text shows whole.
void showStoredText(QLineEdit* field, const QString& text);
// The text `field` stores: what it shows, its trailing "…" the rest it
// keeps (showStoredText).
QString storedText(const QLineEdit* field);

// A name as every dialog stores it: the blanks around it are no part of it.
QString bareName(const QString& text);
// Marks a field whose text OK stores bare: a name, or a text the file keeps
// without the blanks around it.
void storeBare(QWidget* field);
bool storesBare(const QWidget* field);
// Puts the bare text in every marked field under `root`, so that what OK
// stores is what each field shows.
void takeBareTexts(QWidget* root);
// Why `name` names nothing (blanks only) or cannot stand on one line (a
// line break); empty when it is a name.
std::string nameFault(const QString& name);
// Puts the bare name in `name`; false when nothing is left of it.
bool takeBareName(QLineEdit* name);
