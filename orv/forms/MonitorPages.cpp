/*
 * Makes the controls and parameter rows that the monitor property pages share. Each control
 * factory creates a widget parented to the page and gives it the object name the dialog later
 * finds it by. Placing the widget on a row is left to the caller. Each ParamRow pairs a stored key
 * with a loader, which shows a stored string in its controls, and a saver, which reads them back;
 * std::nullopt from a saver means nothing is written. The TCP port helpers convert between the
 * port list's rows and its stored text through MonitorPropRules.
 */
#include "forms/MonitorPages.h"

#include "views/Mnemonics.h"
#include "forms/MonitorPropRules.h"
#include "forms/NumberSpin.h"
#include "monitoring/LEParamRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace MonitorPages {

void title(QWidget* page, const char* name, const char* text)
{
    RowKit().label(page, name, text, true);
}

ParamRow statusLine(QWidget* page, const char* prefix, std::initializer_list<QWidget*> parts)
{
    // With prefix "FE" the items are named "tiFEUp" and "tiFEDown" and the caption "lblFEGoes".
    // The loader ticks up for "up" or an empty value and down for anything else; the saver always
    // writes "up" or "down".
    const std::string p = prefix;
    auto* up = new QRadioButton("up", page);
    up->setObjectName(QString::fromStdString("ti" + p + "Up"));
    auto* down = new QRadioButton("down", page);
    down->setObjectName(QString::fromStdString("ti" + p + "Down"));
    auto* group = new QButtonGroup(page);
    group->addButton(up);
    group->addButton(down);
    // The up and down items come first, then parts in the order given; the button group keeps just
    // one of the two ticked.
    std::vector<QWidget*> all = {up, down};
    all.insert(all.end(), parts.begin(), parts.end());
    const std::string captionName = "lbl" + p + "Goes";
    RowKit().line(page, {captionName.c_str(), "Monitor goes:"}, all);
    // Only a "status" set to something else swaps the check's colours.
    return {"status", [up, down](const std::string& v) { (v == "up" || v.empty() ? up : down)->setChecked(true); },
            [up]() -> std::optional<std::string> { return std::string(up->isChecked() ? "up" : "down"); }};
}

QComboBox* comparisonList(QWidget* page, const char* name)
{
    // The row order must match MonitorPropRules::kComparisonWords, which comparisonParam's saver
    // indexes by rows 0 to 3.
    return listOf(page, name, {">=", "<=", "=", "<>"});
}

ParamRow comparisonParam(const char* key, QComboBox* box)
{
    return {key, [box](const std::string& v) { box->setCurrentIndex(MonitorPropRules::comparisonRow(v)); },
            [box]() -> std::optional<std::string> {
                // No row selected (-1), or a row past 3, writes nothing.
                const int row = box->currentIndex();
                if (row < 0 || row > 3)
                    return std::nullopt;
                return std::string(MonitorPropRules::kComparisonWords[static_cast<std::size_t>(row)]);
            }};
}

QComboBox* listOf(QWidget* page, const char* name, std::initializer_list<const char*> items, bool editable)
{
    auto* box = new QComboBox(page);
    box->setObjectName(name);
    setTyped(box, editable);
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    return box;
}

QCheckBox* checkOf(QWidget* page, const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), page);
    box->setObjectName(name);
    return box;
}

QSpinBox* spinOf(QWidget* page, const char* name, int maximum, int step)
{
    return numberOf(page, name, {0, maximum}, step);
}

QSpinBox* numberOf(QWidget* page, const char* name, LEParamRules::Range range, int step)
{
    auto* spin = new NumberSpin(page);
    spin->setObjectName(name);
    spin->setRange(static_cast<int>(range.low), static_cast<int>(range.high));
    spin->setSingleStep(step);
    return spin;
}

ParamRow optionalParam(const char* key, QCheckBox* box, QObject* control, const char* empty)
{
    return {key,
            [box, control, empty](const std::string& v) {
                // A stored value equal to empty unticks the box and clears the control. With "0"
                // as empty, a stored "500" ticks the box and shows 500.
                const bool set = v != empty;
                box->setChecked(set);
                if (auto* spin = qobject_cast<QSpinBox*>(control))
                    showStoredNumber(spin, set ? v : std::string());
                else
                    setControlValue(control, set ? QString::fromStdString(v) : QString());
            },
            [box, control, empty]() -> std::optional<std::string> {
                if (!box->isChecked())
                    return std::string(empty);
                // A spin box writes its cleanText, which is its text without prefix or suffix.
                if (auto* spin = qobject_cast<QSpinBox*>(control))
                    return spin->cleanText().toStdString();
                return controlValue(control).toString().toStdString();
            }};
}

QToolButton* toolOf(QWidget* page, const char* name, const char* text, const std::function<void()>& click)
{
    auto* button = new QToolButton(page);
    button->setObjectName(name);
    button->setText(QString::fromUtf8(text));
    giveButtonMnemonic(button);
    // Without a click nothing is connected. The page is the connection's context, so the
    // connection ends with the page.
    if (click)
        QObject::connect(button, &QToolButton::clicked, page, [click] { click(); });
    return button;
}

std::string tcpPortOf(const QComboBox* box)
{
    // A typed text that is no row's leaves no row selected.
    int row = box->currentIndex();
    // The selected row's own text is compared, so editing the text of a selected row counts as
    // typed text.
    if (row >= 0 && box->itemText(row) != box->currentText())
        row = -1;
    return MonitorPropRules::tcpPortFromText(box->currentText().toStdString(), row);
}

void selectTcpPort(QComboBox* box, const std::string& stored)
{
    // A row only for a port written as the row would write it: any other
    // text is shown as stored, for OK to refuse.
    const std::optional<int> port = LEParamRules::portNumber(stored);
    // Text that portNumber cannot read gets no row. setCurrentIndex(-1) comes first so that no row
    // stays selected under the shown text, and setEditText shows that text only on an editable
    // box.
    const int row = port ? MonitorPropRules::tcpRowOfPort(*port) : -1;
    if (row >= 0)
        box->setCurrentIndex(row);
    else {
        box->setCurrentIndex(-1);
        box->setEditText(QString::fromStdString(stored));
    }
}

} // namespace MonitorPages
