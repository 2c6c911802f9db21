// A dialog's settings as one table of rows (control, option key, encoding)
// that the fill and apply steps walk, so a setting is named in one place.
// The encodings are pure functions between the stored text and the
// control's value; the control is reached by its Qt class. GUI thread.
#pragma once

#include <QVariant>

#include <string>
#include <vector>

class LCOptions;
class QObject;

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
QVariant controlValue(const QObject* control);
void setControlValue(QObject* control, const QVariant& value);

// Each row's control from its option, in table order.
void fillRows(const DialogRows& rows, const LCOptions& options);
// Each row's option from its control, enabled or not, in table order.
void applyRows(const DialogRows& rows, LCOptions& options);
