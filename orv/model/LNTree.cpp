/*
 * Deletes the elements kind by kind, each pass nulling the slots it freed, so the base clear()
 * that follows frees no element twice.
 */
#include "model/LNTree.h"

#include "model/LNElement.h"

LNTree::~LNTree()
{
    clear();
}

void LNTree::clear()
{
    for (int kind : {ElementMonitor, ElementNode, ElementDevice, ElementGroup}) {
        for (iterator it = begin(); it != end(); ++it) {
            LNElement*& element = *it;
            if (element && element->kind() == kind) {
                delete element;
                element = nullptr;
            }
        }
    }
    idCounter = 0;
    tree<LNElement*>::clear();
    idToViewIndex.clear();
}
