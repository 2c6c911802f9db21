#include "forms/NumberSpin.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QLineEdit>

NumberSpin::NumberSpin(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

bool NumberSpin::holdsNumber() const
{
    QString text = lineEdit()->text();
    int pos = 0;
    return QSpinBox::validate(text, pos) == QValidator::Acceptable;
}

QValidator::State NumberSpin::validate(QString& input, int& pos) const
{
    // Anything may be typed; OK says what is wrong with it.
    const QValidator::State state = QSpinBox::validate(input, pos);
    return state == QValidator::Invalid ? QValidator::Intermediate : state;
}

void NumberSpin::focusOutEvent(QFocusEvent* event)
{
    if (holdsNumber()) {
        QSpinBox::focusOutEvent(event);
        return;
    }
    // The spin box would put its last good value back over the text: only
    // the caret goes.
    QCoreApplication::sendEvent(lineEdit(), event);
    QWidget::focusOutEvent(event);
}

// A page switch hides and shows the field: the spin box would put its last
// good value back then too.
void NumberSpin::hideEvent(QHideEvent* event)
{
    if (holdsNumber())
        QSpinBox::hideEvent(event);
    else
        QWidget::hideEvent(event);
}

void NumberSpin::showEvent(QShowEvent* event)
{
    if (holdsNumber())
        QSpinBox::showEvent(event);
    else
        QWidget::showEvent(event);
}
