// The source tree (vtvSelect): a tree view that, in the structure tab,
// keeps a selection of siblings and moves rows by drag and drop under the
// structure editor's rules. GUI thread; a child of the window.
#pragma once

#include "planwright/core/PWStructure.h"

#include "planwright/window/PWTreeView.h"

class PWTreeModel;

class PWSourceTree : public PWTreeView
{
    Q_OBJECT

public:
    PWSourceTree(PWTreeModel* model, PWStructure* structure, QWidget* parent = nullptr);

    // The structure tab's mode: several sibling rows and drag and drop.
    void setEditing(bool on);
    // The selected rows' elements in tree order.
    std::vector<LCXmlElement> selectedElements() const;
    // Where a drop at the point would go (in viewport coordinates); false
    // without a row there.
    bool dropPlace(const QPoint& pos, LCXmlElement& target, PWDropPlace& place) const;

signals:
    // Rows were moved in the document.
    void structureChanged();
    // A drop the rules allow was refused for the nesting limit; the text
    // says so in the limit's words.
    void dropRefused(const QString& why);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void keepSiblings();
    // Whether the drop fits the rules; `tooDeep` then says whether it
    // would pass the nesting limit, and why.
    bool acceptable(QDropEvent* event, LCXmlElement& target, PWDropPlace& place, std::vector<LCXmlElement>& dragged,
                    std::string& tooDeep) const;

    PWTreeModel* model_;
    PWStructure* structure_;
    bool editing_ = false;
};
