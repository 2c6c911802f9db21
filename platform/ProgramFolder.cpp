/*
 * Finds the executable's folder through the /proc/self/exe link, and tests with access whether a
 * folder may be written and searched.
 */
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <unistd.h>

namespace platform {

std::string programFolder()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return exe.parent_path().string();
}

bool folderWritable(const std::string& folder)
{
    return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace platform
