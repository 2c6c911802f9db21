// The process-wide language manager: message texts of the current language
// by key, translation of the program's windows from the language file, the
// built-in dialog defaults, and the help topics of the language.
// Threads: getText (and the name getters) on any thread; everything else on
// the GUI thread. Lock: stateLock_ guards the message table, the language
// name and the help file name; it is a leaf, never held while a window or a
// callback runs. A load builds the new table aside and swaps it in whole, so
// a worker never reads half a language.
#pragma once

#include "common/LCDialogDefaults.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

class LCLanguageFile;
class LCLanguageWindow;
class LCOptions;

class LCLanguage
{
public:
    // The one manager, over the process's options; made on first use, never
    // destroyed (worker threads may still ask for texts at exit).
    static LCLanguage* instance();

    // Test seam: a manager over any options object (its "current_dir" names
    // the program folder). Language "english", the built-in English
    // messages only, no help file.
    explicit LCLanguage(LCOptions& options);
    LCLanguage(const LCLanguage&) = delete;
    LCLanguage& operator=(const LCLanguage&) = delete;

    // Loads "languages/<name>.ini" of the program folder: translates every
    // registered window (the discovery wizard excepted), takes the messages
    // and the help file name, calls the main window back, and stores the
    // name as current language and as option "language". No file there, or
    // a name that would leave the languages folder: nothing changes. A file
    // that fails half-way keeps what was applied and still sets the name.
    void loadLanguage(const std::string& name);
    // Translates one window from that language's file; messages, help file
    // and option stay. The caller passes the current language name.
    void translateWindow(const std::string& name, LCLanguageWindow& window, const std::string& windowKey);

    // The message text of the key (case-sensitive) in the current language;
    // where the language file leaves the key out or empty (or before any
    // load) the built-in English text of it, and empty for a key the
    // program does not know. Any thread.
    std::string getText(const std::string& key) const;
    // Whether the loaded language file itself gives the key a text. Any
    // thread.
    bool hasOwnText(const std::string& key) const;

    // Resets the window's controls to the defaults under the prefix ("MP",
    // "AP", "DP", "GP"; any other prefix only resets).
    void applyDefaults(LCLanguageWindow& window, const std::string& prefix) const;
    const LCDialogDefaults& dialogDefaults() const { return defaults_; }

    // Opens a topic of the language's help: the stem of the help file's
    // own name names a folder of HTML pages in the program's help folder,
    // "qplhelp-en.chm" giving "<program folder>help/qplhelp-en/<topic>.html",
    // at "#<anchor>" when the anchor is not empty. Nothing happens without a
    // help opener. Failures are not reported.
    void showHelpTopic(const std::string& topic, const std::string& anchor) const;
    // The page of a topic. Folders in the help file name are not followed
    // (the help stays in the program's help folder); a name without a stem,
    // or none at all (no language file was read, as when the language named
    // by the options is not installed), gives the English help, as the
    // windows then show the English texts. Where the language's help lacks
    // the page (or is not installed at all), the English page stands in, as
    // the English texts do for missing messages.
    std::string helpTopicFile(const std::string& topic) const;
    // The English page that stands in for `page` ("<folder>/<help>/<name>"),
    // when `page` is missing and that one is installed; else `page` itself.
    static std::string installedHelpPage(const std::string& page);

    std::string languageName() const;
    std::string helpFileName() const;
    // GDI charset code of the file last opened for a load or translation.
    std::uint8_t charset() const { return charset_.load(); }

    // False for names that are empty, hold "/" or a NUL, or are "." or
    // "..": they would point outside the languages folder.
    static bool isUsableLanguageName(const std::string& name);
    // "<current_dir>languages/<name>.ini".
    std::string languageFilePath(const std::string& name) const;

    // Windows register under their window key ("MainWindow", ...) for as
    // long as they live; a load translates them in the program's window
    // order, then windows under other keys in registration order, never the
    // discovery wizard ("ScanWizardWindow"). A second window under the same
    // key replaces the first.
    void registerWindow(const std::string& windowKey, LCLanguageWindow* window);
    void unregisterWindow(LCLanguageWindow* window);

    // The main window's texts built from messages, called back after every
    // load that read a file: first the counters and root captions, then the
    // monitor list's columns. Either may be empty.
    void setMainWindowCallbacks(std::function<void()> refreshMonitorCounts,
                                std::function<void()> rebuildMonitorColumns);

    // Shows a help page (absolute file path, anchor possibly empty).
    using HelpOpener = std::function<void(const std::string& file, const std::string& anchor)>;
    void setHelpOpener(HelpOpener opener);

    static constexpr const char* kDefaultHelpFile = "qplhelp-en.chm";

private:
    // Opens the named language file and runs `work` on it; a failure is
    // logged, not thrown. False when the name is refused or has no file,
    // which leaves the current language as it was.
    bool withLanguageFile(const std::string& name, const std::function<void(const LCLanguageFile&)>& work);
    std::vector<std::pair<std::string, LCLanguageWindow*>> windowsInLoadOrder() const;
    static std::map<std::string, std::string> readMessages(const LCLanguageFile& file, const std::string& section);
    static void translate(const LCLanguageFile& file, LCLanguageWindow& window, const std::string& windowKey);

    LCOptions& options_;
    const LCDialogDefaults defaults_;
    const std::map<std::string, std::string> builtinMessages_;  // English, read-only
    std::atomic<std::uint8_t> charset_{0};

    mutable std::shared_mutex stateLock_;
    std::map<std::string, std::string> messages_;  // guarded by stateLock_
    std::string languageName_;                     // guarded by stateLock_
    std::string helpFileName_;                     // guarded by stateLock_

    // GUI thread only.
    std::vector<std::pair<std::string, LCLanguageWindow*>> windows_;  // in registration order
    std::function<void()> refreshMonitorCounts_;
    std::function<void()> rebuildMonitorColumns_;
    HelpOpener helpOpener_;
};
