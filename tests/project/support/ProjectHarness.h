// Everything a project document needs, headless: options and language over
// a temporary folder, a tree facade with a recording engine, a map view that
// resets the tree as the map presenter does, a tree view that counts its
// rebuilds, and a scripted user. One per test.
#pragma once

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "project/LNConnectorList.h"
#include "FakeEngine.h"
#include "model/LNTreeInterface.h"
#include "project/QplProject.h"
#include "project/QplProjectMapView.h"
#include "project/QplProjectTreeView.h"
#include "project/QplProjectUser.h"
#include "TempDir.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class LNDevice;
class LNElement;
class LNGroup;
class LNMonitor;

// Completes every request at once and remembers it ("add 7", "remove 7").
class ScriptedUser : public QplProjectUser
{
public:
    std::string chooseFileToOpen(const std::string& filter, const std::string& folder) override;
    std::string chooseFileToSave(const std::string& filter, const std::string& folder) override;
    void showWarning(const std::string& title, const std::string& text) override;
    bool askYesNo(const std::string& title, const std::string& text) override;

    // Answers in order; an empty file name is a cancelled dialog. A dialog
    // or question with no answer left fails the test.
    std::deque<std::string> files;
    std::deque<bool> answers;
    std::vector<std::string> warnings;
    std::vector<std::string> questions;
    std::vector<std::string> filters;
};

class ProjectHarness : public QplProjectMapView, public QplProjectTreeView
{
public:
    ProjectHarness();
    ~ProjectHarness() override;

    void reset() override;
    LNConnectorList& connectors() override { return connectors_; }
    void rebuild() override { ++rebuilds; }

    TempDir dir;
    LCOptions options;
    LCLanguage language;
    FakeEngine engine;
    LNTreeInterface facade;
    ScriptedUser user;
    QplProject project;
    int rebuilds = 0;
    int resets = 0;

    // Opens the text as a file; the result of openText.
    int openText(const std::string& xml);
    // The project's file text.
    std::string saved() { return project.toXml(); }

    LNElement* element(int id) const;
    LNGroup* group(int id) const;
    LNDevice* device(int id) const;
    LNMonitor* monitor(int id) const;
    LNElement* parentOf(int id) const;
    // Elements of a kind in tree order (1 group, 2 device, 3 node, 4 monitor),
    // the root groups included.
    std::vector<LNElement*> elements(int kind) const;
    // The connectors as "id1-id2" in list order.
    std::vector<std::string> lines() const;

private:
    LNConnectorList connectors_;
};

// The fixture files' folder.
std::string fixturePath(const std::string& name);
std::string readFile(const std::string& path);
