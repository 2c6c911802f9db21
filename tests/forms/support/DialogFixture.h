// What the dialog tests share: a program folder of their own with the
// English language file, an options object and a language manager over it,
// the help pages asked for, and scripted prompts. GUI thread.
#pragma once

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "TempDir.h"
#include "qt/ScriptedPrompts.h"

#include <string>
#include <utility>
#include <vector>

class DialogFixture
{
public:
    // `folderName` is created inside a temporary folder ("" uses it directly).
    explicit DialogFixture(const std::string& folderName = "");

    // (page file, anchor) of every help topic opened.
    const std::vector<std::pair<std::string, std::string>>& helpShown() const { return help_; }
    // The folder with a trailing "/".
    std::string folder() const { return folder_; }
    std::string file(const std::string& name) const { return folder_ + name; }

    TempDir dir;
    std::string folder_;
    LCOptions options;
    LCLanguage language;
    ScriptedPrompts prompts;

private:
    std::vector<std::pair<std::string, std::string>> help_;
};

// A value of "config.ini" as Python's configparser reads it; "<missing>"
// when the section or key is absent. The file is read once per content.
std::string configValue(const std::string& configFile, const std::string& section, const std::string& key);
