// The project document's dialogs and message boxes, as the main window
// shows them through its prompts. Run as a service nobody can answer a box,
// so there the warnings go to the maintain log, questions are answered No
// and file dialogs cancelled. GUI thread; owned by the main window.
#pragma once

#include "project/QplProjectUser.h"

class UserPrompts;

class ProjectUserDialogs final : public QplProjectUser
{
public:
    ProjectUserDialogs(bool unattended, UserPrompts& prompts);

    std::string chooseFileToOpen(const std::string& filter, const std::string& folder) override;
    std::string chooseFileToSave(const std::string& filter, const std::string& folder) override;
    void showWarning(const std::string& title, const std::string& text) override;
    bool askYesNo(const std::string& title, const std::string& text) override;

    // "XML files (*.xml)|*.XML" in Qt's form: the description with every
    // pattern of the filter, in both letter cases.
    static std::string qtFilter(const std::string& filter);

private:
    const bool unattended_;
    UserPrompts& prompts_;
};
