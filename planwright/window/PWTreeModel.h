// One of the tool's two trees as a Qt item model over the document: the
// root row is the document element, the rows below follow the document's
// row rules for the tab. The target tree's model shows the check marks,
// which live in PWCheckMarks. GUI thread; owned by the window.
#pragma once

#include "planwright/core/PWCheckMarks.h"
#include "planwright/core/PWDocument.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <vector>

class QTreeView;

class PWTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr const char* kMimeType = "application/x-planwright-rows";

    // `marks` null: no check boxes (the source tree).
    PWTreeModel(const PWDocument& doc, PWCheckMarks* marks, std::vector<QIcon> images, QObject* parent = nullptr);

    void setRules(PWRowRules rules) { rules_ = rules; }
    PWRowRules rules() const { return rules_; }
    // Builds the rows again from the document; the view keeps the rows it
    // had expanded and its current row where they still exist.
    void reinitialise(QTreeView* view);
    // Only forgets the rows (a load): nothing refers into the old document.
    void reset();

    LCXmlElement element(const QModelIndex& index) const;
    QModelIndex indexOf(const LCXmlElement& e) const;
    // Elements of rows, in tree order.
    std::vector<LCXmlElement> elements(QModelIndexList indexes) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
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
    std::vector<LCXmlElement> rows(const LCXmlElement& e) const;
    int rowOf(const LCXmlElement& e) const;
    void announceAll(const QModelIndex& parent);

    const PWDocument& doc_;
    PWCheckMarks* marks_;
    std::vector<QIcon> images_;
    PWRowRules rules_;
    bool loaded_ = false;
};
