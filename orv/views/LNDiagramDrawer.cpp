/*
 * Draws a monitor's colour history as runs of small cells into an image, and maps a click to the
 * run under it. paint and hitTest both start at stripStart, skipping the oldest cells that do not
 * fit, and both step with CellCursor, so a click finds the very cell that was drawn. The run hit
 * is cached until the click or the monitor changes, and paint draws it in full colour.
 */
#include "views/LNDiagramDrawer.h"

#include "common/LCUtils.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "views/TColor.h"

#include <QPainter>

namespace {

// Cells are 10 x 10 on an 11-pixel pitch from (2, 2); a row wraps where the
// next cell would no longer fit inside the frame.
struct CellCursor
{
    int x = 2;
    int top = 2;
    int row = 0;

    void next(int width)
    {
        // A next cell fits while its right edge stays inside the margin: at width 100, x=68 gives
        // 89 < 98, so x becomes 79; at x=79, 100 is not below 98 and the row wraps.
        if (x + 21 < width - 2) {
            x += 11;
        } else {
            x = 2;
            top += 11;
            ++row;
        }
    }
};

// The first cell drawn: the strip shows the latest checks that fit, so the
// newest is always in view, however long the history.
struct StripStart
{
    std::size_t run = 0;
    int cell = 0;  // within that run
};

StripStart stripStart(const LNMonStat& stat, int width, int height)
{
    // skip ends as the number of oldest cells that do not fit; e.g. runs of 5, 8, 3 with room for
    // 10 give 6: run 0 whole and one cell of run 1 are skipped, so the start is run 1, cell 1.
    long skip = -static_cast<long>(LNStrip::cells(width, height));
    for (const LNMonStat::TimeColor& tc : stat.history)
        skip += tc.count;
    StripStart start;
    // A skip of 0 or less means everything fits, and the start stays at run 0, cell 0.
    while (skip > 0 && start.run < stat.history.size()) {
        const int count = stat.history[start.run].count;
        if (skip < count) {
            start.cell = static_cast<int>(skip);
            break;
        }
        skip -= count;
        ++start.run;
    }
    return start;
}

// Any colour but green or red is drawn as black.
int runColor(int color, bool picked)
{
    switch (color) {
    case ColorGreen:
        return picked ? LNDiagramDrawer::kGreen : LNDiagramDrawer::kPaleGreen;
    case ColorRed:
        return picked ? LNDiagramDrawer::kRed : LNDiagramDrawer::kPaleRed;
    default:
        return picked ? LNDiagramDrawer::kBlack : LNDiagramDrawer::kPaleBlack;
    }
}

} // namespace

void LNDiagramDrawer::setSize(int width, int height)
{
    // An unchanged size leaves sizeChanged_ alone, so it causes no redraw.
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    sizeChanged_ = true;
}

void LNDiagramDrawer::setMonitor(const LNTreeInterface* facade, int monitorId)
{
    facade_ = facade;
    monitorId_ = monitorId;
    // A cached run index belongs to the old monitor's history.
    hitValid_ = false;
    hitIndex_ = -1;
}

void LNDiagramDrawer::setClick(int x, int y)
{
    mouseX_ = x;
    mouseY_ = y;
    hitValid_ = false;
}

LNMonitor* LNDiagramDrawer::monitor() const
{
    // An id of 0 means no monitor; the element's kind is checked before the cast.
    if (!facade_ || monitorId_ == 0)
        return nullptr;
    LNElement* element = facade_->elementById(monitorId_);
    if (!element || element->kind() != ElementMonitor)
        return nullptr;
    return static_cast<LNMonitor*>(element);
}

std::optional<LNMonStat> LNDiagramDrawer::statistics() const
{
    if (LNMonitor* m = monitor())
        return m->statistics();
    return std::nullopt;
}

int LNDiagramDrawer::hitTest()
{
    const std::optional<LNMonStat> stat = statistics();
    return stat ? hitTest(*stat) : -1;
}

int LNDiagramDrawer::hitTest(const LNMonStat& stat)
{
    // The cache may predate a cleared history: never hand out an index past it.
    if (hitValid_)
        return hitIndex_ < static_cast<int>(stat.history.size()) ? hitIndex_ : -1;
    hitValid_ = true;
    hitIndex_ = -1;
    // No click caches a miss until the next setClick.
    if (mouseX_ < 0 || mouseY_ < 0)
        return -1;
    CellCursor cell;
    const StripStart start = stripStart(stat, width_, height_);
    for (std::size_t run = start.run; run < stat.history.size(); ++run) {
        for (int k = run == start.run ? start.cell : 0; k < stat.history[run].count; ++k) {
            // Rows only go down: past the click nothing can hit any more.
            if (cell.top > mouseY_)
                return -1;
            // Hit boxes are 11 pixels each way, inclusive, so a click on the gap after a cell
            // counts for that cell.
            if (cell.x <= mouseX_ && mouseX_ <= cell.x + 10 && cell.top <= mouseY_ && mouseY_ <= cell.top + 10) {
                hitIndex_ = static_cast<int>(run);
                return hitIndex_;
            }
            cell.next(width_);
        }
    }
    return -1;
}

std::string LNDiagramDrawer::tooltipText()
{
    const std::optional<LNMonStat> stat = statistics();
    if (!stat)
        return {};
    const int hit = hitTest(*stat);
    if (hit < 0)
        return {};
    const std::size_t next = static_cast<std::size_t>(hit) + 1;
    const platform::SystemTime& end = next < stat->history.size() ? stat->history[next].start : stat->lastCheck;
    return dateTimeText(stat->history[static_cast<std::size_t>(hit)].start) + " - " + dateTimeText(end);
}

void LNDiagramDrawer::fillBackground(QImage& image) const
{
    QPainter p(&image);
    p.setPen(fromTColor(kFrame));
    p.setBrush(fromTColor(kBackground));
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
}

void LNDiagramDrawer::paint(bool force)
{
    if (width_ <= 0 || height_ <= 0)
        return;
    const bool resized = sizeChanged_ || image_.size() != QSize(width_, height_);
    sizeChanged_ = false;
    const std::optional<LNMonStat> stat = statistics();
    // Without a monitor, or below 15 by 14, the strip is only its frame and background.
    if (!stat || width_ < 15 || height_ < 14) {
        image_ = QImage(width_, height_, QImage::Format_RGB32);
        fillBackground(image_);
        return;
    }
    if (!force && !stat->changed && !resized)
        return;
    // Marks the history drawn, so unforced paints skip until it changes again.
    if (LNMonitor* m = monitor())
        m->setStatisticsChanged(false);

    // Drawn into a scratch image and only then assigned, so image_ is replaced by a finished
    // strip.
    QImage scratch(width_, height_, QImage::Format_RGB32);
    fillBackground(scratch);
    const int hit = hitTest(*stat);
    QPainter p(&scratch);
    CellCursor cell;
    const std::size_t runs = stat->history.size();
    const StripStart start = stripStart(*stat, width_, height_);
    for (std::size_t run = start.run; run < runs; ++run) {
        const LNMonStat::TimeColor& tc = stat->history[run];
        const QColor color = fromTColor(runColor(tc.color, static_cast<int>(run) == hit));
        const int startX = cell.x;
        const int startRow = cell.row;
        for (int k = run == start.run ? start.cell : 0; k < tc.count; ++k) {
            // A cell whose bottom would reach the 2-pixel bottom margin ends the drawing, and what
            // was drawn is kept.
            if (cell.top + 10 >= height_ - 2) {
                p.end();
                image_ = scratch;
                return;
            }
            // A one-pixel gap parts two runs; a wrapped run reaches up to its
            // own cells in the row above.
            const int w = (k == tc.count - 1 && run + 1 < runs) ? 10 : 11;
            // A cell is joined when the cell above it is of the same run: one row below the run's
            // start at or past its start column, or two rows or more below. It is then drawn one
            // pixel higher and 11 tall.
            const bool joined = cell.row > startRow + 1 || (cell.row == startRow + 1 && cell.x >= startX);
            p.fillRect(cell.x, joined ? cell.top - 1 : cell.top, w, joined ? 11 : 10, color);
            cell.next(width_);
        }
    }
    p.end();
    image_ = scratch;
}
