/*
 * Geometry helpers that keep a window reachable: they pick the screen showing most of a frame,
 * move and shrink a frame into a work area, and test whether a frame fills one.
 */
#include "forms/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QScreen* screenHolding(const QRect& frame)
{
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(frame);
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best != nullptr ? best : QGuiApplication::primaryScreen();
}

QRect fitOnScreen(const QRect& frame, const QRect& area)
{
    if (area.isEmpty())
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(area.size()));
    // QRect's right() is one less than left plus width, hence the +1. Example: a frame 400 wide at
    // x 1800 in a 1920 wide area moves to x 1520.
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
    return fitted;
}

bool fillsArea(const QRect& frame, const QRect& area)
{
    const QRect common = frame.intersected(area);
    return !area.isEmpty() && 10LL * common.width() >= 9LL * area.width() && 10LL * common.height() >= 9LL * area.height();
}
