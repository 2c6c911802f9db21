// What the project document asks of the main window's tree and list view
// (the tree presenter implements it). GUI thread only.
#pragma once

class QplProjectTreeView
{
public:
    virtual ~QplProjectTreeView() = default;

    // Refills the tree view from the model, empties the monitor list and
    // renumbers the model's view index.
    virtual void rebuild() = 0;
};
