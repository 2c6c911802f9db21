// The splash window shown while the program starts: its picture, the two
// footer lines and a small running animation. Its timer's enabled state is
// the start-up's only signal: it turns false at the first tick, 4000 ms
// after creation. Made and destroyed by the program entry (never in service
// mode); GUI thread.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

class TFrmWelcome final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumMs = 4000;

    explicit TFrmWelcome(QWidget* parent = nullptr);

    // True until the timer has ticked once.
    bool timerEnabled() const;
    QTimer* timer() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void timerTimer();
    void dotsTimer();

    QLabel* imgWelcome = nullptr;
    QLabel* lblFooter1 = nullptr;
    QLabel* lblFooter2 = nullptr;
    QLabel* imgDots = nullptr;
    QTimer* timer_ = nullptr;
    QTimer* dotsAnimation_ = nullptr;
    int dotsStep_ = 0;
};
