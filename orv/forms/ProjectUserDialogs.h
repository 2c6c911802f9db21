// The project document's dialogs and message boxes, as the main window
// shows them through its prompts. Run as a service nobody can answer a box,
// so there the warnings go to the maintain log, the journal and standard
// error (a project that cannot be loaded leaves the service without
// monitors), questions are answered No and file dialogs cancelled. GUI
// thread; owned by the main window.
#pragma once

#include "project/QplProjectUser.h"

#include <functional>
#include <string>

class UserPrompts;

class ProjectUserDialogs final : public QplProjectUser
{
public:
    using Journal = std::function<void(const std::string&)>;
    // `journal` takes the unattended warnings; none is fine.
    ProjectUserDialogs(bool unattended, UserPrompts& prompts, Journal journal = {});

    std::string chooseFileToOpen(const std::string& filter, const std::string& folder) override;
    std::string chooseFileToSave(const std::string& filter, const std::string& folder) override;
    void showWarning(const std::string& title, const std::string& text) override;
    bool askYesNo(const std::string& title, const std::string& text) override;

    // "XML files (*.xml)|*.XML" in Qt's form: the description with every
    // pattern of the filter, in both letter cases.
    static std::string qtFilter(const std::string& filter);

    // An unattended notice: into the journal through `journal` when given,
    // and on standard error unless that is the journal already (under
    // systemd each line would be there twice).
    static void tellUnattended(const std::string& text, const Journal& journal);

private:
    const bool unattended_;
    UserPrompts& prompts_;
    const Journal journal_;
};
