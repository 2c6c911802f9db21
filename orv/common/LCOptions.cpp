/*
 * Holds the program's options as strings in a map under a mutex, loaded from and saved to
 * "config.ini" in the program folder. loadOptions walks kRows and fills each option from its
 * section and key, or from the row's default. It then reads the numbered scan ranges, the column
 * widths and the pane sizes. saveOptions writes the same rows into a freshly loaded copy of the
 * file, so keys outside the table survive. A value the load could not read is kept as stored and
 * written back unchanged until a setter replaces it. A file that could not be read at load blocks
 * every save.
 */
#include "common/LCOptions.h"

#include "common/Cryptography.h"
#include "common/LCUtils.h"
#include "platform/IniDocument.h"
#include "platform/FileAttributes.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemErrorText.h"

#include <ace/Log_Msg.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace {

// Selects how a row is read and written: Bool as 1 or 0, Int as decimal, Scrambled through the
// password functions with key_, and Escaped with line breaks turned into "!$" and "!@".
enum class Type { Bool, Int, Text, Scrambled, Escaped };

struct OptionRow
{
    const char* section;
    const char* key;
    // The name in the in-memory map, which can differ from key: "width" in [general] and in [map]
    // become "width" and "map_width".
    const char* option;
    Type type;
    // Null only for archive_folder, whose default loadOptions builds as current_dir + "archive/".
    const char* def;
};

// "config.ini" in the order a new file is written. The archive folder's
// default depends on the program folder and is filled in at load.
const OptionRow kRows[] = {
    {"general", "auto_start", "auto_start", Type::Bool, "false"},
    {"general", "tray_icon", "tray_icon", Type::Bool, "true"},
    {"general", "min_tray", "min_tray", Type::Bool, "false"},
    {"general", "min_close", "min_close", Type::Bool, "false"},
    {"general", "welcome", "welcome", Type::Bool, "true"},
    {"general", "check_mon", "check_mon", Type::Bool, "true"},
    {"general", "load_data", "load_data", Type::Bool, "true"},
    {"general", "win_state", "win_state", Type::Text, "maximized"},
    {"general", "max_probe_time", "max_probe_time", Type::Int, "120"},
    {"general", "max_probe_num", "max_probe_num", Type::Int, "100"},
    {"general", "width", "width", Type::Int, "800"},
    {"general", "height", "height", Type::Int, "600"},
    {"general", "left", "left", Type::Int, "300"},
    {"general", "top", "top", Type::Int, "300"},
    {"general", "last_opened", "last_opened", Type::Text, "default.xml"},
    {"general", "language", "language", Type::Text, "english"},
    {"general", "log_lines", "log_lines", Type::Int, "1000"},
    {"general", "log_size", "log_size", Type::Int, "1024"},
    {"general", "check_updates", "check_updates", Type::Bool, "true"},
    {"general", "columns", "columns", Type::Text, "11111111111"},
    {"map", "middle", "map_middle", Type::Bool, "false"},
    {"map", "align", "map_align", Type::Bool, "false"},
    {"map", "grid", "map_grid", Type::Bool, "false"},
    {"map", "width", "map_width", Type::Int, "2000"},
    {"map", "height", "map_height", Type::Int, "1500"},
    {"mail", "subject", "mail_subject", Type::Text, ""},
    {"mail", "body", "mail_body", Type::Escaped, ""},
    {"mail", "smtp", "mail_smtp", Type::Text, ""},
    {"mail", "port", "mail_port", Type::Int, "25"},
    {"mail", "auth", "mail_auth", Type::Bool, "false"},
    {"mail", "login", "mail_login", Type::Text, ""},
    {"mail", "passwd", "mail_passwd", Type::Scrambled, ""},
    {"jabber", "jid", "jabber_jid", Type::Text, ""},
    {"jabber", "passwd", "jabber_passwd", Type::Scrambled, ""},
    {"jabber", "port", "jabber_port", Type::Int, "5222"},
    {"jabber", "manual", "jabber_manual", Type::Bool, "false"},
    {"jabber", "host", "jabber_host", Type::Text, ""},
    {"logging", "type", "log_type", Type::Text, "project"},
    {"logging", "file", "log_file", Type::Text, "project"},
    {"logging", "monitor_format", "log_monitor_format", Type::Text, ""},
    {"logging", "limit", "log_limit", Type::Int, "1000"},
    {"logging", "green", "log_green", Type::Bool, "true"},
    {"logging", "red", "log_red", Type::Bool, "true"},
    {"logging", "black", "log_black", Type::Bool, "true"},
    {"logging", "archive", "log_archive", Type::Bool, "true"},
    {"logging", "archive_folder", "log_archive_folder", Type::Text, nullptr},
    {"logging", "archive_limit", "log_archive_limit", Type::Int, "5000"},
    {"logging", "style", "log_style", Type::Int, "0"},
    {"scan", "start_0", "start_0", Type::Text, "10.0.0.1"},
    {"scan", "end_0", "end_0", Type::Text, "10.0.0.255"},
    {"scan", "icmp_ping", "icmp_ping", Type::Bool, "false"},
    {"scan", "arp_ping", "arp_ping", Type::Bool, "false"},
    {"scan", "ping_retry_count", "ping_retry_count", Type::Int, "1"},
    {"scan", "ping_timeout", "ping_timeout", Type::Int, "1000"},
    {"scan", "resolve_names", "resolve_names", Type::Bool, "true"},
    {"scan", "scan_new", "scan_new", Type::Bool, "false"},
    {"scan", "ranges", "ranges", Type::Int, "0"},
};

// A list control whose column count and widths are kept in [columns]. defCount is the count used
// when the file gives none.
struct ColumnList
{
    const char* name;
    int defCount;
};

const ColumnList kColumnLists[] = {
    {"lstMonitors", 12},
    {"lstAllMonitorLog", 3},
    {"lstThisMonitorLog", 2},
    {"lstActionLog", 3},
};

// Put in place of an empty log_monitor_format once the rows have been read.
const char kMonitorTemplate[] = "[%TIME_STAMP%] %MONITOR_NAME% [%IP_ADDRESS%:%PORT%]: %RESULT%";

// A whole value read as a 32-bit decimal integer, as the INI reader of the
// original file format did: anything else (letters, an empty value, a figure
// outside the range) is not an integer and the caller takes its default.
bool parseIniInt(const std::string& text, int& out)
{
    // Accepts an optional sign, then digits only. Spaces, letters and a decimal point all fail.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // An empty text or a lone sign is not a number.
    if (i == text.size())
        return false;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // Stops as soon as v passes INT_MAX + 1, so a long run of digits cannot overflow. The
        // extra one lets "-2147483648" through, while "2147483648" fails at the range check below.
        if (v > std::int64_t(INT_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

// An absent key reads as "", which fails to parse and so gives def.
int readIniInt(const platform::IniDocument& ini, const char* section, const std::string& key, int def)
{
    int v;
    return parseIniInt(ini.readString(section, key, ""), v) ? v : def;
}

// A yes/no value as the file may spell it: a whole number (0 is no, as the
// program writes it), or "true" or "false" in any case.
std::optional<bool> parseIniBool(const std::string& text)
{
    int number = 0;
    // Numbers are tried first, so "2" and "-1" both mean yes. The letter case of the words is
    // folded for ASCII only, so "TRUE" reads as true and " true" reads as neither.
    if (parseIniInt(text, number))
        return number != 0;
    std::string word;
    for (char c : text)
        word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (word == "true")
        return true;
    if (word == "false")
        return false;
    return std::nullopt;
}

// Out-of-range values are pulled to the nearest bound and noted in the log. For example, -3
// becomes 0.
int clampCount(const char* what, int value, int max)
{
    if (value >= 0 && value <= max)
        return value;
    const int clamped = value < 0 ? 0 : max;
    ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  common\\options(%d): \"%C\" of %d in config.ini is out of range; %d is used\n"),
               __LINE__, what, value, clamped));
    return clamped;
}

// Ensures one trailing '/', so folder_ + "config.ini" forms a path. An empty folder becomes "/".
std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

LCOptions* LCOptions::instance()
{
    // Made on the first call from the program entry, before any other
    // thread, and never destroyed: threads still reading at process exit
    // must not find it gone.
    static LCOptions* const options = [] {
        std::string folder = platform::programFolder();
        // With no program folder known, the working folder stands in.
        if (folder.empty())
            folder = std::filesystem::current_path().string();
        return new LCOptions(folder, true);
    }();
    return options;
}

LCOptions::LCOptions(const std::string& folder, bool makeCurrent)
    : key_(ScramblerKey::fromEnvironment()), folder_(withSlash(folder))
{
    // chdir takes the folder as given. A failure is only logged and construction goes on.
    if (makeCurrent && ::chdir(folder.c_str()) != 0)
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  common\\options(%d): cannot make \"%C\" the current folder: %C\n"),
                   __LINE__, folder.c_str(), platform::errnoText(errno).c_str()));
    // Stored with its slash; loadOptions builds the archive folder's default from it.
    setString("current_dir", folder_);
}

std::string LCOptions::getString(const std::string& key) const
{
    std::lock_guard lock(lock_);
    const auto it = options_.find(key);
    // A missing key reads as empty, so getBool gives false for it.
    return it == options_.end() ? std::string() : it->second;
}

bool LCOptions::getBool(const std::string& key) const
{
    // Only the exact text "true" counts. setBool writes "true" or "false", so every value set
    // through it compares as expected.
    return getString(key) == "true";
}

int LCOptions::getInt(const std::string& key) const
{
    return leadingNumber(getString(key));
}

void LCOptions::setString(const std::string& key, const std::string& value)
{
    std::lock_guard lock(lock_);
    // Setting a value drops any kept unread value, so saveOptions writes this value rather than
    // the file's old text.
    options_[key] = value;
    // Set, the option holds a value of its own now.
    unreadValues_.erase(key);
}

void LCOptions::setBool(const std::string& key, bool value)
{
    setString(key, value ? "true" : "false");
}

void LCOptions::setInt(const std::string& key, int value)
{
    setString(key, std::to_string(value));
}

bool LCOptions::has(const std::string& key) const
{
    std::lock_guard lock(lock_);
    return options_.count(key) != 0;
}

std::string LCOptions::fileName() const
{
    return folder_ + "config.ini";
}

std::optional<std::string> LCOptions::unreadValue(const std::string& key) const
{
    std::lock_guard lock(lock_);
    const auto it = unreadValues_.find(key);
    if (it == unreadValues_.end())
        return std::nullopt;
    // A copy is returned, taken under the lock.
    return it->second;
}

void LCOptions::keepUnreadValue(const std::string& key, const std::string& text)
{
    std::lock_guard lock(lock_);
    unreadValues_[key] = text;
}

std::string LCOptions::unreadValuesNotice() const
{
    return unreadNotice_;
}

bool LCOptions::loadOptions(bool quiet)
{
    platform::IniDocument ini;
    std::string why;
    // A new load starts without the notices and kept values of the one before.
    unread_.clear();
    unreadNotice_.clear();
    {
        std::lock_guard lock(lock_);
        unreadValues_.clear();
    }
    // A missing file or folder is the first-run case and quietly gives defaults. Any other failure
    // sets unread_, which makes every later saveOptions refuse. The check relies on ini.load
    // leaving errno set.
    if (!ini.load(fileName(), &why) && errno != ENOENT && errno != ENOTDIR) {
        // Defaults stand in for the options the file holds; writing them
        // back would lose those for good.
        unread_ = "The options file \"" + isolatedPart(fileName()) + "\" cannot be read (" + why +
                  "): the program runs on the default options and leaves the file as it is.";
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  common\\options(%d): %C\n"), __LINE__, unread_.c_str()));
    }
    for (const OptionRow& row : kRows) {
        // Every row's default is a string, parsed by its type below.
        const std::string def = row.def ? row.def : getString("current_dir") + "archive/";
        switch (row.type) {
        case Type::Bool: {
            // Absent means the default. Present but unreadable also gives the default, and the
            // text is kept. For example, "yes" for tray_icon reads as true, and "yes" is written
            // back unchanged.
            const std::string stored = ini.readString(row.section, row.key, "");
            const std::optional<bool> value = ini.hasKey(row.section, row.key) ? parseIniBool(stored) : std::nullopt;
            setBool(row.option, value.value_or(def == "true"));
            if (ini.hasKey(row.section, row.key) && !value)
                noteUnread(row.section, row.key, row.option, stored, "neither yes (1) nor no (0)", def == "true" ? "1" : "0",
                           quiet);
            break;
        }
        case Type::Int: {
            int d = 0;
            // The default text of an Int row is parsed here. "120" becomes 120, and the empty
            // default of other rows is never used for an Int.
            parseIniInt(def, d);
            const std::string stored = ini.readString(row.section, row.key, "");
            int v = d;
            // An unreadable value takes the default and skips the clamping below. For ranges that
            // default is 0, so no numbered range is read.
            if (ini.hasKey(row.section, row.key) && !parseIniInt(stored, v)) {
                v = d;
                setInt(row.option, v);
                // The count of ranges is set by the ranges the wizard keeps.
                noteUnread(row.section, row.key, row.option, stored, "not a whole number", def, quiet,
                           std::string(row.option) == "ranges" ? "the discovery wizard" : "Options");
                break;
            }
            // Bounds the range loop below to kMaxRanges.
            if (std::string(row.option) == "ranges")
                v = clampCount("ranges", v, kMaxRanges);
            setInt(row.option, v);
            break;
        }
        case Type::Text:
            // An absent key gives def. Text is stored as read, with no checks.
            setString(row.option, ini.readString(row.section, row.key, def));
            break;
        case Type::Scrambled:
            setString(row.option, decryptPassword(key_, ini.readString(row.section, row.key, def)));
            break;
        case Type::Escaped:
            setString(row.option, unescapeMultiline(ini.readString(row.section, row.key, def)));
            break;
        }
        // log_style comes after log_monitor_format in kRows, so by this row the format has its
        // final value from the file.
        if (std::string(row.option) == "log_style" && getString("log_monitor_format").empty())
            setString("log_monitor_format", kMonitorTemplate);
    }
    const int ranges = getInt("ranges");
    int unreadTicks = 0;
    // Range 0 comes from kRows; ranges 1 to the count are read here. A missing start or end reads
    // as empty.
    for (int n = 1; n <= ranges; ++n) {
        const std::string num = std::to_string(n);
        setString("start_" + num, ini.readString("scan", "start_" + num, ""));
        setString("end_" + num, ini.readString("scan", "end_" + num, ""));
        // A range's tick by the rule of every yes/no option: one that
        // reads as neither is kept as the file has it, for the wizard to
        // show and refuse until the user ticks or clears it.
        const std::string check = "check_" + num;
        const std::string stored = ini.readString("scan", check, "");
        const std::optional<bool> ticked = ini.hasKey("scan", check) ? parseIniBool(stored) : std::nullopt;
        // An absent tick means ticked. An unreadable one is also ticked in memory, while its text
        // is kept for the wizard.
        setBool(check, ticked.value_or(true));
        if (!ini.hasKey("scan", check) || ticked)
            continue;
        // Said for the first one: a hand-edited file may hold thousands.
        if (++unreadTicks == 1)
            noteUnread("scan", check.c_str(), check, stored, "neither yes (1) nor no (0)", "1", quiet,
                       "the discovery wizard");
        else
            keepUnreadValue(check, stored);
    }
    if (unreadTicks > 1) {
        const std::string more =
            std::to_string(unreadTicks - 1) + " more ticks of ranges [scan] read as neither yes (1) nor no (0).";
        unreadNotice_ += " " + more;
        if (!quiet)
            ACE_ERROR((LM_ERROR, ACE_TEXT("%T  common\\options(%d): %C\n"), __LINE__, more.c_str()));
    }
    for (const ColumnList& list : kColumnLists)
        readColumnWidths(ini, list.name, list.defCount);
    readPaneSize(ini, "splPanels", 250);
    readPaneSize(ini, "splMain", 200);
    // True when the file was read, or was absent. Unreadable single values do not make this false.
    return unread_.empty();
}

void LCOptions::noteUnread(const char* section, const char* key, const std::string& option, const std::string& stored,
                           const char* what, const std::string& def, bool quiet, const char* changedIn)
{
    // Kept before the sentence, so saveOptions writes the stored text back even when quiet is set.
    keepUnreadValue(option, stored);
    const std::string sentence = "The options file \"" + isolatedPart(fileName()) + "\" holds " + quotedValue(stored) + " for " +
                                 key + " [" + section + "], which is " + what + ": the default " + def +
                                 " is used until it is changed in " + changedIn + ".";
    // Sentences are joined with single spaces into the one notice unreadValuesNotice returns.
    unreadNotice_ += (unreadNotice_.empty() ? "" : " ") + sentence;
    if (!quiet)
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  common\\options(%d): %C\n"), __LINE__, sentence.c_str()));
}

int LCOptions::saveOptions()
{
    // Every refusal records its reason in saveFailure_, logs it and returns the error code. A
    // success returns 0.
    const auto refuse = [this](int err, const std::string& why) {
        saveFailure_ = why;
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  common\\options(%d): %C\n"), __LINE__, why.c_str()));
        return err;
    };
    saveFailure_.clear();
    // The file was unreadable at load, and overwriting it with defaults would lose what it holds.
    if (!unread_.empty())
        return refuse(EACCES, "The options are not written to \"" + isolatedPart(fileName()) +
                                  "\": the file could not be read at the start, and would lose what it holds.");
    // The file is loaded again so that keys and sections no row names are kept as they are.
    platform::IniDocument ini;
    std::string why;
    if (!ini.load(fileName(), &why) && errno != ENOENT && errno != ENOTDIR) {
        const int err = errno;
        return refuse(err, "The options are not written to \"" + isolatedPart(fileName()) + "\": it cannot be read (" + why +
                               "), and would lose what it holds.");
    }
    for (const OptionRow& row : kRows) {
        switch (row.type) {
        case Type::Bool:
        case Type::Int:
            // A value the load could not read, and nobody set since, stays
            // as the file had it: the default in its place would lose it.
            if (const std::optional<std::string> unread = unreadValue(row.option))
                ini.writeString(row.section, row.key, *unread);
            else if (row.type == Type::Bool)
                ini.writeString(row.section, row.key, getBool(row.option) ? "1" : "0");
            else
                ini.writeString(row.section, row.key, std::to_string(getInt(row.option)));
            break;
        case Type::Text:
            ini.writeString(row.section, row.key, getString(row.option));
            break;
        case Type::Scrambled: {
            // One that cannot be stored leaves the file's own value: written
            // empty, the password would be gone at the next start.
            const std::string password = getString(row.option);
            // An unstorable password is skipped and not written empty, so the loaded file's own
            // value stays in place.
            if (!isStorablePassword(password)) {
                ACE_ERROR((LM_ERROR, ACE_TEXT("%T  common\\options(%d): [%C] %C is longer than %d bytes and cannot be stored; the file keeps its own\n"),
                           __LINE__, row.section, row.key, static_cast<int>(kMaxStoredPassword)));
                break;
            }
            ini.writeString(row.section, row.key, encryptPassword(key_, password));
            break;
        }
        case Type::Escaped:
            ini.writeString(row.section, row.key, escapeMultiline(getString(row.option)));
            break;
        }
    }
    // Clamped again, since setInt may have been given any count after the load.
    const int ranges = clampCount("ranges", getInt("ranges"), kMaxRanges);
    for (int n = 1; n <= ranges; ++n) {
        const std::string num = std::to_string(n);
        ini.writeString("scan", "start_" + num, getString("start_" + num));
        ini.writeString("scan", "end_" + num, getString("end_" + num));
        // A tick kept unread is written as the file had it, just like the Bool rows above.
        if (const std::optional<std::string> unread = unreadValue("check_" + num))
            ini.writeString("scan", "check_" + num, *unread);
        else
            ini.writeString("scan", "check_" + num, getBool("check_" + num) ? "1" : "0");
    }
    for (const ColumnList& list : kColumnLists)
        writeColumnWidths(ini, list.name);
    ini.writeString("columns", "splPanels", std::to_string(getInt("splPanels")));
    ini.writeString("columns", "splMain", std::to_string(getInt("splMain")));

    // The file holds scrambled passwords: made anew, it is as a project
    // file is, never everybody's.
    const platform::SaveResult saved = ini.save(fileName(), platform::kSecretsFileMode);
    if (!saved.ok())
        return refuse(saved.error, "The options cannot be written to \"" + isolatedPart(fileName()) + "\": " + saved.reason);
    return 0;
}

void LCOptions::readPaneSize(const platform::IniDocument& ini, const std::string& key, int def)
{
    int size = def;
    // An absent key gives def silently. An unparsable value, or one isStoredColumnWidth rejects,
    // gives def with a notice.
    if (ini.hasKey("columns", key) &&
        (!parseIniInt(ini.readString("columns", key, ""), size) || !isStoredColumnWidth(size))) {
        ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  common\\options(%d): \"%C\" in config.ini is no pane size; the pane opens at %d\n"),
                   __LINE__, key.c_str(), def));
        size = def;
    }
    setInt(key, size);
}

void LCOptions::readColumnWidths(const platform::IniDocument& ini, const std::string& list, int defCount)
{
    // An absent or unparsable count gives defCount, and the result is clamped to kMaxColumns.
    const int count = clampCount(list.c_str(), readIniInt(ini, "columns", list, defCount), kMaxColumns);
    setInt(list, count);
    for (int i = 1; i <= count; ++i) {
        const std::string key = list + std::to_string(i);
        if (!ini.hasKey("columns", key)) {
            // A width the file does not hold opens at 100.
            setInt(key, 100);
            continue;
        }
        int width = 0;
        if (!parseIniInt(ini.readString("columns", key, ""), width) || !isStoredColumnWidth(width)) {
            ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  common\\options(%d): \"%C\" in config.ini is no column width; the column fits its content\n"),
                       __LINE__, key.c_str()));
            // 0 stands for a column that fits its content.
            width = 0;
        }
        setInt(key, width);
    }
}

void LCOptions::writeColumnWidths(platform::IniDocument& ini, const std::string& list) const
{
    const int count = clampCount(list.c_str(), getInt(list), kMaxColumns);
    ini.writeString("columns", list, std::to_string(count));
    for (int i = 1; i <= count; ++i) {
        const std::string key = list + std::to_string(i);
        // A width handed over by leaveColumnWidth is not written, so the file keeps whatever it
        // holds for that key.
        if (leavesColumnWidth(key))
            continue;
        // A width isStoredColumnWidth rejects is erased, so the next load finds it missing and
        // gives 100.
        if (const int width = getInt(key); isStoredColumnWidth(width))
            ini.writeString("columns", key, std::to_string(width));
        else
            ini.eraseKey("columns", key);
    }
}

void LCOptions::leaveColumnWidth(const std::string& key)
{
    std::lock_guard guard(lock_);
    // Stays marked for the life of this object, so every later saveOptions skips this key.
    leftWidths_.insert(key);
    // The options hold no width for it: whatever the file says is not
    // the window's.
    options_[key] = "0";
}

bool LCOptions::leavesColumnWidth(const std::string& key) const
{
    std::lock_guard guard(lock_);
    return leftWidths_.count(key) != 0;
}

std::string LCOptions::escapeMultiline(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // "\r\n" becomes "!@!$", which keeps a multi-line value on one INI line.
        if (c == '\n')
            out += "!$";
        else if (c == '\r')
            out += "!@";
        else
            out += c;
    }
    return out;
}

std::string LCOptions::unescapeMultiline(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '!' followed by any other character, or one at the very end, is copied as it is.
        if (text[i] == '!' && i + 1 < text.size()) {
            if (text[i + 1] == '$') {
                out += '\n';
                ++i;
                continue;
            }
            if (text[i + 1] == '@') {
                out += '\r';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
