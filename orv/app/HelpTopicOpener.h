// Shows the language's help pages (HTML files in the program folder) in the
// desktop's browser. GUI thread.
#pragma once

#include <string>

class LCLanguage;
class QUrl;

class HelpTopicOpener
{
public:
    // Makes the manager's showHelpTopic open pages through this opener.
    static void install(LCLanguage& language);
    // file:// address of the page, with the anchor as its fragment when the
    // anchor is not empty.
    static QUrl topicUrl(const std::string& file, const std::string& anchor);
    // False when the desktop could not open it (not reported further).
    static bool open(const std::string& file, const std::string& anchor);
};
