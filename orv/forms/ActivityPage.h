// The main window's activity page: the selected monitor's check figures and
// its colour-history strip, on which the user picks one run. The window says
// which monitor to show; the page reports the strip's clicks and its Clear
// command. GUI thread only; a page of the window's log tabs, owned by them.
#pragma once

#include <QWidget>

#include <memory>

class DiagramStrip;
class LCLanguage;
class LNDiagramDrawer;
class LNMonitor;
class LNTreeInterface;
class QAction;
class QIcon;
class QLabel;
class QToolBar;

class ActivityPage final : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityPage(LCLanguage& language, QWidget* parent = nullptr);
    ~ActivityPage() override;

    // Nothing shown: every figure "-", an empty strip, no run picked.
    void reset();
    // Shows the monitor (of `tree`); another monitor than the one shown is
    // shown on an empty page, the one already shown keeps the run the user
    // picked.
    void follow(const LNTreeInterface* tree, LNMonitor* monitor);
    // The monitor the strip shows; 0 none.
    int monitorId() const;
    // Picks the run under the point of the strip.
    void pick(int x, int y);
    // The shown monitor's history was cleared: no run picked, the strip
    // drawn anew.
    void historyCleared();
    // Lets go of the tree before it goes.
    void release();
    void setClearIcon(const QIcon& icon);
    // The toolbar's Clear, for the window's menu to offer as well.
    QAction* clearAction() const { return tiALClearDiagram; }

signals:
    // A mouse button was released over the strip, at the point.
    void stripReleased(int x, int y);
    void clearRequested();

private:
    void showFigures(LNMonitor* monitor);
    void showStripRange();
    void redraw();
    void stripResized();

    LCLanguage& language_;
    std::unique_ptr<LNDiagramDrawer> diagram_;

    // Controls (member name = objectName).
    QLabel* lblALFirstTimeV = nullptr;
    QLabel* lblALLastTimeV = nullptr;
    QLabel* lblALTotalTimeV = nullptr;
    QLabel* lblALTimesGreenV = nullptr;
    QLabel* lblALTimesRedV = nullptr;
    QLabel* lblALTimesBlackV = nullptr;
    QLabel* lblALTotalTimesV = nullptr;
    QLabel* lblALFromTo = nullptr;
    QLabel* lblALActivityDiagram = nullptr;
    QWidget* pnlALDiagram = nullptr;
    DiagramStrip* imgALDiagram = nullptr;
    QToolBar* tlbALDiagramControl = nullptr;
    QAction* tiALClearDiagram = nullptr;
};
