/*
 * Backs a QplProject with this document as its map view, tree view and user: saveAs stores the
 * path that chooseFileToSave hands back, and reset empties the connectors and the tree before
 * recreating the roots.
 */
#include "support/ProjectDocument.h"

// project is declared after facade and connectors_, so both already exist when it is constructed
// with a pointer to the facade.
ProjectDocument::ProjectDocument(LCOptions& options, LCLanguage& language)
    : facade(nullptr, &options, &language), project(&facade, this, this, this, &options, &language)
{
    facade.createRoots();
}

ProjectDocument::~ProjectDocument()
{
    connectors_.deleteAll();
}

bool ProjectDocument::saveAs(const std::string& path)
{
    path_ = path;
    return project.saveAs() == QplProject::Done;
}

bool ProjectDocument::open(const std::string& path)
{
    return project.openFile(path) == QplProject::Done;
}

LNElement* ProjectDocument::element(int id) const
{
    const auto it = facade.findById(id);
    return it == facade.tree()->end() ? nullptr : *it;
}

void ProjectDocument::reset()
{
    connectors_.deleteAll();
    facade.resetTree();
    facade.createRoots();
}
