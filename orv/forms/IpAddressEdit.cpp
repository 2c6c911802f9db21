#include "forms/IpAddressEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QStringList>

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0) {
            dots_[i - 1] = new QLabel(QStringLiteral("."), this);
            row->addWidget(dots_[i - 1]);
        }
        auto* field = new QSpinBox(this);
        field->setRange(0, 255);
        field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumWidth(36);
        connect(field, &QSpinBox::valueChanged, this, &IpAddressEdit::fieldChanged);
        field->installEventFilter(this);
        row->addWidget(field);
        fields_[i] = field;
    }
    other_ = new QLineEdit(this);
    other_->setObjectName("edtOtherAddress");
    other_->hide();
    row->addWidget(other_);
    connect(other_, &QLineEdit::textEdited, this, &IpAddressEdit::fieldChanged);
    lastText_ = text();
}

void IpAddressEdit::showOther(bool other)
{
    for (QWidget* w : fields_)
        w->setVisible(!other);
    for (QWidget* w : dots_)
        w->setVisible(!other);
    other_->setVisible(other);
}

QString IpAddressEdit::text() const
{
    if (!other_->isHidden())
        return other_->text();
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
    const bool other = !text.isEmpty() && !isDotted(text);
    const QStringList parts = isDotted(text) ? text.split(QLatin1Char('.')) : QStringList{"0", "0", "0", "0"};
    settingText_ = true;
    other_->setText(other ? text : QString());
    showOther(other);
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
    other_->setReadOnly(held);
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

bool IpAddressEdit::focusField(int index)
{
    if (index < 0 || index >= static_cast<int>(fields_.size()))
        return false;
    fields_[static_cast<std::size_t>(index)]->setFocus(Qt::OtherFocusReason);
    fields_[static_cast<std::size_t>(index)]->selectAll();
    return true;
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    int index = -1;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == watched)
            index = static_cast<int>(i);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QSpinBox* field = fields_[static_cast<std::size_t>(index)];
    if (key->matches(QKeySequence::Paste)) {
        // A whole address goes into all four fields; a part into this one.
        const QString pasted = QApplication::clipboard()->text().trimmed();
        if (isDotted(pasted)) {
            if (!held_)
                setText(pasted);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    const QString typed = key->text();
    if (typed == QLatin1String(".") || typed == QLatin1String(",")) {
        // The next part, as in any address field; a "." with nothing typed
        // yet in this field stays here.
        if (!field->cleanText().isEmpty())
            focusField(index + 1);
        return true;
    }
    if (key->key() == Qt::Key_Backspace && field->cleanText().isEmpty()) {
        focusField(index - 1);
        return true;
    }
    if (typed.size() == 1 && typed.at(0).isDigit() && !held_) {
        // Three digits make a whole part: a fourth starts the next field.
        const QString now = field->cleanText();
        const bool replacing = field->findChild<QLineEdit*>() && field->findChild<QLineEdit*>()->hasSelectedText();
        if (now.size() >= 3 && !replacing && focusField(index + 1)) {
            QSpinBox* next = fields_[static_cast<std::size_t>(index + 1)];
            QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), typed);
            QApplication::sendEvent(next, &again);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
