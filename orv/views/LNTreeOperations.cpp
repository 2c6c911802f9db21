#include "views/LNTreeOperations.h"

#include "model/LNTreeInterface.h"
#include "views/LNTreePresenter.h"

LNTreeOperations::LNTreeOperations(LNTreeInterface* treeInterface, LNTreePresenter* treePresenter,
                                   LNMapPresenter* mapPresenter)
    : treeInterface_(treeInterface), treePresenter_(treePresenter), mapPresenter_(mapPresenter)
{
}

void LNTreeOperations::newTree()
{
    treeInterface_->createRoots();
    if (treePresenter_)
        treePresenter_->rebuild();
}
