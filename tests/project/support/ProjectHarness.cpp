/*
 * Implements the headless project harness from its header. ScriptedUser answers file dialogs and
 * questions from queues that the test fills beforehand, and records every filter, warning and
 * question it gets. ProjectHarness builds options and language over its temporary folder, the tree
 * facade over the fake engine, and a QplProject that uses the harness itself as both map view and
 * tree view. The remaining helpers look elements up by id and check their kind, and render
 * connectors so tests can compare them as plain values.
 */
#include "support/ProjectHarness.h"

#include "project/LNConnector.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// The filter is recorded even when no file is queued. An empty queue fails the test and returns an
// empty name, which the project sees as a cancelled dialog.
std::string ScriptedUser::chooseFileToOpen(const std::string& filter, const std::string&)
{
    filters.push_back(filter);
    if (files.empty()) {
        ADD_FAILURE() << "unexpected open dialog";
        return {};
    }
    std::string f = files.front();
    files.pop_front();
    return f;
}

std::string ScriptedUser::chooseFileToSave(const std::string& filter, const std::string& folder)
{
    // Shares the open dialog's queue, so opens and saves take file names in the order they are
    // called.
    return chooseFileToOpen(filter, folder);
}

void ScriptedUser::showWarning(const std::string& title, const std::string& text)
{
    EXPECT_EQ(title, "Orvanta");
    warnings.push_back(text);
}

bool ScriptedUser::askYesNo(const std::string&, const std::string& text)
{
    questions.push_back(text);
    // With no answer queued the test fails and the question is answered no.
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return false;
    }
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

// The initialisers depend on declaration order: dir comes before options, and options and language
// come before facade and project.
ProjectHarness::ProjectHarness()
    : options(dir.path()),
      language(options),
      facade(&engine, &options, &language),
      project(&facade, this, this, &user, &options, &language)
{
    options.setInt("map_width", 800);
    options.setInt("map_height", 600);
    facade.createRoots();
}

ProjectHarness::~ProjectHarness()
{
    // Runs before any member is destroyed, so the connectors go while the tree their ends point
    // into still exists.
    connectors_.deleteAll();
}

void ProjectHarness::reset()
{
    ++resets;
    // Connectors are dropped before the tree is reset, so none is left pointing at a removed
    // element. The roots are then recreated, as after construction.
    connectors_.deleteAll();
    facade.resetTree();
    facade.createRoots();
}

int ProjectHarness::openText(const std::string& xml)
{
    return project.openText(xml, dir.file("project.xml"));
}

LNElement* ProjectHarness::element(int id) const
{
    const auto it = facade.findById(id);
    return it == facade.tree()->end() ? nullptr : *it;
}

LNGroup* ProjectHarness::group(int id) const
{
    LNElement* e = element(id);
    // The kind is checked before the static_cast, so an id of another kind gives null rather than
    // a wrong pointer.
    return e && e->kind() == ElementGroup ? static_cast<LNGroup*>(e) : nullptr;
}

LNDevice* ProjectHarness::device(int id) const
{
    LNElement* e = element(id);
    // Nodes count as devices here, so device() also returns elements of kind ElementNode.
    return e && (e->kind() == ElementDevice || e->kind() == ElementNode) ? static_cast<LNDevice*>(e) : nullptr;
}

LNMonitor* ProjectHarness::monitor(int id) const
{
    LNElement* e = element(id);
    return e && e->kind() == ElementMonitor ? static_cast<LNMonitor*>(e) : nullptr;
}

LNElement* ProjectHarness::parentOf(int id) const
{
    LNElement* e = element(id);
    return e ? facade.parentOf(e) : nullptr;
}

std::vector<LNElement*> ProjectHarness::elements(int kind) const
{
    std::vector<LNElement*> list;
    for (auto it = facade.tree()->begin(); it != facade.tree()->end(); ++it)
        if (*it && (*it)->kind() == kind)
            list.push_back(*it);
    return list;
}

std::vector<std::string> ProjectHarness::lines() const
{
    std::vector<std::string> list;
    for (const LNConnector* c : connectors_)
        list.push_back(std::to_string(c->first()->id()) + "-" + std::to_string(c->second()->id()));
    return list;
}

std::string fixturePath(const std::string& name)
{
    return std::string(ORV_SOURCE_DIR) + "/tests/project/fixtures/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
    s << in.rdbuf();
    return s.str();
}
