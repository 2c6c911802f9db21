// Prompts for window tests: records every box and chooser a window opens
// and answers from a script instead of waiting for a user. Questions are
// answered No and choosers cancelled once the script runs out. GUI thread.
#pragma once

#include "forms/UserPrompts.h"

#include <deque>
#include <string>
#include <vector>

class ScriptedPrompts final : public UserPrompts
{
public:
    struct Shown
    {
        std::string kind;  // "message", "question", "open", "save", "folder"
        Icon icon = Icon::None;
        std::string title;
        std::string text;  // the message or question; a chooser's start path
        std::string filter;  // a file chooser's filter
    };

    // The next questions' answers, in order. Cancel answers a Yes/No
    // question No.
    void answer(bool yes) { answers_.push_back(yes ? Answer::Yes : Answer::No); }
    void answerCancel() { answers_.push_back(Answer::Cancel); }
    // The next choosers' paths, in order ("" cancels).
    void choose(const std::string& path) { paths_.push_back(path); }

    const std::vector<Shown>& shown() const { return shown_; }
    // The shown items of one kind.
    std::vector<Shown> shown(const std::string& kind) const;
    void clear() { shown_.clear(); }

    void showMessage(QWidget* owner, Icon icon, const std::string& title, const std::string& text) override;
    bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) override;
    Answer askYesNoCancel(QWidget* owner, const std::string& title, const std::string& text) override;
    std::string chooseOpenFile(QWidget* owner, const std::string& title, const std::string& start,
                               const std::string& filter) override;
    std::string chooseSaveFile(QWidget* owner, const std::string& title, const std::string& start,
                               const std::string& filter) override;
    std::string chooseFolder(QWidget* owner, const std::string& title, const std::string& start) override;

private:
    Answer nextAnswer(const std::string& title, const std::string& text);
    std::string nextPath(const std::string& kind, const std::string& title, const std::string& start,
                         const std::string& filter = std::string());

    std::deque<Answer> answers_;
    std::deque<std::string> paths_;
    std::vector<Shown> shown_;
};
