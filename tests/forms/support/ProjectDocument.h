// A project document for dialog tests, headless: a tree facade over the
// fixture's options and language, a map view that resets the tree as the
// map presenter does, a tree view that ignores rebuilds, and a user who
// names the file to save. For checking that what a dialog wrote survives a
// save and a reopen. GUI thread.
#pragma once

#include "model/LNTreeInterface.h"
#include "project/LNConnectorList.h"
#include "project/QplProject.h"
#include "project/QplProjectMapView.h"
#include "project/QplProjectTreeView.h"
#include "project/QplProjectUser.h"

#include <string>

class LCLanguage;
class LCOptions;

class ProjectDocument final : public QplProjectMapView, public QplProjectTreeView, public QplProjectUser
{
public:
    ProjectDocument(LCOptions& options, LCLanguage& language);
    ~ProjectDocument() override;

    // Saves under the path; true when written.
    bool saveAs(const std::string& path);
    // Opens the file; true when loaded.
    bool open(const std::string& path);
    LNElement* element(int id) const;

    void reset() override;
    LNConnectorList& connectors() override { return connectors_; }
    void rebuild() override {}
    std::string chooseFileToOpen(const std::string&, const std::string&) override { return path_; }
    std::string chooseFileToSave(const std::string&, const std::string&) override { return path_; }
    void showWarning(const std::string&, const std::string& text) override { warnings += text + "\n"; }
    bool askYesNo(const std::string&, const std::string&) override { return false; }

    LNTreeInterface facade;
    std::string warnings;

private:
    LNConnectorList connectors_;
    std::string path_;

public:
    QplProject project;
};
