// The network map of the main window: which group it shows, what is
// selected, its settings, and the map's lines (the connector list it owns).
// It empties model and map for a new or opened project and repaints the
// paint box; it draws nothing itself. GUI thread only; owned by the main
// window; borrows the tree facade and the paint box.
#pragma once

#include "project/LNConnectorList.h"
#include "project/QplProjectMapView.h"

class LNConnector;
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
