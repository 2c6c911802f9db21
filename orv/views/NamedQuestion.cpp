#include "views/NamedQuestion.h"
#include "views/QtText.h"

std::string namedQuestion(const std::string& question, const std::vector<std::string>& names)
{
    if (names.empty())
        return question;
    std::string text = question + "\n";
    // A name of megabytes would hold the message box's layout for minutes.
    for (std::size_t i = 0; i < names.size() && i < kMaxNamesShown; ++i)
        text += "\n\"" + shownText(names[i]) + "\"";
    if (names.size() > kMaxNamesShown)
        text += "\nand " + std::to_string(names.size() - kMaxNamesShown) + " more";
    return text;
}
