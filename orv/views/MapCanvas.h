// The network map's surface in the main window: has the map presenter paint
// the part of the map that needs it and turns mouse events into the
// presenter's gestures, with snapping, the press flags and the pointer's
// position text. What the window does in reply (selection display, device
// properties, path label, status label) goes through the hooks. GUI thread only; the presenter is
// borrowed and must outlive the canvas's use.
#pragma once

#include <QWidget>

#include <functional>

class LNElement;
class LNMapPresenter;

class MapCanvas final : public QWidget
{
public:
    explicit MapCanvas(QWidget* parent = nullptr);

    void setPresenter(LNMapPresenter* presenter) { presenter_ = presenter; }

    // The longest side a map may have. Only the part of the map that its
    // scroller shows is ever painted, so the size costs no memory; this
    // bounds the coordinates, which stay well inside what painting takes.
    static constexpr int kMaxSide = 100000;
    // The map's size in pixels, each side kept within 1 .. kMaxSide.
    void setMapSize(int width, int height);

    // Hooks for the window; each may be empty.
    std::function<void(LNElement*)> onPressed;          // element under a press, or null
    std::function<void(LNElement*)> onDeviceProperties; // double click on a device
    std::function<void()> onGroupEntered;               // double click on a group
    std::function<void()> onReleased;                   // command states follow
    std::function<void(const QString&)> onStatus;       // "X = ..; Y = ..;"
    std::function<void(const QString&)> onRefused;      // why a gesture did nothing
    std::function<void(QPoint)> onPopup;                 // right-button press, canvas point

    // The line tool (map_middle turns it on for good).
    bool connectorMode = false;
    // Last press, after snapping: where the device and group buttons add.
    int mapClickX = 0;
    int mapClickY = 0;
    bool mapDragging = false;
    bool mapDoubleClicked = false;
    bool mapRightPressed = false;
    bool mapRightHeld = false;

    // The window's handlers: the left, right or middle button.
    void pbxMapMouseDown(Qt::MouseButton button, bool shift, int x, int y);
    void pbxMapMouseMove(bool shift, int x, int y);
    void pbxMapMouseUp(Qt::MouseButton button, bool shift, int x, int y);
    void pbxMapDblClick();
    // To the grid step, halves to the even multiple, while snapping is on.
    int snap(int value) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static Qt::MouseButton buttonOf(Qt::MouseButton button);

    LNMapPresenter* presenter_ = nullptr;
};
