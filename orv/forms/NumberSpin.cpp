#include "forms/NumberSpin.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>

NumberSpin::NumberSpin(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

bool NumberSpin::holdsNumber() const
{
    QString text = lineEdit()->text();
    int pos = 0;
    if (QSpinBox::validate(text, pos) != QValidator::Acceptable)
        return false;
    if (!wholeSteps_ || singleStep() <= 1)
        return true;
    const long long fromLowest = static_cast<long long>(valueFromText(text)) - minimum();
    return fromLowest % singleStep() == 0;
}

void NumberSpin::showStored(const QString& stored)
{
    if (stored.isEmpty()) {
        setValue(minimum());
        return;
    }
    QString text = stored;
    int pos = 0;
    if (QSpinBox::validate(text, pos) == QValidator::Acceptable) {
        // A number of the range off its steps shows as stored too, and
        // holdsNumber() then says no.
        setValue(valueFromText(text));
        return;
    }
    // Past the spin box's own value: it keeps its last good one underneath,
    // the field shows the stored text.
    lineEdit()->setText(stored);
}

QValidator::State NumberSpin::validate(QString& input, int& pos) const
{
    // Anything may be typed; OK says what is wrong with it.
    const QValidator::State state = QSpinBox::validate(input, pos);
    return state == QValidator::Invalid ? QValidator::Intermediate : state;
}

void NumberSpin::keyPressEvent(QKeyEvent* event)
{
    // Enter is a way to OK like a click: the spin box would first put its
    // last good value over the text, and OK would take that. Left alone,
    // the key reaches the dialog's default button with the text as typed.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !holdsNumber()) {
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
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
