/*
 * Builds a frameless, always-on-top splash from a generated picture, lays the footer lines and a
 * dots label over it at fixed offsets from the picture's size, and centres it on the primary
 * screen. Two timers start at construction. timer_ stops itself at its first tick, so
 * timerEnabled() reads true for kMinimumMs. dotsAnimation_ cycles the dots every 300 ms until the
 * window closes.
 */
#include "forms/TFrmWelcome.h"

#include "views/OrvIcons.h"
#include "views/OrvStrings.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

TFrmWelcome::TFrmWelcome(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FrmWelcome");
    createControls();
    // The timer runs from creation, so the splash's minimum time counts from
    // here, not from the first showing.
    timer_ = new QTimer(this);
    timer_->setObjectName("timer");
    timer_->setInterval(kMinimumMs);
    connect(timer_, &QTimer::timeout, this, &TFrmWelcome::timerTimer);
    timer_->start();
}

void TFrmWelcome::createControls()
{
    const QPixmap picture = OrvIcons::splashPicture(OrvStrings::kProductName, OrvStrings::kProgramVersion);
    imgWelcome = new QLabel(this);
    imgWelcome->setObjectName("imgWelcome");
    imgWelcome->setPixmap(picture);
    imgWelcome->setGeometry(0, 0, picture.width(), picture.height());
    setFixedSize(picture.size());

    const auto footer = [this, &picture](const char* name, int y) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setStyleSheet("color: #b0b8c0; background: transparent;");
        // Each footer is inset 32 pixels on both sides, so its width is the picture width minus
        // 64. The rows sit 44 and 26 pixels above the bottom and are 16 pixels high, leaving 2
        // pixels between them.
        label->setGeometry(32, y, picture.width() - 64, 16);
        return label;
    };
    lblFooter1 = footer("lblFooter1", picture.height() - 44);
    lblFooter2 = footer("lblFooter2", picture.height() - 26);

    imgDots = new QLabel(this);
    imgDots->setObjectName("imgDots");
    imgDots->setStyleSheet("color: white; background: transparent; font-weight: bold;");
    imgDots->setGeometry(picture.width() - 70, picture.height() - 30, 50, 18);
    dotsAnimation_ = new QTimer(this);
    dotsAnimation_->setInterval(300);
    connect(dotsAnimation_, &QTimer::timeout, this, &TFrmWelcome::dotsTimer);
    dotsAnimation_->start();

    // With no primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TFrmWelcome::timerEnabled() const
{
    return timer_->isActive();
}

void TFrmWelcome::showEvent(QShowEvent* event)
{
    lblFooter1->setText(OrvStrings::kFooterLine1);
    lblFooter2->setText(OrvStrings::kFooterLine2);
    QWidget::showEvent(event);
}

void TFrmWelcome::closeEvent(QCloseEvent* event)
{
    dotsAnimation_->stop();
    QWidget::closeEvent(event);
}

void TFrmWelcome::timerTimer()
{
    // Stopping the timer here is what turns timerEnabled() false; there is no other end signal.
    timer_->stop();
}

void TFrmWelcome::dotsTimer()
{
    // Steps 0, 1, 2, 3 show "", ".", ".." and "...", then wrap back to empty.
    dotsStep_ = (dotsStep_ + 1) % 4;
    imgDots->setText(QString(dotsStep_, QChar('.')));
}
