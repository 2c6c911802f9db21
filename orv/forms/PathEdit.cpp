/*
 * Gives a line edit a trailing browse icon that opens a file or folder chooser through the
 * prompts, starting from the present text.
 */
#include "forms/PathEdit.h"

#include "forms/UserPrompts.h"

#include <QAction>
#include <QStyle>

PathEdit::PathEdit(Mode mode, QWidget* parent) : QLineEdit(parent), mode_(mode)
{
    const QStyle::StandardPixmap picture = mode == Mode::Folder ? QStyle::SP_DirOpenIcon : QStyle::SP_FileIcon;
    // The icon follows the mode: a folder icon for Folder, a file icon for both file modes.
    browse_ = addAction(style()->standardIcon(picture), QLineEdit::TrailingPosition);
    browse_->setToolTip(QStringLiteral("Browse"));
    connect(browse_, &QAction::triggered, this, &PathEdit::browse);
}

void PathEdit::browse()
{
    // Without prompts set, the standard prompts are used.
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    const std::string start = text().toStdString();
    std::string chosen;
    switch (mode_) {
    case Mode::OpenFile:
        chosen = prompts.chooseOpenFile(window(), title_.toStdString(), start, filter_.toStdString());
        break;
    case Mode::SaveFile:
        chosen = prompts.chooseFileToWrite(window(), title_.toStdString(), start, filter_.toStdString());
        break;
    case Mode::Folder:
        chosen = prompts.chooseFolder(window(), title_.toStdString(), start);
        break;
    }
    // An empty choice (a cancelled chooser) leaves the text as it was.
    if (!chosen.empty())
        setText(QString::fromStdString(chosen));
    // This signal is emitted even when nothing was chosen.
    emit browsed();
}
