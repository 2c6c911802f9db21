// One of the tool's two trees as a Qt item model over the document: the
// root row is the document element, the rows below follow the document's
// row rules for the tab. The target tree's model shows the check marks,
// which live in PWCheckMarks. The rows of each row asked for are kept, with
// each row's place among them, so that index, parent and row lookups take
// constant time in groups of any size; every change of the document's rows
// goes through reset or reinitialise, which forget them. GUI thread; owned
// by the window.
#pragma once

#include "planwright/core/PWCheckMarks.h"
#include "planwright/core/PWDocument.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <unordered_map>
#include <vector>

class QTreeView;

class PWTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr const char* kMimeType = "application/x-planwright-rows";

    // `marks` null: no check boxes (the source tree).
    PWTreeModel(const PWDocument& doc, PWCheckMarks* marks, std::vector<QIcon> images, QObject* parent = nullptr);

    // Takes effect with the next reinitialise.
    void setRules(PWRowRules rules) { rules_ = rules; }
    PWRowRules rules() const { return rules_; }

    // What a view shows of the rows: those expanded and the current one.
    struct ViewState
    {
        std::vector<LCXmlElement> expanded;
        LCXmlElement current;
        // Before elements leave the document: drops what lies in them.
        void forgetBelow(const std::vector<LCXmlElement>& going);
    };
    ViewState viewState(const QTreeView* view) const;
    // Builds the rows again from the document; the view keeps the rows it
    // had expanded and its current row where they still exist.
    void reinitialise(QTreeView* view);
    // As reinitialise, giving the view the state taken before the document
    // changed (the rows were reset meanwhile).
    void reinitialise(QTreeView* view, const ViewState& state);
    // Only forgets the rows (a load): nothing refers into the old document.
    void reset();

    LCXmlElement element(const QModelIndex& index) const;
    QModelIndex indexOf(const LCXmlElement& e) const;
    // Elements of rows, in tree order.
    std::vector<LCXmlElement> elements(QModelIndexList indexes) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // Rows are moved by the tree's own drop handling, never through Qt's
    // generic insert and remove.
    bool canDropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) const override { return false; }

    // The elements a drag of this model carries; empty for anything else.
    std::vector<LCXmlElement> draggedElements(const QMimeData* mime) const;

signals:
    // A check mark was changed by the user.
    void checksChanged();

private:
    const std::vector<LCXmlElement>& rows(const LCXmlElement& e) const;
    int rowOf(const LCXmlElement& e) const;
    void forgetRows();
    // After a mark changed at `e`: its row, the rows above it, and below it
    // the rows of every row whose rows were asked for (no view shows others).
    void announceMarks(const LCXmlElement& e);

    const PWDocument& doc_;
    PWCheckMarks* marks_;
    std::vector<QIcon> images_;
    PWRowRules rules_;
    bool loaded_ = false;
    mutable std::unordered_map<const void*, std::vector<LCXmlElement>> rows_;  // by the parent's handle
    mutable std::unordered_map<const void*, int> rowOf_;                       // by the row's handle
};
