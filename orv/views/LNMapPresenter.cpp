#include "views/LNMapPresenter.h"

#include "model/LNTreeInterface.h"

#include <QWidget>

LNMapPresenter::LNMapPresenter(LNTreeInterface* treeInterface, QWidget* paintBox)
    : treeInterface_(treeInterface), paintBox_(paintBox)
{
}

LNMapPresenter::~LNMapPresenter() = default;

void LNMapPresenter::reset()
{
    connectors_.deleteAll();
    connectorsPresent_ = false;
    treeInterface_->resetTree();
    treeInterface_->createRoots();
    shownGroupId_ = 1;
    selectedId_ = 0;
    selectedConnector_ = nullptr;
    splitHalves_[0] = splitHalves_[1] = nullptr;
    splitOriginal_ = nullptr;
    paint();
}

void LNMapPresenter::setGridShown(bool value)
{
    gridShown_ = value;
    paint();
}

void LNMapPresenter::redraw(bool dropSelection)
{
    if (dropSelection)
        selectedId_ = 0;
    paint();
}

void LNMapPresenter::paint()
{
    if (paintBox_)
        paintBox_->update();
}
