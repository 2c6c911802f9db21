#include "views/NamedQuestion.h"

std::string namedQuestion(const std::string& question, const std::vector<std::string>& names)
{
    if (names.empty())
        return question;
    std::string text = question + "\n";
    for (std::size_t i = 0; i < names.size() && i < kMaxNamesShown; ++i)
        text += "\n\"" + names[i] + "\"";
    if (names.size() > kMaxNamesShown)
        text += "\nand " + std::to_string(names.size() - kMaxNamesShown) + " more";
    return text;
}
