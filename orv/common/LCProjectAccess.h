// Who may read a project file that holds passwords: they are stored
// scrambled, which keeps them from a glance, not from a reader who wants
// them. The one check and text that orv and the project file tool share;
// neither changes the file's mode (the administrator set it), both say it.
// Plain functions; any thread.
#pragma once

#include "common/LCUtils.h"

#include <string>

class LCXmlElement;

class LCProjectAccess
{
public:
    // Whether an element below `root` (or `root`) has a password stored:
    // an attribute whose name begins "x_" with a value.
    static bool holdsPassword(const LCXmlElement& root);
    // Whether every user may read the file `path` names (through links):
    // its mode lets others read it.
    static bool everybodyMayRead(const std::string& path);
    // Whether the file `path` names lets every user read it while the
    // document it holds (`root`, or the project text `xml`, parsed only
    // when others may read the file) has a password stored.
    static bool passwordsForEverybody(const std::string& path, const LCXmlElement& root);
    static bool passwordsForEverybody(const std::string& path, const std::string& xml);
    // "The project file <path> holds passwords, and every user of this
    // computer may read it (mode 0644). ...": for the maintain log.
    static std::string everybodyMayReadText(const std::string& path);
    // "Every user may read <path>, and it holds passwords.": for a status
    // bar, which cuts the path where room is short.
    static TextAround everybodyMayReadShortText(const std::string& path);
};
