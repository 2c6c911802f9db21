#include "forms/DialogRows.h"

#include "common/LCOptions.h"
#include "forms/IpAddressEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

void setControlValue(QObject* control, const QVariant& value)
{
    if (auto* ip = qobject_cast<IpAddressEdit*>(control))
        ip->setText(value.toString());
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value.toString());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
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

void fillRows(const DialogRows& rows, const LCOptions& options)
{
    for (const DialogRow& row : rows)
        setControlValue(row.control, row.encoding->decode(options.getString(row.key)));
}

void applyRows(const DialogRows& rows, LCOptions& options)
{
    for (const DialogRow& row : rows)
        options.setString(row.key, row.encoding->encode(controlValue(row.control)));
}
