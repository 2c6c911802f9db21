// The white header panel of the property dialogs: a bold line saying what
// is edited and a wrapped line of guidance, filled from the language by the
// dialog. Made once in a dialog's constructor; the dialog owns the widgets.
#pragma once

class QLabel;
class QWidget;

struct DialogHeader
{
    explicit DialogHeader(QWidget* dialog);

    QWidget* panel;
    QLabel* what;  // lblWhat
    QLabel* info;  // lblInfo
};
