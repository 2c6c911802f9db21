// The process-wide options: flat option keys to text values, read by every
// thread, written by the GUI thread; loaded from and saved to "config.ini"
// in the program folder. Lock: one mutex held for each single get or
// set and nothing else (it is a leaf: no other lock is taken under it). A
// plain mutex, not a reader-writer lock: with glibc's reader preference,
// busy reader threads could starve the GUI thread's writes.
#pragma once

#include "common/ScramblerKey.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform { class IniDocument; }

class LCOptions
{
public:
    // The one object; the first call makes the program folder the current
    // directory and stores it, with a trailing "/", as "current_dir".
    static LCOptions* instance();

    // Test seam: an options object over any folder. `makeCurrent` also
    // changes the process's current directory to it.
    explicit LCOptions(const std::string& folder, bool makeCurrent = false);
    LCOptions(const LCOptions&) = delete;
    LCOptions& operator=(const LCOptions&) = delete;

    std::string getString(const std::string& key) const;
    // True only for the exact text "true".
    bool getBool(const std::string& key) const;
    // Leading blanks, an optional sign and the digits up to the first other
    // character; 0 for no digits; clamped to the 32-bit range.
    int getInt(const std::string& key) const;
    void setString(const std::string& key, const std::string& value);
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    // True when the key was ever set (a get never sets it).
    bool has(const std::string& key) const;

    // The text "config.ini" held for a number or a yes/no option that reads
    // as neither (a word, "12x", "yes please"); the option holds its default
    // meanwhile. Setting the option ends it; until then a save writes the
    // text back as it was, so the file loses nothing nobody changed.
    std::optional<std::string> unreadValue(const std::string& key) const;
    // Marks `key` as holding the file's `text` it could not read (a copy of
    // another options object's mark, see unreadValue).
    void keepUnreadValue(const std::string& key, const std::string& text);
    // Every value of the last load that could not be read, one sentence
    // each, for the window to say; empty when there were none.
    std::string unreadValuesNotice() const;

    // Read "config.ini" into the options; every key the file lacks takes its
    // default. False when the file is there but cannot be read (another
    // user's, a folder in its place): the options are the defaults then,
    // unreadFile() says why, and saveOptions() leaves the file alone until a
    // later load reads it. A value that cannot be read is written to the
    // maintain log, unless `quiet` (a second read of the same file). GUI
    // thread.
    bool loadOptions(bool quiet = false);
    // Write the options into "config.ini", keeping what the program does not
    // know, and the file's owner, group, mode and access list; atomic, and
    // a new file made as a project file is (platform::kSecretsFileMode). Returns 0, or the errno of the failure (also
    // written to the maintain log, with saveFailure() saying why); a file
    // that exists but cannot be read, now or at the last load, is not
    // overwritten. GUI thread.
    int saveOptions();
    // Why the last load could not read the file; empty when it could (or
    // when there was none).
    const std::string& unreadFile() const { return unread_; }
    // Why the last save wrote nothing; empty after a save that wrote.
    const std::string& saveFailure() const { return saveFailure_; }

    // Full path of "config.ini".
    std::string fileName() const;
    const ScramblerKey& scramblerKey() const { return key_; }

    // Line feed to "!$", carriage return to "!@", and back.
    static std::string escapeMultiline(const std::string& text);
    static std::string unescapeMultiline(const std::string& text);

    // Highest accepted "ranges" and column counts: a hand-edited file could
    // otherwise make loading loop or allocate without end.
    static constexpr int kMaxRanges = 4096;
    static constexpr int kMaxColumns = 64;
    // A column's stored width is one the user gave it: a positive number
    // of pixels no wider than a screen gets. Any other value in the file
    // (0, -5, a word, 99999) is no width: the column fits its content, and
    // 0 is what the options hold for it. A width that is none is left out
    // of the file when written (read back, a missing width is 100).
    static constexpr int kWidestStoredColumn = 8192;
    static bool isStoredColumnWidth(int width) { return width > 0 && width <= kWidestStoredColumn; }
    // The stored width `key` is of a column the user cannot size (a fixed
    // one, as the monitor list's colour dots): a save leaves the file's own
    // value of it as it stands, whatever it is, and writes none where the
    // file has none; the options hold 0 for it (no width).
    void leaveColumnWidth(const std::string& key);

private:
    // A pane's stored size (a splitter's): a value that is no size (as
    // isStoredColumnWidth) opens the pane at `def`.
    void readPaneSize(const platform::IniDocument& ini, const std::string& key, int def);
    void readColumnWidths(const platform::IniDocument& ini, const std::string& list, int defCount);
    void writeColumnWidths(platform::IniDocument& ini, const std::string& list) const;
    bool leavesColumnWidth(const std::string& key) const;
    // Keeps `stored`, the text of `key` in [section] that reads as `what`
    // describes, for unreadValue, and says so once in the notice and the
    // maintain log (unless `quiet`); the option holds `def` meanwhile,
    // until it is changed in `changedIn` (where the user sets it).
    void noteUnread(const char* section, const char* key, const std::string& option, const std::string& stored,
                    const char* what, const std::string& def, bool quiet, const char* changedIn = "Options");

    const ScramblerKey key_;
    const std::string folder_;  // with a trailing "/"
    mutable std::mutex lock_;
    std::map<std::string, std::string> options_;
    std::set<std::string> leftWidths_;  // leaveColumnWidth's keys
    std::map<std::string, std::string> unreadValues_;  // see unreadValue; under lock_
    std::string unreadNotice_;  // GUI thread only, as load and save
    std::string unread_;       // GUI thread only, as load and save
    std::string saveFailure_;
};
