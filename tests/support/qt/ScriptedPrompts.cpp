/*
 * Each prompt call appends a Shown record to shown_ before it answers, so questions and choosers
 * are logged even after the script has run out. Questions draw from answers_ through nextAnswer,
 * and choosers draw from paths_ through nextPath, each taking the front entry first.
 */
#include "qt/ScriptedPrompts.h"

// Returns copies, filtered by kind, in the order they were shown; an unknown kind gives an empty
// vector.
std::vector<ScriptedPrompts::Shown> ScriptedPrompts::shown(const std::string& kind) const
{
    std::vector<Shown> found;
    for (const Shown& item : shown_)
        if (item.kind == kind)
            found.push_back(item);
    return found;
}

void ScriptedPrompts::showMessage(QWidget*, Icon icon, const std::string& title, const std::string& text)
{
    shown_.push_back({"message", icon, title, text, {}});
}

ScriptedPrompts::Answer ScriptedPrompts::nextAnswer(const std::string& title, const std::string& text)
{
    // Questions are always logged with the Question icon, whatever a real box would use.
    shown_.push_back({"question", Icon::Question, title, text, {}});
    if (answers_.empty())
        return Answer::No;
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

bool ScriptedPrompts::askYesNo(QWidget*, const std::string& title, const std::string& text)
{
    // Only Yes gives true, so a scripted Cancel reads as No here.
    return nextAnswer(title, text) == Answer::Yes;
}

UserPrompts::Answer ScriptedPrompts::askYesNoCancel(QWidget*, const std::string& title, const std::string& text)
{
    return nextAnswer(title, text);
}

std::string ScriptedPrompts::nextPath(const std::string& kind, const std::string& title, const std::string& start,
                                      const std::string& filter)
{
    // For a chooser, the start path goes in the text field and the icon is None.
    shown_.push_back({kind, Icon::None, title, start, filter});
    // An empty path is the chooser's cancel, the same result that choose("") gives.
    if (paths_.empty())
        return {};
    std::string path = paths_.front();
    paths_.pop_front();
    return path;
}

std::string ScriptedPrompts::chooseOpenFile(QWidget*, const std::string& title, const std::string& start,
                                            const std::string& filter)
{
    return nextPath("open", title, start, filter);
}

std::string ScriptedPrompts::chooseSaveFile(QWidget*, const std::string& title, const std::string& start,
                                            const std::string& filter)
{
    return nextPath("save", title, start, filter);
}

std::string ScriptedPrompts::chooseFolder(QWidget*, const std::string& title, const std::string& start)
{
    // A folder chooser has no filter, so its record keeps the default empty one.
    return nextPath("folder", title, start);
}
