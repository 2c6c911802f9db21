/*
 * Passes the project's dialog requests to the main window's prompts, or, when unattended, answers
 * them without asking: file choices come back empty, questions come back false, and warnings go to
 * the maintain log and then to tellUnattended. Both file dialogs get the project's
 * "description|pattern" filter through qtFilter first, and both pass no parent and an empty title.
 */
#include "forms/ProjectUserDialogs.h"

#include "common/LCMaintainLog.h"
#include "common/LCUtils.h"
#include "forms/UserPrompts.h"
#include "platform/EventLogWriter.h"
#include "views/OrvStrings.h"

#include <cstddef>
#include <cstdio>
#include <utility>

namespace {

// The bytes of a message a line of the maintain log holds at most: the
// messages name files and elements, which may be of any length.
constexpr std::size_t kLoggedMessageLimit = 1000;

} // namespace

ProjectUserDialogs::ProjectUserDialogs(bool unattended, UserPrompts& prompts, Journal journal)
    : unattended_(unattended), prompts_(prompts), journal_(std::move(journal))
{
}

// Example: "XML files (*.xml)|*.XML" has its description cut at " (" to "XML files", and the
// pattern becomes "*.xml" and "*.XML", giving "XML files (*.xml *.XML)". A pattern with no
// letters, such as "*", is listed once, and a filter without a bar comes back unchanged.
std::string ProjectUserDialogs::qtFilter(const std::string& filter)
{
    const auto bar = filter.find('|');
    if (bar == std::string::npos)
        return filter;
    std::string description = filter.substr(0, bar);
    const std::string pattern = filter.substr(bar + 1);
    if (const auto paren = description.find(" ("); paren != std::string::npos)
        description.erase(paren);
    std::string lower;
    std::string upper;
    for (char c : pattern) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return description + " (" + lower + (upper != lower ? " " + upper : "") + ")";
}

std::string ProjectUserDialogs::chooseFileToOpen(const std::string& filter, const std::string& folder)
{
    if (unattended_)
        return {};
    return prompts_.chooseOpenFile(nullptr, std::string(), folder, qtFilter(filter));
}

std::string ProjectUserDialogs::chooseFileToSave(const std::string& filter, const std::string& folder)
{
    if (unattended_)
        return {};
    // The project asks before replacing a file, once (not the dialog as
    // well).
    return prompts_.chooseFileToWrite(nullptr, std::string(), folder, qtFilter(filter));
}

void ProjectUserDialogs::tellUnattended(const std::string& text, const Journal& journal)
{
    // Standard error gets the line when there is no journal callback, or when standard error is
    // not the journal itself, so each notice reaches the journal once.
    if (!journal || !platform::standardErrorIsJournal()) {
        std::fprintf(stderr, "%s: %s\n", OrvStrings::kProgramFile, text.c_str());
        std::fflush(stderr);
    }
    if (journal)
        journal(text);
}

void ProjectUserDialogs::showWarning(const std::string& title, const std::string& text)
{
    if (unattended_) {
        // One line of the log, whatever the names in the message hold.
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  %C\n"), logLineText(text, kLoggedMessageLimit).c_str()));
        tellUnattended(text, journal_);
        return;
    }
    prompts_.showMessage(nullptr, UserPrompts::Icon::Warning, title, text);
}

bool ProjectUserDialogs::askYesNo(const std::string& title, const std::string& text)
{
    // The question is logged at notice level with the answer given for the user, so the log shows
    // what was declined.
    if (unattended_) {
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("%T  Answered No: %C\n"), logLineText(text, kLoggedMessageLimit).c_str()));
        return false;
    }
    return prompts_.askYesNo(nullptr, title, text);
}
