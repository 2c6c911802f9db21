// Parts every property dialog builds the same way: the white header panel
// (a bold line saying what is edited, a wrapped line of guidance), the row
// of Help, OK, Cancel (and Apply) buttons, and captions. Made in a dialog's
// constructor; the dialog owns the widgets. GUI thread.
#pragma once

#include <qnamespace.h>

#include <initializer_list>
#include <utility>

class LCLanguage;
class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

struct DialogHeader
{
    explicit DialogHeader(QWidget* dialog);

    QWidget* panel;
    QLabel* what;  // lblWhat
    QLabel* info;  // lblInfo
};

// "&Help" when asked for, OK (the default button), Cancel and, when asked
// for, Apply, in the platform's button box and order. Nothing is connected:
// the dialogs handle the buttons' own clicks.
struct DialogButtons
{
    DialogButtons(QDialog* dialog, bool help, bool apply = false);

    QHBoxLayout* row;
    QDialogButtonBox* box;  // bbxButtons
    QPushButton* ok;      // btnOK
    QPushButton* cancel;  // btnCancel
    QPushButton* apply = nullptr;  // btnApply
    QPushButton* help = nullptr;   // btnHelp
};

// F1 anywhere in `dialog` opens the help topic at the anchor ("" for the
// page's top), for a dialog without a Help button. `language` null: the
// process's language manager.
void addHelpKey(QDialog* dialog, LCLanguage* language, const char* topic, const char* anchor);

// A caption named for translation.
QLabel* captionLabel(QWidget* parent, const char* name, const char* text, bool bold = false);
// A caption of `field`, its buddy: it takes a mnemonic that puts the focus
// in the field.
QLabel* fieldCaption(QWidget* parent, const char* name, const char* text, QWidget* field, bool bold = false);

// Puts the focus in `field` (through its focus proxy) with its whole text
// selected, as a dialog opens: a dialog that is reused opens as a fresh one
// does, whatever its last showing left behind. Called from showEvent.
void focusFirstField(QWidget* field);

// A line the user reads but does not edit: read only, and drawn on the
// button-face colour rather than an edit's white, so it does not look editable.
void showReadOnly(QLineEdit* line);

// One tool button of a bar: where it is kept, its object name, its text.
struct ToolButtonSpec
{
    QToolButton** slot;
    const char* objectName;
    const char* text;
};

// The buttons, in order, at the end of `bar`; owned by `parent`.
void addToolButtons(QWidget* parent, QBoxLayout* bar, bool checkable, std::initializer_list<ToolButtonSpec> specs);

// Each button gets the program's picture of that name at `size` pixels,
// laid out with its text as `style` says.
void setToolPictures(std::initializer_list<std::pair<QToolButton*, const char*>> buttons, int size,
                     Qt::ToolButtonStyle style);
