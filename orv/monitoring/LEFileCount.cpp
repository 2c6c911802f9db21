/*
 * Counts the entries of a device folder. check reads the flags and the "count" threshold into
 * members first, because count_files, which lists one folder and calls itself for each subfolder
 * when descending, reads them on every level. The total is then compared by "rule".
 */
#include "monitoring/LEFileCount.h"

#include "common/LCError.h"
#include "monitoring/LEFileAccess.h"
#include "monitoring/LEThresholdRule.h"

#include <cstdint>
#include <cstdio>
#include <vector>

LEFileCount::~LEFileCount() = default;

int LEFileCount::count_files(const std::string& folder)
{
    // A path past kMaxPath counts 0 unopened, so the descent ends once joined paths grow that
    // long.
    if (folder.size() > kMaxPath)
        return 0;
    std::vector<LEFileAccess::Entry> entries;
    if (files().list(folder, entries) != 0)
        throw LCError("Can not open folder.");
    const char separator = LEFileAccess::is_unc(folder) ? '\\' : '/';
    // UNC paths join with a backslash, others with a slash, without doubling one: "/a/" and "b"
    // give "/a/b".
    const std::string prefix = !folder.empty() && folder.back() == separator ? folder : folder + separator;
    int count = 0;
    for (const LEFileAccess::Entry& e : entries) {
        if (!e.directory) {
            ++count;
            continue;
        }
        if (countSubfolders_)
            ++count;
        if (descend_)
            count += count_files(prefix + e.name);
    }
    return count;
}

int LEFileCount::check()
{
    countSubfolders_ = param("subfolders") == "set";
    descend_ = param("look") == "set";
    const auto threshold = static_cast<std::int32_t>(number("count"));
    const int count = count_files(device_path(param("name")));
    char text[64];
    std::snprintf(text, sizeof text, "Number of files in folder is %d.", count);
    set_status_text(text);
    return LEThresholdRule::compare(param("rule"), count, threshold);
}
