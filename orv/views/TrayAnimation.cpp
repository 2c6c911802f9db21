/*
 * A timer drives step(), which shows the next icon from the list that setFrames installed.
 * setRunning only starts or stops that timer, so the frame index survives a stop.
 */
#include "views/TrayAnimation.h"

#include <QSystemTrayIcon>

TrayAnimation::TrayAnimation(QSystemTrayIcon* icon, QObject* parent) : QObject(parent), icon_(icon), timer_(new QTimer(this))
{
    timer_->setInterval(kFrameMs);
    connect(timer_, &QTimer::timeout, this, &TrayAnimation::step);
}

void TrayAnimation::setFrames(std::vector<QIcon> frames)
{
    frames_ = std::move(frames);
    frame_ = 0;
    if (!frames_.empty())
        icon_->setIcon(frames_.front());
}

void TrayAnimation::step()
{
    if (frames_.empty())
        return;
    // With three frames the index runs 1, 2, 0, 1 and so on.
    frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
    icon_->setIcon(frames_[frame_]);
}

void TrayAnimation::setRunning(bool on)
{
    if (on)
        timer_->start();
    else
        timer_->stop();
}
