// A file or folder name edit with a browse button at its end. The button
// asks the window's prompts for a path (starting from the present text) and
// puts a chosen one into the edit. It is a QLineEdit, so translation and
// dialog defaults reach it by its own name. GUI thread.
#pragma once

#include <QLineEdit>

class QAction;
class UserPrompts;

class PathEdit final : public QLineEdit
{
    Q_OBJECT
public:
    // SaveFile: a file the program writes on to (a log), new or existing;
    // choosing an existing one asks nothing.
    enum class Mode { OpenFile, SaveFile, Folder };

    explicit PathEdit(Mode mode, QWidget* parent = nullptr);

    // Null: the standard prompts.
    void setPrompts(UserPrompts* prompts) { prompts_ = prompts; }
    // Qt's form, e.g. "Text files (*.txt *.log)"; files only.
    void setFilter(const QString& filter) { filter_ = filter; }
    void setBrowseTitle(const QString& title) { title_ = title; }

    QAction* browseAction() const { return browse_; }
    // What the button does: ask, and take a chosen path.
    void browse();

signals:
    // The button was pressed, whether or not a path was chosen.
    void browsed();

private:
    const Mode mode_;
    UserPrompts* prompts_ = nullptr;
    QString filter_;
    QString title_;
    QAction* browse_ = nullptr;
};
