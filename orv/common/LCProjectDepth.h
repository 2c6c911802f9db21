// How deep the elements of a project file may nest, and the one check of
// it that orv and the project file tool share, so that both refuse the
// same files with the same words. Plain functions; any thread.
#pragma once

#include <string>

class LCXmlElement;

class LCProjectDepth
{
public:
    // A sane project has a handful of levels; the windows lay out their
    // trees by recursion, so a hostile file must not get deeper than this.
    static constexpr int kMaxDepth = 100;

    // The fault of the first element (in document order) below `root` that
    // stands more than kMaxDepth levels below it, "<Group> nested deeper
    // than 100 levels"; empty when there is none. The contents of monitors
    // and map lines are not counted: their few levels are fixed. Walks
    // without recursion.
    static std::string fault(const LCXmlElement& root);
};
