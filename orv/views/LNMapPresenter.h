// The network map of the main window: which group it shows, what is
// selected, its settings, and the map's lines (the connector list it owns).
// It empties model and map for a new or opened project, answers the
// window's and the tree operations' questions about the map's selection,
// takes lines off with the elements they end at, and repaints the paint box.
// GUI thread only; owned by the main window; borrows the tree facade and
// the paint box.
//
// Every line's two ends are elements present in the model: whatever takes a
// device or map node out of the model calls removeConnectorsOf first.
#pragma once

#include "project/LNConnector.h"
#include "project/LNConnectorList.h"
#include "project/QplProjectMapView.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LNConnector;
class LNElement;
class LNTreeInterface;
class QPainter;
class QWidget;

class LNMapPresenter final : public QplProjectMapView
{
public:
    LNMapPresenter(LNTreeInterface* treeInterface, QWidget* paintBox);
    // Deletes the connectors (the list does).
    ~LNMapPresenter() override;
    LNMapPresenter(const LNMapPresenter&) = delete;
    LNMapPresenter& operator=(const LNMapPresenter&) = delete;

    // Every connector deleted, the facade's tree replaced by one holding the
    // four root groups, the network root shown, nothing selected.
    void reset() override;
    LNConnectorList& connectors() override { return connectors_; }

    // 0 until the first reset.
    int shownGroupId() const { return shownGroupId_; }
    int selectedId() const { return selectedId_; }
    LNConnector* selectedConnector() const { return selectedConnector_; }

    // The group the map shows: the network root (id 1) before the first
    // reset and when the shown group has left the model.
    LNElement* shownGroup();
    // "\ <group>" per level below the network root; empty for the root.
    // `part`: how each group's name shows (LNTreeInterface::groupPath).
    std::string pathText(const std::function<std::string(const std::string&)>& part = {});
    // The map shows the element's parent group (the network root when it
    // has none) with the element selected alone; the network root itself
    // is shown with nothing selected. Nothing for an id not in the model.
    void showGroupOf(int elementId);

    // The selected element; null when none is selected or it has gone.
    LNElement* selectedElement() const;
    bool isGroupSelected() const;
    bool isDeviceSelected() const;
    bool isNodeSelected() const;
    bool hasSelectedConnector() const { return selectedConnector_ != nullptr; }
    // Selects a line of the list (null: none), dropping the one selected.
    void selectConnector(LNConnector* connector);

    // The selected line leaves the list; its ends count one line less.
    void removeSelectedConnector();
    // Every line ending at the element leaves the list, the other ends
    // counting one line less; a map node with exactly two lines has its two
    // neighbours joined by a new line. The caller then removes the element.
    void removeConnectorsOf(LNElement* element);

    bool middleButtonLines() const { return middleButtonLines_; }
    void setMiddleButtonLines(bool value) { middleButtonLines_ = value; }
    bool gridShown() const { return gridShown_; }
    void setGridShown(bool value);
    bool snapToGrid() const { return snapToGrid_; }
    void setSnapToGrid(bool value) { snapToGrid_ = value; }
    int gridStep() const { return gridStep_; }

    // Draws the map again; with `dropSelection` nothing stays selected.
    void redraw(bool dropSelection);
    // Asks the paint box to draw what it shows of the map again; with an
    // area, only that part of the map.
    void paint();
    void paint(const QRect& area);

    // --- Drawing ---
    // The map's pictures by image-list index: 4 group, 5 + type a device,
    // 19, 20, 21 the black, red and green state overlays. Not owned; without
    // a list the presenter draws with a list of its own.
    void setImages(const std::vector<QIcon>* images)
    {
        images_ = images;
        pictures_.clear();
    }
    // The drawing surface's size when there is no paint box (benches, tests).
    void setMapSize(int width, int height) { mapSize_ = QSize(width, height); }
    // The paint box's size, else the one set.
    QSize mapSize() const;
    // The part of the map its scroller shows (the scroller's client area).
    void setVisibleSize(int width, int height) { visibleSize_ = QSize(width, height); }
    QSize visibleSize() const { return visibleSize_; }
    // Paints the part of the map in `area` (map coordinates, which are the
    // paint box's): the white background with a dot every grid step while
    // the grid is shown, the pending line, the shown group's lines and
    // elements (the selected ones on top) and the rubber band. Only what
    // reaches into the area is drawn; every shown line's end points are
    // brought up to date all the same, since hit tests use them.
    void paintMap(QPainter& p, const QRect& area);
    // That part of the map as an image of its own (the whole map when the
    // area is empty).
    QImage composeMap(const QRect& area = QRect());

    // --- Hit tests ---
    // Id of the first group, device or node of the shown group whose hit box
    // holds the point; 0 when none does.
    int elementAt(int x, int y);
    // The name of the group or device at the point when its caption shows
    // it cut; empty otherwise.
    QString cutCaptionAt(int x, int y);
    // Whether the point lies within `tolerance` of the segment and inside
    // its span on both axes; a segment shorter than the tolerance on both
    // axes is never near.
    static bool nearSegment(double px, double py, double x1, double y1, double x2, double y2,
                            double tolerance = 10.0);

    // --- Mouse operations (points already snapped by the caller) ---
    // The button of the current press: left, right or middle.
    Qt::MouseButton mouseButton() const { return mouseButton_; }
    void setMouseButton(Qt::MouseButton button) { mouseButton_ = button; }
    void pickConnector(int x, int y);
    // The element now selected, or null.
    LNElement* press(int x, int y, bool lineTool);
    void beginLine(int x, int y);
    void trackLine(int x, int y);
    void drag(int x, int y);
    void rubberBand(int x, int y);
    void hoverConnectors(int x, int y, bool rightHeld);
    // Ends a line drawn from the picked element at (x, y). A line the map
    // cannot take is not drawn, and the text says why; empty otherwise.
    std::string endLine(int x, int y);
    static constexpr const char* kGroupLineRefused =
        "No line was drawn: lines join devices and map nodes, and a group cannot be an end of one.";
    void endMouse(bool rightPress);
    // Every element of the model but the one with `id` loses its selection.
    void deselectAllBut(int id);

    // The model element with this id, or null.
    LNElement* elementAtId(int id) const;

    // --- Grid and navigation ---
    // Snapping on or off; on also shows the grid and moves every group,
    // device and node of the model onto it.
    void alignToGrid(bool on);
    // A selected group becomes the shown one, with nothing selected in it.
    void enterSelectedGroup();
    // Up one level, except at the network root; nothing stays selected.
    void leaveGroup();
    // Where the shown group's elements are drawn, captions included; empty
    // for a group without any.
    QRect shownContentBounds();

private:
    // No element and no line stays selected.
    void dropSelection();
    LNElement* pickedElement() const;
    LNElement* splitConnector(LNConnector* connector, int x, int y);
    void countConnection(LNElement* element, int delta);
    template <class F>
    void forEachElement(F&& f) const;

    // The children of the shown group in tree order (empty when none is shown).
    std::vector<LNElement*> shownChildren() const;
    bool isShownChild(const LNElement* element) const;
    const std::vector<QIcon>& images();
    void drawGrid(QPainter& p, const QRect& area);
    void drawElement(QPainter& p, LNElement* element);
    void drawCaption(QPainter& p, const LNElement* element, const QString& caption);
    static QString captionOf(const LNElement* element);
    // A caption as drawn: its size measured in the caption area, and its
    // lines laid out once (word-wrapped, centred, at most a few lines).
    struct Caption
    {
        QSize size;
        QStaticText text;
    };
    const Caption& caption(const QString& text);
    QSize captionSize(const QString& text) { return caption(text).size; }
    // The left edge of a caption `width` wide under an element at `x`.
    static int captionLeft(int x, int width);
    // The picture of image `index`, plain or selected (blended with the
    // highlight colour); null when there is none.
    const QPixmap& picture(int index, bool selected);
    // Everything the element's drawing may touch.
    QRect elementBounds(const LNElement* element);
    // Everything a line's drawing may touch, at its last end points.
    static QRect connectorBounds(const LNConnector* connector);

    LNTreeInterface* const treeInterface_;
    QWidget* const paintBox_;
    bool gridShown_ = false;
    bool snapToGrid_ = false;
    const int gridStep_ = 10;
    bool middleButtonLines_ = false;
    int shownGroupId_ = 0;
    int selectedId_ = 0;
    bool connectorsPresent_ = false;
    LNConnectorList connectors_;
    LNConnector* selectedConnector_ = nullptr;
    LNConnector* splitHalves_[2] = {nullptr, nullptr};
    LNConnector* splitOriginal_ = nullptr;

    const std::vector<QIcon>* images_ = nullptr;
    std::vector<QIcon> ownImages_;
    QSize mapSize_;
    QSize visibleSize_;
    // Captions by text: laying one out is most of what drawing it costs.
    QHash<QString, Caption> captions_;
    // Pictures by image index, plain and selected, for the highlight colour
    // they were made with.
    std::vector<QPixmap> pictures_;
    QRgb picturesHighlight_ = 0;
    // Grid dots for tiling: one every step, from the tile's origin. Made at
    // the first paint (a pixmap needs the application).
    std::unique_ptr<QPixmap> gridTile_;
    // The pending line (-1, -1: none) and the rubber band (anchor, moving corner).
    int lineStart_[2] = {-1, -1};
    int lineEnd_[2] = {-1, -1};
    bool lineShown_ = false;
    int rubberBandRect_[4] = {0, 0, 0, 0};
    bool rubberBandActive_ = false;
    Qt::MouseButton mouseButton_ = Qt::LeftButton;
    bool moved_ = false;
    unsigned multiSelectCount_ = 0;
    bool connectorPressed_ = false;
    bool pressedEmpty_ = true;
    int lastX_ = 0;
    int lastY_ = 0;
    // Owns the line a tentative split took off the list until the release
    // settles it, so it never leaks whatever the gesture does.
    std::unique_ptr<LNConnector> heldOriginal_;
};
