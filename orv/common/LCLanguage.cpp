/*
 * Keeps the current language's message table, translates registered windows from a language INI
 * file and resolves help pages. withLanguageFile checks the name, opens the file and runs the
 * caller's work, catching and logging any exception; loadLanguage and translateWindow both go
 * through it. Messages fall back to the built-in English file, which is parsed once at
 * construction. Help pages come from the language's help file name and fall back to the English
 * help folder.
 */
#include "common/LCLanguage.h"

#include <functional>

#include "common/LCBuiltinEnglish.h"
#include "common/LCError.h"
#include "common/LCLanguageFile.h"
#include "common/LCLanguageWindow.h"
#include "common/LCOptions.h"
#include "platform/IniDocument.h"

#include <ace/Log_Msg.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>

namespace {

// The windows a load translates, in this order. The discovery wizard
// ("ScanWizardWindow") is made anew for each use and translated then.
const char* const kLoadOrder[] = {
    "WinAuthWindow",   "MainWindow",       "AddRangeWindow",   "UpdateWindow",
    "AboutWindow",     "ActionPropWindow", "DevicePropWindow", "FindDeviceWindow",
    "GroupPropWindow", "MonitorPropWindow", "OptionsWindow",
};
const char kScanWizardKey[] = "ScanWizardWindow";

// The error_code form reports a missing path or a folder as false instead of throwing.
bool isLanguageFile(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void logFailure(const std::string& path, const std::string& why)
{
    ACE_ERROR((LM_ERROR, ACE_TEXT("%T  common\\language(%d): language file \"%C\": %C\n"), __LINE__,
               path.c_str(), why.c_str()));
}

// Parses the built-in English text; its keys come from the "Messages" section, each read with an
// empty default.
std::map<std::string, std::string> builtinMessages()
{
    platform::IniDocument english;
    english.parse(LCBuiltinEnglish::fileText());
    std::map<std::string, std::string> messages;
    for (const std::string& key : english.readSection("Messages"))
        messages.emplace(key, english.readString("Messages", key, ""));
    return messages;
}

} // namespace

LCLanguage* LCLanguage::instance()
{
    // The local static is initialised once even when threads race on the first call;
    // LCOptions::instance must already be usable.
    static LCLanguage* const language = new LCLanguage(*LCOptions::instance());
    return language;
}

LCLanguage::LCLanguage(LCOptions& options)
    : options_(options), builtinMessages_(builtinMessages()), languageName_("english")
{
}

bool LCLanguage::isUsableLanguageName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

std::string LCLanguage::languageFilePath(const std::string& name) const
{
    // current_dir is joined without a separator, so it must end with one: "/app/" and "german"
    // give "/app/languages/german.ini".
    return options_.getString("current_dir") + "languages/" + name + ".ini";
}

void LCLanguage::translate(const LCLanguageFile& file, LCLanguageWindow& window, const std::string& windowKey)
{
    window.applyCaptions(file, windowKey + ".Captions");
    window.applyHints(file, windowKey + ".Hints");
}

std::map<std::string, std::string> LCLanguage::readMessages(const LCLanguageFile& file, const std::string& section)
{
    std::map<std::string, std::string> messages;
    for (const std::string& key : file.readSection(section))
        messages.emplace(key, file.readString(section, key));  // a repeated key keeps its first value
    return messages;
}

// Builds a copy: first the kLoadOrder keys in that order, then unnamed keys in windows_ order,
// skipping the scan wizard. Because registerWindow keeps keys unique, each window appears once.
std::vector<std::pair<std::string, LCLanguageWindow*>> LCLanguage::windowsInLoadOrder() const
{
    std::vector<std::pair<std::string, LCLanguageWindow*>> order;
    for (const char* key : kLoadOrder)
        for (const auto& entry : windows_)
            if (entry.first == key)
                order.push_back(entry);
    // Windows the order does not name yet follow in registration order.
    for (const auto& entry : windows_) {
        const bool known = std::find(std::begin(kLoadOrder), std::end(kLoadOrder), entry.first) != std::end(kLoadOrder);
        if (!known && entry.first != kScanWizardKey)
            order.push_back(entry);
    }
    return order;
}

// charset_ is set before work runs, so it reflects the file even when work throws. A missing file
// returns false without logging. A failure after opening is only logged; the name is still
// recorded and true is returned.
bool LCLanguage::withLanguageFile(const std::string& name, const std::function<void(const LCLanguageFile&)>& work)
{
    if (!isUsableLanguageName(name)) {
        logFailure(name, "refused: the name would leave the languages folder");
        return false;
    }
    const std::string path = languageFilePath(name);
    if (!isLanguageFile(path))
        return false;
    try {
        const LCLanguageFile file(path);
        charset_ = file.charset();
        work(file);
    } catch (const LCError& e) {
        logFailure(path, e.message());
    } catch (const std::exception& e) {
        logFailure(path, e.what());
    } catch (...) {
        logFailure(path, "unknown failure");
    }
    // The lock is taken only after work returns, because the load's work takes stateLock_ itself
    // and a shared_mutex is not recursive. translateWindow also passes through here, so it too
    // sets languageName_.
    std::unique_lock lock(stateLock_);
    languageName_ = name;
    return true;
}

// Order matters: windows are translated first, then the new message table is swapped in, then the
// main-window callbacks run. The callbacks build their texts through getText, so they must see the
// new table, and they run with the lock released. The option is written whenever the file was
// found, even if the work failed.
void LCLanguage::loadLanguage(const std::string& name)
{
    const bool found = withLanguageFile(name, [this](const LCLanguageFile& file) {
        // Copied: a window may register or leave while it is translated.
        for (const auto& [key, window] : windowsInLoadOrder())
            translate(file, *window, key);
        std::map<std::string, std::string> fresh = readMessages(file, "Messages");
        {
            std::unique_lock lock(stateLock_);
            messages_.swap(fresh);
        }
        if (refreshMonitorCounts_)
            refreshMonitorCounts_();
        if (rebuildMonitorColumns_)
            rebuildMonitorColumns_();
        std::string help = file.readString("Translation", "HelpFile", kDefaultHelpFile);
        // A HelpFile entry that is present but empty also falls back to the English help.
        if (help.empty())
            help = kDefaultHelpFile;
        std::unique_lock lock(stateLock_);
        helpFileName_ = help;
    });
    if (found)
        options_.setString("language", name);
}

void LCLanguage::translateWindow(const std::string& name, LCLanguageWindow& window, const std::string& windowKey)
{
    withLanguageFile(name, [&](const LCLanguageFile& file) { translate(file, window, windowKey); });
}

// An empty own text counts as missing. The English lookup needs no lock because builtinMessages_
// is const after construction.
std::string LCLanguage::getText(const std::string& key) const
{
    {
        std::shared_lock lock(stateLock_);
        if (const auto it = messages_.find(key); it != messages_.end() && !it->second.empty())
            return it->second;
    }
    const auto english = builtinMessages_.find(key);
    return english == builtinMessages_.end() ? std::string() : english->second;
}

bool LCLanguage::hasOwnText(const std::string& key) const
{
    std::shared_lock lock(stateLock_);
    const auto it = messages_.find(key);
    return it != messages_.end() && !it->second.empty();
}

void LCLanguage::applyDefaults(LCLanguageWindow& window, const std::string& prefix) const
{
    window.applyDefaults(defaults_, prefix);
}

// Keeps only the stem of the help file name. Example: "docs\qplhelp-de.chm" becomes "qplhelp-de",
// giving current_dir + "help/qplhelp-de/intro.html" for the topic "intro". An empty name (before
// any load) or ".." gives the stem "qplhelp-en".
std::string LCLanguage::helpTopicFile(const std::string& topic) const
{
    std::string help = helpFileName();
    std::replace(help.begin(), help.end(), '\\', '/');
    if (const size_t slash = help.rfind('/'); slash != std::string::npos)
        help.erase(0, slash + 1);
    if (const size_t dot = help.rfind('.'); dot != std::string::npos)
        help.erase(dot);
    // No stem, or dots alone (".", ".."), would leave the help folder.
    if (help.find_first_not_of('.') == std::string::npos) {
        help = kDefaultHelpFile;
        help.erase(help.rfind('.'));
    }
    return installedHelpPage(options_.getString("current_dir") + "help/" + help + "/" + topic + ".html");
}

// Example: a missing ".../help/qplhelp-de/intro.html" becomes ".../help/qplhelp-en/intro.html"
// when that file exists. A page already in the English folder, or one with no English counterpart,
// comes back unchanged.
std::string LCLanguage::installedHelpPage(const std::string& page)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(page);
    if (fs::is_regular_file(path, error))
        return page;
    std::string english = kDefaultHelpFile;
    english.erase(english.rfind('.'));
    const fs::path folder = path.parent_path();
    if (folder.filename() == english)
        return page;
    const fs::path stand = folder.parent_path() / english / path.filename();
    return fs::is_regular_file(stand, error) ? stand.string() : page;
}

void LCLanguage::showHelpTopic(const std::string& topic, const std::string& anchor) const
{
    const std::string file = helpTopicFile(topic);
    if (file.empty() || !helpOpener_)
        return;
    helpOpener_(file, anchor);
}

std::string LCLanguage::languageName() const
{
    std::shared_lock lock(stateLock_);
    return languageName_;
}

std::string LCLanguage::helpFileName() const
{
    std::shared_lock lock(stateLock_);
    return helpFileName_;
}

// Removing the pointer first drops any entry it held under another key. A key that is already
// present keeps its position and takes the new window, so the order stays that of the key's first
// registration.
void LCLanguage::registerWindow(const std::string& windowKey, LCLanguageWindow* window)
{
    if (!window)
        return;
    unregisterWindow(window);
    for (auto& entry : windows_)
        if (entry.first == windowKey) {
            entry.second = window;
            return;
        }
    windows_.emplace_back(windowKey, window);
}

void LCLanguage::unregisterWindow(LCLanguageWindow* window)
{
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [window](const auto& entry) { return entry.second == window; }),
                   windows_.end());
}

void LCLanguage::setMainWindowCallbacks(std::function<void()> refreshMonitorCounts,
                                        std::function<void()> rebuildMonitorColumns)
{
    refreshMonitorCounts_ = std::move(refreshMonitorCounts);
    rebuildMonitorColumns_ = std::move(rebuildMonitorColumns);
}

void LCLanguage::setHelpOpener(HelpOpener opener)
{
    helpOpener_ = std::move(opener);
}
