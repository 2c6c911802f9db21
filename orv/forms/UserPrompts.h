// The questions and notices the windows put to the user: message boxes and
// file and folder choosers. Windows ask through this interface, never
// through QMessageBox or QFileDialog directly, so a test can script the
// answers and read what was shown. GUI thread only.
#pragma once

#include <string>

class QWidget;

class UserPrompts
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Answer { Yes, No, Cancel };

    // The filter of a chooser for programs: Linux programs have no name
    // ending of their own, so it shows the files one may execute.
    static constexpr const char* kExecutablesFilter = "Applications (*)";

    virtual ~UserPrompts() = default;

    // A box with one OK button; returns when it is closed.
    virtual void showMessage(QWidget* owner, Icon icon, const std::string& title, const std::string& text) = 0;
    // Yes and No with the question icon; true for Yes.
    virtual bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) = 0;
    // Yes, No and Cancel with the question icon; closing the box is Cancel.
    virtual Answer askYesNoCancel(QWidget* owner, const std::string& title, const std::string& text) = 0;
    // The chosen path, or empty when the user cancelled. `filter` in Qt's
    // form ("Text files (*.txt)"); empty for all files.
    virtual std::string chooseOpenFile(QWidget* owner, const std::string& title, const std::string& start,
                                       const std::string& filter) = 0;
    virtual std::string chooseSaveFile(QWidget* owner, const std::string& title, const std::string& start,
                                       const std::string& filter) = 0;
    // A file the program writes on to, new or existing: unlike a save, the
    // chooser does not ask whether to replace an existing one.
    virtual std::string chooseFileToWrite(QWidget* owner, const std::string& title, const std::string& start,
                                          const std::string& filter)
    {
        return chooseSaveFile(owner, title, start, filter);
    }
    virtual std::string chooseFolder(QWidget* owner, const std::string& title, const std::string& start) = 0;

    // The prompts every window uses unless it was given others: Qt's own
    // boxes and choosers. Never null.
    static UserPrompts& standard();
};

// Opens the web address in the desktop's browser; where none opens, says so
// in a box with the address, so a click never seems to do nothing.
// `noBrowser` is the box's text, "%s" standing for the address (an English
// text when empty).
void openWebPage(UserPrompts& prompts, QWidget* owner, const std::string& url, const std::string& noBrowser);

// Qt's modal message boxes and file dialogs.
class QtUserPrompts final : public UserPrompts
{
public:
    void showMessage(QWidget* owner, Icon icon, const std::string& title, const std::string& text) override;
    bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) override;
    Answer askYesNoCancel(QWidget* owner, const std::string& title, const std::string& text) override;
    std::string chooseOpenFile(QWidget* owner, const std::string& title, const std::string& start,
                               const std::string& filter) override;
    std::string chooseSaveFile(QWidget* owner, const std::string& title, const std::string& start,
                               const std::string& filter) override;
    std::string chooseFileToWrite(QWidget* owner, const std::string& title, const std::string& start,
                                  const std::string& filter) override;
    std::string chooseFolder(QWidget* owner, const std::string& title, const std::string& start) override;
};
