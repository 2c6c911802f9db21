#include "forms/DialogRows.h"

#include "common/Cryptography.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "forms/DialogParts.h"
#include "forms/FieldRules.h"
#include "forms/IpAddressEdit.h"
#include "forms/MonitorPropRules.h"
#include "forms/NumberSpin.h"
#include "views/Mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

QVariant decodeText(const std::string& stored)
{
    return QString::fromStdString(stored);
}

std::string encodeText(const QVariant& value)
{
    return value.toString().toStdString();
}

QVariant decodeBool(const std::string& stored)
{
    return stored == "true";
}

std::string encodeBool(const QVariant& value)
{
    return value.toBool() ? "true" : "false";
}

QVariant decodeInt(const std::string& stored)
{
    errno = 0;
    const long long value = std::strtoll(stored.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string encodeInt(const QVariant& value)
{
    return std::to_string(value.toInt());
}

QVariant decodeMinimized(const std::string& stored)
{
    return stored == "minimized";
}

std::string encodeMinimized(const QVariant& value)
{
    return value.toBool() ? "minimized" : "normal";
}

QVariant decodeLogType(const std::string& stored)
{
    if (stored == "no")
        return 0;
    if (stored == "project")
        return 1;
    return 2;
}

std::string encodeLogType(const QVariant& value)
{
    switch (value.toInt()) {
    case 0:
        return "no";
    case 1:
        return "project";
    default:
        return "single";
    }
}

} // namespace

namespace RowEncodings {
const RowEncoding text{decodeText, encodeText};
const RowEncoding boolean{decodeBool, encodeBool};
const RowEncoding integer{decodeInt, encodeInt};
const RowEncoding index{decodeInt, encodeInt};
const RowEncoding minimized{decodeMinimized, encodeMinimized};
const RowEncoding logType{decodeLogType, encodeLogType};
} // namespace RowEncodings

QVariant controlValue(const QObject* control)
{
    if (auto* ip = qobject_cast<const IpAddressEdit*>(control))
        return ip->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* spin = qobject_cast<const QSpinBox*>(control))
        return spin->value();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentIndex();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked();
    if (auto* action = qobject_cast<const QAction*>(control))
        return action->isChecked();
    if (auto* group = qobject_cast<const QButtonGroup*>(control))
        return group->checkedId();
    return {};
}

void widenToText(QLineEdit* edit, int most)
{
    // What QLineEdit itself asks for around a text of that width.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    const QSize text(edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 + margins.left() + margins.right() + 1,
                     edit->fontMetrics().height());
    const int needs = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
    if (needs > edit->minimumWidth())
        edit->setMinimumWidth(std::min(needs, most));
}

void setControlValue(QObject* control, const QVariant& value)
{
    if (auto* ip = qobject_cast<IpAddressEdit*>(control))
        ip->setText(value.toString());
    else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value.toString());
        widenToText(edit);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(value.toString());
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(value.toInt());
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentIndex(value.toInt() >= 0 && value.toInt() < combo->count() ? value.toInt() : 0);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setChecked(value.toBool());
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setChecked(value.toBool());
    else if (auto* group = qobject_cast<QButtonGroup*>(control)) {
        if (QAbstractButton* button = group->button(value.toInt()))
            button->setChecked(true);
    }
}

namespace {

// Shows that the file's value of a yes/no option reads as neither: the box
// half ticked, until a click ticks or clears it; OK refuses it meanwhile.
void showUnreadTick(QCheckBox* box)
{
    static const char* const kWatched = "orvUnreadWatched";
    if (!box->property(kWatched).toBool()) {
        box->setProperty(kWatched, true);
        QObject::connect(box, &QCheckBox::stateChanged, box, [box](int state) {
            if (state != Qt::PartiallyChecked)
                box->setTristate(false);
        });
    }
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
}

// Whether a row's control still shows the file's value that could not be
// read (or, for a control that cannot show it, the default in its place).
bool showsUnread(const DialogRow& row, const LCOptions& options)
{
    if (auto* number = qobject_cast<NumberSpin*>(row.control); number && row.encoding == &RowEncodings::integer)
        return !number->holdsNumber();
    if (auto* box = qobject_cast<QCheckBox*>(row.control))
        return box->checkState() == Qt::PartiallyChecked;
    return row.encoding->encode(controlValue(row.control)) == options.getString(row.key);
}

// Whether the user can change the control: enabled, or for a button
// group, one of its buttons enabled.
bool editable(const QObject* control)
{
    if (auto* widget = qobject_cast<const QWidget*>(control))
        return widget->isEnabled();
    if (auto* action = qobject_cast<const QAction*>(control))
        return action->isEnabled();
    if (auto* group = qobject_cast<const QButtonGroup*>(control)) {
        for (const QAbstractButton* button : group->buttons())
            if (button->isEnabled())
                return true;
        return false;
    }
    return true;
}

} // namespace

void fillRows(const DialogRows& rows, const LCOptions& options)
{
    for (const DialogRow& row : rows) {
        row.control->setProperty(kOptionKeyProperty, QString::fromUtf8(row.key));
        // A value of the file that reads as no value of the option is shown
        // as it stands where the control can show it, else as one to choose.
        const std::optional<std::string> unread = options.unreadValue(row.key);
        row.control->setProperty(kUnreadValueProperty,
                                 unread ? QVariant(QString::fromStdString(*unread)) : QVariant());
        auto* box = qobject_cast<QCheckBox*>(row.control);
        if (box && !unread)
            box->setTristate(false);
        const std::string stored = unread ? *unread : options.getString(row.key);
        // A number as it was stored: OK refuses one out of range until it
        // is changed, rather than the field showing another.
        if (auto* number = qobject_cast<NumberSpin*>(row.control); number && row.encoding == &RowEncodings::integer)
            number->showStored(QString::fromStdString(stored));
        else if (box && unread && row.encoding == &RowEncodings::boolean)
            showUnreadTick(box);
        else
            setControlValue(row.control, row.encoding->decode(options.getString(row.key)));
        // What the control gives for the stored text, to tell at Apply
        // whether it was changed since.
        row.control->setProperty(kFilledValueProperty,
                                 QString::fromStdString(row.encoding->encode(controlValue(row.control))));
    }
}

std::string optionKeyOf(const QObject* control)
{
    return control->property(kOptionKeyProperty).toString().toStdString();
}

void applyRows(const DialogRows& rows, LCOptions& options)
{
    for (const DialogRow& row : rows) {
        // Left as the file had it: the file keeps its text (see
        // LCOptions::unreadValue) rather than the default in its place.
        if (options.unreadValue(row.key) && showsUnread(row, options))
            continue;
        // A control the user cannot edit that still gives what it gave at
        // the fill: the stored text stays as it stands, rather than what
        // the control made of it (a number clamped to its range, a default
        // in place of a word of no item).
        const std::string value = row.encoding->encode(controlValue(row.control));
        const QVariant filled = row.control->property(kFilledValueProperty);
        if (!editable(row.control) && filled.isValid() && filled.toString().toStdString() == value)
            continue;
        options.setString(row.key, value);
    }
}

// ---- The row kit

QFormLayout* RowKit::formOf(QWidget* page)
{
    return static_cast<QFormLayout*>(page->layout());
}

void RowKit::addRow(QWidget* page, const char* name, Caption caption, QWidget* control)
{
    if (name)
        control->setObjectName(name);
    if (!caption.name) {
        formOf(page)->addRow(control);
        return;
    }
    QLabel* label = captionLabel(page, caption.name, caption.text);
    tieCaption(label, control);
    formOf(page)->addRow(label, control);
}

QLineEdit* RowKit::text(QWidget* page, const char* name, Caption caption)
{
    auto* edit = new QLineEdit(page);
    edit->setMaxLength(kWholeTextLength);
    return add(page, name, caption, edit);
}

QLineEdit* RowKit::number(QWidget* page, const char* name, Caption caption, int digits, const char* unit)
{
    auto* edit = new QLineEdit(page);
    edit->setMaxLength(kWholeTextLength);
    edit->setObjectName(name);
    fitDigits(edit, digits);
    std::vector<QWidget*> parts{edit};
    if (unit)
        parts.push_back(lineLabel(page, (std::string(name) + "Unit").c_str(), unit));
    line(page, caption, parts);
    return edit;
}

void setTyped(QComboBox* box, bool typed)
{
    box->setEditable(typed);
    // What is typed is the field's text, never a row of its own: Enter
    // would otherwise add it to the list, and the next showing would offer it.
    box->setInsertPolicy(QComboBox::NoInsert);
}

void fitDigits(QLineEdit* edit, int digits)
{
    // As QLineEdit sizes itself, for these digits instead of its default
    // seventeen characters.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    const int text = edit->fontMetrics().horizontalAdvance(QString(digits + 1, QLatin1Char('0'))) + margins.left()
                     + margins.right() + 4;
    const QSize size =
        edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, edit->sizeHint().height()), edit);
    edit->setFixedWidth(size.width());
    // Fixed in the policy too: a line edit keeps its wish to grow, and its
    // line would then centre the box in the room it cannot take, far from
    // its caption.
    edit->setSizePolicy(QSizePolicy::Fixed, edit->sizePolicy().verticalPolicy());
}

void fitDigits(QAbstractSpinBox* spin, int digits)
{
    // As QAbstractSpinBox sizes itself from its range's texts, for these
    // digits instead; the style adds the frame and the arrows.
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.frame = spin->hasFrame();
    option.buttonSymbols = spin->buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
    if (spin->buttonSymbols() != QAbstractSpinBox::NoButtons)
        option.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    const int text = spin->fontMetrics().horizontalAdvance(QString(digits + 1, QLatin1Char('0'))) + 4;
    const QSize size =
        spin->style()->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(text, spin->sizeHint().height()), spin);
    spin->setFixedWidth(size.width());
}

QSpinBox* RowKit::spin(QWidget* page, const char* name, Caption caption, int minimum, int maximum, int step)
{
    auto* spin = new NumberSpin(page);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    return add(page, name, caption, spin);
}

QComboBox* RowKit::list(QWidget* page, const char* name, Caption caption, std::initializer_list<const char*> items,
                        bool editable)
{
    auto* box = new QComboBox(page);
    setTyped(box, editable);
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    return add(page, name, caption, box);
}

QLabel* RowKit::label(QWidget* page, const char* name, const char* text, bool bold)
{
    QLabel* label = captionLabel(page, name, text, bold);
    formOf(page)->addRow(label);
    return label;
}

namespace {

QWidget* lineOf(QWidget* page, const std::vector<QWidget*>& parts)
{
    auto* line = new QWidget(page);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    // A typed text (a name, a path) takes the line's room; else the parts
    // keep their own widths.
    bool stretched = false;
    for (QWidget* part : parts) {
        auto* box = qobject_cast<QComboBox*>(part);
        const bool fixed = part->sizePolicy().horizontalPolicy() == QSizePolicy::Fixed;
        const bool typed = !fixed && (qobject_cast<QLineEdit*>(part) != nullptr || (box && box->isEditable()));
        layout->addWidget(part, typed ? 1 : 0);
        stretched = stretched || typed;
    }
    if (!stretched)
        layout->addStretch();
    return line;
}

} // namespace

QWidget* RowKit::line(QWidget* page, Caption caption, const std::vector<QWidget*>& parts)
{
    QWidget* line = lineOf(page, parts);
    if (!caption.name) {
        formOf(page)->addRow(line);
        return line;
    }
    QLabel* label = captionLabel(page, caption.name, caption.text);
    for (QWidget* part : parts)
        if (part->focusPolicy() != Qt::NoFocus && !qobject_cast<QLabel*>(part)) {
            tieCaption(label, part);
            break;
        }
    formOf(page)->addRow(label, line);
    return line;
}

QWidget* RowKit::line(QWidget* page, QWidget* caption, const std::vector<QWidget*>& parts)
{
    QWidget* line = lineOf(page, parts);
    formOf(page)->addRow(caption, line);
    return line;
}

QLabel* lineLabel(QWidget* page, const char* name, const char* text)
{
    return captionLabel(page, name, text);
}

ParamRow textParam(const char* key, QObject* control)
{
    return {key,
            [control](const std::string& v) {
                // An editable list's text, not its row.
                if (auto* box = qobject_cast<QComboBox*>(control))
                    box->setEditText(QString::fromStdString(v));
                else
                    setControlValue(control, QString::fromStdString(v));
            },
            [control]() -> std::optional<std::string> {
                if (auto* spin = qobject_cast<QSpinBox*>(control))
                    return spin->cleanText().toStdString();
                if (auto* box = qobject_cast<QComboBox*>(control))
                    return box->currentText().toStdString();
                return controlValue(control).toString().toStdString();
            }};
}

void showStoredNumber(QSpinBox* spin, const std::string& stored)
{
    if (auto* number = qobject_cast<NumberSpin*>(spin))
        number->showStored(QString::fromStdString(stored));
    else
        spin->setValue(static_cast<int>(std::clamp<long>(writtenNumber(stored).value_or(0), spin->minimum(), spin->maximum())));
}

ParamRow spinParam(const char* key, QSpinBox* spin)
{
    return {key,
            [spin](const std::string& v) { showStoredNumber(spin, v); },
            // The number alone, whatever unit the field shows beside it.
            [spin]() -> std::optional<std::string> { return spin->cleanText().toStdString(); }};
}

ParamRow wordsParam(const char* key, QComboBox* box, std::vector<std::string> words, int fallback,
                    std::optional<std::string> none)
{
    return {key,
            [box, words, fallback](const std::string& v) {
                int item = fallback;
                for (std::size_t i = 0; i < words.size(); ++i)
                    if (words[i] == v)
                        item = static_cast<int>(i);
                box->setCurrentIndex(item);
            },
            [box, words, none]() -> std::optional<std::string> {
                const int item = box->currentIndex();
                if (item < 0 || item >= static_cast<int>(words.size()))
                    return none;
                return words[static_cast<std::size_t>(item)];
            }};
}

ParamRow choiceParam(const char* key, QAbstractButton* on, QAbstractButton* off, const char* onWord,
                     const char* offWord)
{
    return {key,
            [on, off, onWord](const std::string& v) {
                if (v == onWord)
                    on->setChecked(true);
                else if (off)
                    off->setChecked(true);
                else
                    on->setChecked(false);
            },
            [on, onWord, offWord]() -> std::optional<std::string> {
                return std::string(on->isChecked() ? onWord : offWord);
            }};
}

ParamRow memoParam(const char* key, QPlainTextEdit* memo)
{
    return {key,
            [memo](const std::string& v) {
                memo->setPlainText(QString::fromStdString(v).replace(QLatin1String("\r\n"), QLatin1String("\n")));
            },
            [memo]() -> std::optional<std::string> {
                return memo->toPlainText().replace('\n', QLatin1String("\r\n")).toStdString();
            }};
}

ParamRow fixedParam(const char* key, const char* value)
{
    return {key, nullptr, [value]() -> std::optional<std::string> { return std::string(value); }};
}

std::string unstorableSecret(const std::vector<std::pair<std::string, std::string>>& params,
                             bool (*scrambled)(const std::string& key))
{
    for (const auto& [key, value] : params)
        if (scrambled(key) && !isStorablePassword(value))
            return key;
    return {};
}
