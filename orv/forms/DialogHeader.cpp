/*
 * Builds the header: a panel painted white holding a bold lblWhat label above a word-wrapped
 * lblInfo label, all owned through the dialog.
 */
#include "forms/DialogHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

DialogHeader::DialogHeader(QWidget* dialog)
{
    panel = new QWidget(dialog);
    panel->setObjectName("pnlHeader");
    // Without auto-fill the white Window colour would not be painted.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    auto* layout = new QVBoxLayout(panel);
    what = new QLabel(panel);
    what->setObjectName("lblWhat");
    QFont bold = what->font();
    bold.setBold(true);
    what->setFont(bold);
    info = new QLabel(panel);
    info->setObjectName("lblInfo");
    info->setWordWrap(true);
    layout->addWidget(what);
    layout->addWidget(info);
}
