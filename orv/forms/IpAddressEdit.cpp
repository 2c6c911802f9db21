#include "forms/IpAddressEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QSpinBox>
#include <QStringList>

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0)
            row->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new QSpinBox(this);
        field->setRange(0, 255);
        field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumWidth(36);
        connect(field, &QSpinBox::valueChanged, this, &IpAddressEdit::fieldChanged);
        row->addWidget(field);
        fields_[i] = field;
    }
    lastText_ = text();
}

QString IpAddressEdit::text() const
{
    QStringList parts;
    for (const QSpinBox* field : fields_)
        parts << QString::number(field->value());
    return parts.join(QLatin1Char('.'));
}

bool IpAddressEdit::isDotted(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

void IpAddressEdit::setText(const QString& text)
{
    const QStringList parts = isDotted(text) ? text.split(QLatin1Char('.')) : QStringList{"0", "0", "0", "0"};
    settingText_ = true;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const int value = parts[static_cast<int>(i)].toInt();
        if (held_)
            fields_[i]->setRange(value, value);
        fields_[i]->setValue(value);
    }
    settingText_ = false;
    fieldChanged();
}

void IpAddressEdit::setHeld(bool held)
{
    held_ = held;
    for (QSpinBox* field : fields_) {
        const int value = field->value();
        if (held)
            field->setRange(value, value);
        else
            field->setRange(0, 255);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, held ? palette.color(QPalette::Button) : QColor(Qt::white));
        field->setPalette(palette);
    }
}

int IpAddressEdit::fieldMinimum(int index) const
{
    return fields_.at(index)->minimum();
}

int IpAddressEdit::fieldMaximum(int index) const
{
    return fields_.at(index)->maximum();
}

void IpAddressEdit::fieldChanged()
{
    if (settingText_)
        return;
    const QString now = text();
    if (now == lastText_)
        return;
    lastText_ = now;
    emit textChanged(now);
}
