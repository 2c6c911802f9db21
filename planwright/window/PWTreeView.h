// A tree of the tool's window (vtvSelect, vtvCheck): its one column as
// wide as its rows (a row's text no wider than the view), scrolled sideways
// to a deep row's text as well as down to it when the keyboard or the
// program brings the row up; a click on a row scrolls at most up or down,
// never sideways (the row clicked stays under the pointer). GUI thread; a
// child of the window.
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

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Qt scrolls to a clicked row on a timer, once no double click can come.
    void timerEvent(QTimerEvent* event) override;

private:
    // Set while the view takes a click (or its delayed scroll to the row).
    bool byClick_ = false;
};
