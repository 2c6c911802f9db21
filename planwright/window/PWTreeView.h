// A tree of the tool's window (vtvSelect, vtvCheck): its one column as
// wide as its rows (a row's text no wider than the view), scrolled sideways
// to a deep row's text as well as down to it. GUI thread; a child of the window.
#pragma once

#include <QTreeView>

class PWTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit PWTreeView(QWidget* parent = nullptr);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Fitted to the model's rows from now on.
    void setModel(QAbstractItemModel* model) override;
};
