#include "forms/NumberSpin.h"

#include "monitoring/LEParamRules.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QString>
#include <QStyle>

#include <algorithm>
#include <optional>

NumberSpin::NumberSpin(QWidget* parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

std::optional<int> NumberSpin::numberOfRange(const QString& text) const
{
    // The rule the checks and the options file read a number with, and
    // written as the field would show it: no blanks, no sign before a
    // positive number, no leading zeros, no group separators. Any other
    // spelling stays text, so that the spin box never turns it into a number
    // nobody typed.
    const std::optional<long> number = LEParamRules::wholeNumber(text.toStdString());
    if (!number || *number < minimum() || *number > maximum())
        return std::nullopt;
    if (text != QString::number(*number))
        return std::nullopt;
    return static_cast<int>(*number);
}

bool NumberSpin::holdsNumber() const
{
    const std::optional<int> number = numberOfRange(lineEdit()->text());
    if (!number)
        return false;
    if (!wholeSteps_ || singleStep() <= 1)
        return true;
    const long long fromLowest = static_cast<long long>(*number) - minimum();
    return fromLowest % singleStep() == 0;
}

QString NumberSpin::shownText() const
{
    return lineEdit()->text();
}

void NumberSpin::showStored(const QString& stored)
{
    if (stored.isEmpty()) {
        setValue(minimum());
        return;
    }
    if (const std::optional<int> number = numberOfRange(stored)) {
        // A number of the range off its steps shows as stored too, and
        // holdsNumber() then says no.
        setValue(*number);
        return;
    }
    // Past the spin box's own value: it keeps its last good one underneath,
    // the field shows the stored text.
    lineEdit()->setText(stored);
}

std::optional<long long> NumberSpin::shownNumber() const
{
    // The checks' own reader, the text without the blanks around it; a
    // number past what it holds lies beyond either bound of the field and
    // reads as the bound on its side.
    return LEParamRules::wholeNumber(cleanText().toStdString(), LEParamRules::PastLong::ToBound);
}

int NumberSpin::steppedFrom(long long from, int steps) const
{
    const long long lowest = minimum();
    const long long step = wholeSteps_ ? std::max(1, singleStep()) : 1;
    // The highest value it takes: with whole steps, the last one in range.
    const long long highest = lowest + (maximum() - lowest) / step * step;
    // Past the range: its nearest bound, whichever way pressed.
    if (from < lowest)
        return static_cast<int>(lowest);
    if (from > highest)
        return static_cast<int>(highest);
    long long to = 0;
    const long long off = (from - lowest) % step;
    if (off != 0) {
        // Between two steps: the one beside it the way pressed is the first.
        const long long below = from - off;
        to = steps > 0 ? below + step * steps : below + step * (steps + 1);
    } else {
        to = from + static_cast<long long>(wholeSteps_ ? step : std::max(1, singleStep())) * steps;
    }
    return static_cast<int>(std::clamp(to, lowest, highest));
}

void NumberSpin::stepBy(int steps)
{
    if (holdsNumber()) {
        QSpinBox::stepBy(steps);
        return;
    }
    // The spin box would put its last good value back first and step from
    // that: a value nobody typed.
    const std::optional<long long> shown = shownNumber();
    if (!shown || steps == 0)
        return;
    const int to = steppedFrom(*shown, steps);
    const bool same = value() == to;
    setValue(to);
    if (same) {
        // The text changed all the same: whoever follows the value hears it.
        emit valueChanged(to);
        emit textChanged(lineEdit()->text());
    }
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this))
        selectAll();
}

QAbstractSpinBox::StepEnabled NumberSpin::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    if (holdsNumber())
        return QSpinBox::stepEnabled();
    const std::optional<long long> shown = shownNumber();
    if (!shown)
        return StepNone;
    StepEnabled enabled = StepNone;
    if (steppedFrom(*shown, 1) != *shown)
        enabled |= StepUpEnabled;
    if (steppedFrom(*shown, -1) != *shown)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State NumberSpin::validate(QString& input, int& pos) const
{
    // Anything may be typed; OK says what is wrong with it. Only a number
    // of the range written as the field shows one is the spin box's value.
    (void)pos;
    return numberOfRange(input) ? QValidator::Acceptable : QValidator::Intermediate;
}

void NumberSpin::fixup(QString& input) const
{
    (void)input;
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
