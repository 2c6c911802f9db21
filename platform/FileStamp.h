// What tells that another program saved a file: its identity, size and
// modification time, taken when a document was read or written. A change
// of its attributes alone (its mode, owner, access list or other extended
// attributes: the inode change time) leaves the contents as they were and
// is no change. A value; any thread.
#pragma once

#include <map>
#include <string>
#include <sys/stat.h>

namespace platform {

struct FileStamp
{
    bool known = false;  // false: the file was not there (or not to be seen)
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};

    static FileStamp of(const std::string& path);
    bool operator==(const FileStamp& other) const;
    // True when the file is there now and is not the one stamped: written
    // or replaced since. A file gone since counts as unchanged, since a
    // save then replaces nothing.
    bool changedSince(const FileStamp& now) const { return now.known && !(now == *this); }
};

// The file a document was opened from or last saved to, and how it was
// then, and the other files it was read from or saved to before (a Save
// as): the one check, in orv and the project file tool alike, that a save
// would replace what another program saved since. A value; any thread.
class KnownFile
{
public:
    // The stamp of the file the path leads to (through links). Taken before
    // the file is read, so that a change during the read counts.
    static FileStamp stampOf(const std::string& path);

    // From now on the path's file is the document's, as the stamp found it;
    // the one before stays known as written.
    void remember(const std::string& path, const FileStamp& stamp);
    // The document was saved to the path, which stays another file (the
    // project file tool's save under another name): known as written.
    void rememberWritten(const std::string& path, const FileStamp& stamp);
    // The document has no file any more; the files it had stay known.
    void forget();
    // The path leads to the remembered file.
    bool is(const std::string& path) const;
    // The path leads to the remembered file, or to one known as written,
    // and a file is there that was written or replaced since.
    bool changedOnDisk(const std::string& path) const;

private:
    std::string canonical_;
    FileStamp stamp_;
    std::map<std::string, FileStamp> written_;  // by canonical path
};

} // namespace platform
