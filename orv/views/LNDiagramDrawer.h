// The colour-history strip of the activity page: one small cell per check of
// the chosen monitor, runs of one colour side by side, row after row, the
// latest checks that fit (LNStrip::cells), oldest first. A click
// picks a run, which is drawn in full colour and whose time range the page
// shows. The strip looks the monitor up by id at every use, so a monitor
// removed meanwhile just leaves an empty strip. GUI thread only; the main
// window holds one and shows image().
#pragma once

#include "model/LNMonStat.h"

#include <QImage>

#include <optional>
#include <string>

class LNMonitor;
class LNTreeInterface;

class LNDiagramDrawer
{
public:
    // Pale tones for the runs, full ones for the picked run (0x00BBGGRR).
    static constexpr int kBackground = 16119285;
    static constexpr int kFrame = 8421504;
    static constexpr int kPaleGreen = 8967048;
    static constexpr int kPaleRed = 8290046;
    static constexpr int kPaleBlack = 10526880;
    static constexpr int kGreen = 32768;
    static constexpr int kRed = 255;
    static constexpr int kBlack = 0;

    LNDiagramDrawer() = default;

    // The strip's size; a changed size is drawn afresh at the next paint.
    void setSize(int width, int height);
    // The monitor shown (0: none). Forgets the picked run.
    void setMonitor(const LNTreeInterface* facade, int monitorId);
    int monitorId() const { return monitorId_; }
    // Where the user clicked (-1, -1: nowhere); the picked run is found anew.
    void setClick(int x, int y);

    // Index of the run under the click, or -1.
    int hitTest();
    // "<start> - <end>" of the picked run (end: the next run's start, or the
    // last check for the last run); empty when none is picked.
    std::string tooltipText();
    // Redraws when forced or when the monitor's history changed since the
    // last drawing (and then marks it drawn).
    void paint(bool force);

    const QImage& image() const { return image_; }

private:
    LNMonitor* monitor() const;
    std::optional<LNMonStat> statistics() const;
    void fillBackground(QImage& image) const;
    int hitTest(const LNMonStat& stat);

    const LNTreeInterface* facade_ = nullptr;
    int monitorId_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool sizeChanged_ = false;
    QImage image_;
    int mouseX_ = -1;
    int mouseY_ = -1;
    int hitIndex_ = -1;
    bool hitValid_ = false;
};
