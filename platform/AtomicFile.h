// Writes a whole file so that a crash leaves either the old or the new
// contents, never half: a temporary file in the same folder, flushed to disk,
// then renamed over the target. Any thread; callers serialise writes to one
// target themselves.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// Returns 0 on success, else the errno of the failing step; the target is
// untouched on failure and no temporary file is left behind. `mode` applies
// to a newly created file and to the replacement (0600 for files that hold
// scrambled secrets).
int writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode = 0644);

// As writeFileAtomically; when `path` exists, its old contents are kept as
// `backup` (replacing an older one) just before the new ones take its name.
// On failure `path` and `backup` are as they were, except when the very last
// rename fails after the backup was replaced.
int writeFileKeepingBackup(const std::string& path, const std::string& bytes, mode_t mode, const std::string& backup);

// Reads a whole file. Returns false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& bytes);

} // namespace platform
