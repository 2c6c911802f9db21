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

#include "project/LNConnectorList.h"
#include "project/QplProjectMapView.h"

#include <string>

class LNConnector;
class LNElement;
class LNTreeInterface;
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
    std::string pathText();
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
    void paint();

private:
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
};
