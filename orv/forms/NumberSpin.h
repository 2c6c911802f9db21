// A spin field for a number a check reads: its range is the check's. What
// the user types or pastes stays as typed, in range or not, instead of being
// dropped or turned back into the last good value when the focus leaves, so
// that OK can refuse it with the check's reason and show the field. GUI
// thread; owned by its page.
#pragma once

#include <QSpinBox>

class NumberSpin final : public QSpinBox
{
    Q_OBJECT
public:
    explicit NumberSpin(QWidget* parent = nullptr);

    // Whether the text shown is a number of the range.
    bool holdsNumber() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
