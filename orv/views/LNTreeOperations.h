// The command layer between the main window's menus and the model, keeping
// the tree, the list and the map in step; its one command makes the new
// tree. GUI thread only; owned by the main window; borrows the facade and
// both presenters.
#pragma once

class LNMapPresenter;
class LNTreeInterface;
class LNTreePresenter;

class LNTreeOperations
{
public:
    LNTreeOperations(LNTreeInterface* treeInterface, LNTreePresenter* treePresenter, LNMapPresenter* mapPresenter);
    LNTreeOperations(const LNTreeOperations&) = delete;
    LNTreeOperations& operator=(const LNTreeOperations&) = delete;

    // The four root groups (into an empty tree), then the tree view.
    void newTree();

private:
    LNTreeInterface* const treeInterface_;
    LNTreePresenter* const treePresenter_;
    LNMapPresenter* const mapPresenter_;
};
