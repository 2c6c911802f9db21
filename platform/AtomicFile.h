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

// Reads a whole file. Returns false when it cannot be opened or read.
bool readWholeFile(const std::string& path, std::string& bytes);

} // namespace platform
