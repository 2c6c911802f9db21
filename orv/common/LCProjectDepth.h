// How deep a project may nest, counted as its user counts it, and the one
// check and the one text of it that orv and the project file tool share:
// both refuse the same files, and every edit that would pass the limit, in
// the same words. Plain functions; any thread.
#pragma once

#include <string>

class LCXmlElement;

class LCProjectDepth
{
public:
    // A sane project has a handful of levels; the windows lay out their
    // trees by recursion, so neither a hostile file nor an edit may take it
    // deeper than this. A top-level group or device stands on level 1, what
    // lies in it on level 2, and so on; monitors, map nodes and lines are
    // no levels of their own. What a monitor (or any other element that is
    // neither group nor device) holds may nest as deep, counted from it.
    static constexpr int kMaxLevels = 100;

    // The limit in words: "groups and devices nest at most 100 levels deep,
    // and so do the elements inside a monitor".
    static std::string limitText();
    // What is said of a group or device beyond the limit, in a file or by
    // an edit: "a group on level 101: " and limitText(). `what` is the
    // element's name ("Group", "Device").
    static std::string levelFault(const std::string& what, int level);

    // The fault of the first element (in document order) below `root` that
    // stands beyond the limit; empty when there is none. Walks without
    // recursion.
    static std::string fault(const LCXmlElement& root);
    // The level the element stands on: its own and its ancestors' groups
    // and devices (0 for the document element).
    static int levelOf(const LCXmlElement& e);
    static bool isLevel(const std::string& name) { return name == "Group" || name == "Device"; }
};
