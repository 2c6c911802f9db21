// A tree of the tool's window (vtvSelect, vtvCheck): its one column as
// wide as its rows, scrolled sideways to a deep row's text as well as down
// to it. GUI thread; a child of the window.
#pragma once

#include <QTreeView>

class PWTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit PWTreeView(QWidget* parent = nullptr);

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
};
