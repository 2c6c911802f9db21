// What the project document asks of the user: file dialogs and message
// boxes. The main window implements it with its dialogs; tests script it.
// Called on the GUI thread only.
#pragma once

#include <string>

class QplProjectUser
{
public:
    virtual ~QplProjectUser() = default;

    // A file dialog with the filter ("XML files (*.xml)|*.XML": description,
    // bar, pattern) starting in the folder. The chosen path, or the empty
    // text when the user cancelled.
    virtual std::string chooseFileToOpen(const std::string& filter, const std::string& folder) = 0;
    virtual std::string chooseFileToSave(const std::string& filter, const std::string& folder) = 0;
    // A message box without owner window: warning icon, one OK button.
    virtual void showWarning(const std::string& title, const std::string& text) = 0;
    // A message box without owner window: question icon, Yes and No. True for Yes.
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
};
