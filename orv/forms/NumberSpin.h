// A spin field for a number: its range is the one the setting or the check
// takes. What the user types, pastes or drops, and what a file stored,
// stays as it is, in range or not, instead of being dropped or turned back
// into the last good value (on Enter, when the focus leaves, when its page
// is hidden), so that OK can refuse it with the reason and show the field.
// GUI thread; owned by its page.
#pragma once

#include <QSpinBox>
#include <QString>

#include <optional>

class NumberSpin final : public QSpinBox
{
    Q_OBJECT
public:
    explicit NumberSpin(QWidget* parent = nullptr);

    // Whether the text shown is a number of the range (and, taking whole
    // steps, a whole number of steps from the lowest).
    bool holdsNumber() const;
    // The text shown, as it stands (no blank trimmed).
    QString shownText() const;
    // Takes only the lowest value and whole steps up from it (a time-out
    // in steps of 500 ms, say); by default any number of the range.
    void setWholeSteps(bool whole) { wholeSteps_ = whole; }
    bool wholeSteps() const { return wholeSteps_; }
    // Shows a stored text as it stands: its number when it is one of the
    // range, else the text itself, for OK to refuse until it is changed.
    // An empty text shows the lowest value.
    void showStored(const QString& stored);

    // Up and Down (keys, arrows, the wheel) from what the field shows: a
    // number of the range steps as a spin box does, to the bounds at most;
    // one past the range goes to its nearest bound, one off the steps to the
    // next whole step the way pressed; a text that is no number stays as it
    // is, for OK to refuse.
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    // The spin box would drop group separators to make a number of the
    // text: it stays as typed.
    void fixup(QString& input) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The number a text is when it is one of the range, by the rule the
    // checks and the options file read numbers with, spelt as the field
    // shows it.
    std::optional<int> numberOfRange(const QString& text) const;
    // The whole number the field shows, by the checks' rule, blanks around
    // it aside, if it shows one (of the range or not; one past the 64-bit
    // range reads as that range's bound).
    std::optional<long long> shownNumber() const;
    // The value a step of `steps` from `from` lands on.
    int steppedFrom(long long from, int steps) const;

    bool wholeSteps_ = false;
};
