// The rows of the property dialogs, in two halves. The row kit builds a
// page as rows of a QFormLayout, each input with its caption beside it (the
// caption the label's buddy), and gives the parameter rows (key, how the
// stored text reaches the page, what Apply writes) that loading and Apply
// walk. The option rows are a dialog's settings as one table (control,
// option key, encoding) that the fill and apply steps walk, so a setting is
// named in one place. Controls are owned by their page. GUI thread.
#pragma once

#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class LCOptions;
class QAbstractButton;
class QComboBox;
class QFormLayout;
class QLabel;
class QAbstractSpinBox;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

// ---- The row kit

// A caption's object name (the language file may replace its text by that
// name) and its English text. A null name: no caption, the control spans
// the row.
struct Caption
{
    const char* name = nullptr;
    const char* text = nullptr;
};

// Builds the rows of pages whose layout is a QFormLayout.
class RowKit
{
public:
    // `control` named `name` as the row's field, `caption` beside it as its
    // buddy. Returns the control.
    template <class T>
    T* add(QWidget* page, const char* name, Caption caption, T* control)
    {
        addRow(page, name, caption, control);
        return control;
    }
    QLineEdit* text(QWidget* page, const char* name, Caption caption);
    // A number typed as text, as wide as `digits` digits, with its unit
    // (named `name` + "Unit") after it when one is given.
    QLineEdit* number(QWidget* page, const char* name, Caption caption, int digits, const char* unit = nullptr);
    QSpinBox* spin(QWidget* page, const char* name, Caption caption, int minimum, int maximum, int step = 1);
    QComboBox* list(QWidget* page, const char* name, Caption caption, std::initializer_list<const char*> items,
                    bool editable = false);
    // A caption row: a label spanning the page (a title when bold).
    QLabel* label(QWidget* page, const char* name, const char* text, bool bold = false);
    // Several controls on one line behind one caption, whose buddy is the
    // first of them that takes the focus. Returns the line's widget.
    QWidget* line(QWidget* page, Caption caption, const std::vector<QWidget*>& parts);
    // A line whose caption is a control of its own (a check box that
    // enables the line, say); its buddy role is the control's own.
    QWidget* line(QWidget* page, QWidget* caption, const std::vector<QWidget*>& parts);

    static QFormLayout* formOf(QWidget* page);

private:
    void addRow(QWidget* page, const char* name, Caption caption, QWidget* control);
};

// Lets the list take typed text (or not); typed text stays the field's
// text and never becomes a row.
void setTyped(QComboBox* box, bool typed);

// Fixes the edit's width to what `digits` digits need, so a short number
// does not get a box as wide as the page.
void fitDigits(QLineEdit* edit, int digits);
void fitDigits(QAbstractSpinBox* spin, int digits);

// A control made for a line, named; owned by `page` until the line takes it.
QLabel* lineLabel(QWidget* page, const char* name, const char* text);

// One parameter of a page: its key, how the stored text reaches the page
// (null: the page does not show it) and what Apply writes (nothing for an
// empty optional).
struct ParamRow
{
    const char* key;
    std::function<void(const std::string&)> load;
    std::function<std::optional<std::string>()> save;
};
using ParamRows = std::vector<ParamRow>;

// The control's text as it stands: a line edit's, an editable list's text
// (not its row), a spin box's shown text.
ParamRow textParam(const char* key, QObject* control);
// Shows a stored number as it stands (see NumberSpin::showStored); a plain
// spin box shows the number at its start.
void showStoredNumber(QSpinBox* spin, const std::string& stored);
// A spin box: the stored number as it stands, its shown text written.
ParamRow spinParam(const char* key, QSpinBox* spin);
// A list whose items are stored as words: a word of no item loads as item
// `fallback`; no item writes `none` (nothing when none is given).
ParamRow wordsParam(const char* key, QComboBox* box, std::vector<std::string> words, int fallback,
                    std::optional<std::string> none = std::nullopt);
// A choice stored as two words: only `onWord` checks `on`; every other word
// checks `off`, or clears `on` without one.
ParamRow choiceParam(const char* key, QAbstractButton* on, QAbstractButton* off, const char* onWord,
                     const char* offWord);
// A memo whose lines are stored separated by CR LF.
ParamRow memoParam(const char* key, QPlainTextEdit* memo);
// Always `value`; nothing shown.
ParamRow fixedParam(const char* key, const char* value);

// The first of the values Apply would write that the project file stores
// scrambled (`scrambled` says which keys are) and that is too long to be
// stored; empty when every one can be.
std::string unstorableSecret(const std::vector<std::pair<std::string, std::string>>& params,
                             bool (*scrambled)(const std::string& key));

// ---- The option rows

// How a stored text becomes a control's value and back.
struct RowEncoding
{
    QVariant (*decode)(const std::string& stored);
    std::string (*encode)(const QVariant& value);
};

namespace RowEncodings {
// Any text, unchanged.
extern const RowEncoding text;
// "true" ticks; anything else leaves unticked. Stored "true" / "false".
extern const RowEncoding boolean;
// Leading blanks, a sign and digits up to the first other character; 0
// without digits. Stored as decimal text.
extern const RowEncoding integer;
// An item index of a list, stored as decimal text; no digits is item 0.
extern const RowEncoding index;
// A tick for the window state: "minimized" ticks; stored "minimized" or "normal".
extern const RowEncoding minimized;
// The log-file choice: "no" 0, "project" 1, anything else 2 ("single").
extern const RowEncoding logType;
} // namespace RowEncodings

struct DialogRow
{
    QObject* control;
    const char* key;
    const RowEncoding* encoding;
};

using DialogRows = std::vector<DialogRow>;

// The value a control shows, by its class: a line edit's, plain-text
// edit's or IP edit's text, a spin box's value, a check box's, radio
// button's or checkable action's tick, a list's index, a button group's
// checked id. Invalid for other objects.
// Widens a one-line input to show the text it holds whole, up to `most`
// pixels; never narrows it.
void widenToText(QLineEdit* edit, int most = 640);

QVariant controlValue(const QObject* control);
void setControlValue(QObject* control, const QVariant& value);

// Each row's control from its option, in table order; each control then
// names its option (optionKeyOf).
void fillRows(const DialogRows& rows, const LCOptions& options);
// The option a control was filled from by fillRows; empty for others.
std::string optionKeyOf(const QObject* control);
inline constexpr const char* kOptionKeyProperty = "orvOptionKey";
// What a control gave for its stored text when fillRows filled it.
inline constexpr const char* kFilledValueProperty = "orvFilledValue";
// Each row's option from its control, enabled or not, in table order; a
// control the user cannot edit (disabled) that gives what it gave at the
// fill leaves the stored text as it stands.
void applyRows(const DialogRows& rows, LCOptions& options);
