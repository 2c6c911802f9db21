// Shows the language's help pages (HTML files in the program folder) in the
// program's own help window. GUI thread.
#pragma once

#include <string>

class LCLanguage;

class HelpTopicOpener
{
public:
    // Makes the manager's showHelpTopic open pages through this opener.
    static void install(LCLanguage& language);
    // Shows the page at the anchor in the help window; a page that is not
    // installed shows a note saying so in the same window.
    static void open(const std::string& file, const std::string& anchor);
};
