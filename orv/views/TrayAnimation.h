// Cycles the tray icon through its frames while the program runs. The timer
// only steps; step() is public so a caller (or a test) can advance it by hand.
// GUI thread.
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

#include <vector>

class QSystemTrayIcon;

class TrayAnimation final : public QObject
{
    Q_OBJECT
public:
    // The pace of the frames: fast enough to read as motion, slow enough to
    // cost nothing.
    static constexpr int kFrameMs = 250;

    explicit TrayAnimation(QSystemTrayIcon* icon, QObject* parent = nullptr);

    // New frames restart at the first one, which the icon shows at once.
    void setFrames(std::vector<QIcon> frames);
    // Shows the next frame, after the last the first again. Nothing without
    // frames.
    void step();
    // Starts and stops the timer; a stopped animation keeps its frame.
    void setRunning(bool on);
    bool running() const { return timer_->isActive(); }
    int frame() const { return frame_; }

private:
    QSystemTrayIcon* icon_;
    QTimer* timer_;
    std::vector<QIcon> frames_;
    int frame_ = 0;
};
