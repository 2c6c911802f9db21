/*
 * Reports whether a device path names a file that stat reaches; "what" picks whether that outcome
 * is green or red.
 */
#include "monitoring/LEFileExistence.h"

#include "monitoring/LEFileAccess.h"

LEFileExistence::~LEFileExistence() = default;

int LEFileExistence::check()
{
    // Every reason the file cannot be reached counts as its absence.
    LEFileAccess::Info info;
    const bool exists = files().stat(device_path(param("name")), info) == 0 && !info.directory;
    set_status_text(exists ? "File exists." : "File does not exist.");
    const std::string what = param("what");
    if (what == "exist")
        return exists ? ColorGreen : ColorRed;
    if (what == "not_exist")
        return exists ? ColorRed : ColorGreen;
    // Any "what" other than "exist" or "not_exist" is red.
    return ColorRed;
}
