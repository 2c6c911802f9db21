// Writes a whole file so that a crash leaves either the old or the new
// contents, never half: a temporary file in the same folder, flushed to disk,
// then renamed over the target. Reads a whole file with the limits a reader
// of user-named files needs. Any thread; callers serialise writes to one
// target themselves.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace platform {

// Every file the programs write whole goes through saveDocumentFile below:
// a file replaced keeps its owner, group, mode, access list (ACL) and other
// extended attributes, or is not replaced.

// As saveDocumentFile without a backup; returns 0 on success, else the
// errno of the failing step; the target is untouched on failure and no
// temporary file is left behind. A file made anew gets what its folder
// gives one made with `mode` (createInFolder in platform/FileAttributes.h:
// 0600 for files that hold scrambled secrets).
int writeFileAtomically(const std::string& path, const std::string& bytes, mode_t mode = 0666);

// As writeFileAtomically, for a file others must not be able to change
// (a unit file systemd runs as root): the file, made anew or in the place
// of another, is this process's user's and group's with exactly `mode` and
// no access list, whatever its folder or the file replaced gives.
int writeFileWithExactMode(const std::string& path, const std::string& bytes, mode_t mode);

// As writeFileAtomically; when `path` exists, its old contents are kept as
// `backup` (replacing an older one) just before the new ones take its name.
// On failure `path` and `backup` are as they were, except when the very last
// rename fails after the backup was replaced.
int writeFileKeepingBackup(const std::string& path, const std::string& bytes, mode_t mode, const std::string& backup);

// The outcome of saving a document: 0, or the errno of the failing step with
// a text that names the file or the folder at fault, fit to be shown after
// "could not be saved to <path>: ".
struct SaveResult
{
    int error = 0;
    std::string reason;
    bool ok() const { return error == 0; }
};

// Saves a document the user named (a project file), atomically, over what
// the name stands for: a symbolic link is followed to the file it names and
// stays a link; the file replaced keeps its owner, group, mode, access list
// (ACL) and the other extended attributes this process can give (a file
// whose owner, group or access list this process cannot give the new one is
// refused with the errno of that step); a file made anew gets what its
// folder gives one made with `newFileMode` (createInFolder); a file
// that may not be written (no write permission for this process, or none
// for anybody) is refused with EACCES and left alone. With a non-empty
// `backupSuffix` the old contents are kept beside the file replaced under
// its name followed by the suffix (a link to it, or a copy with the same
// owner, group, mode and attributes). A refused save leaves no file behind.
SaveResult saveDocumentFile(const std::string& path, const std::string& bytes, mode_t newFileMode,
                            const std::string& backupSuffix = {});

// What saveDocumentFile would refuse before it makes anything, with its
// reason: a link it may not follow, a name that stands for no regular file
// (a folder, a FIFO, a socket, a device: "the file is a FIFO (named pipe),
// not a regular file"), a file write-protected or with a chattr flag that
// lets no save replace it. Asked before the user is asked whether to
// replace the file, so that no question offers what cannot be done. OK for
// a file that may be replaced and for a name not taken.
SaveResult saveRefusal(const std::string& path);

// The largest file readWholeFile reads: 256 MiB.
inline constexpr std::size_t kWholeFileLimit = std::size_t(256) << 20;

// Reads a whole regular file (a /proc or /sys file too, whose size shows
// only by reading). False when it cannot be opened or read (errno tells
// why), when it is no regular file (EISDIR for a folder, EINVAL for a FIFO,
// a device or a socket; it is never read, so a FIFO cannot block) and when
// it holds more than `limit` bytes (EFBIG).
bool readWholeFile(const std::string& path, std::string& bytes, std::size_t limit = kWholeFileLimit);
// As above; `why` receives a text fit to be shown after "<path> could not
// be read: ".
bool readWholeFile(const std::string& path, std::string& bytes, std::string& why, std::size_t limit = kWholeFileLimit);

} // namespace platform
