#include "platform/FileStamp.h"

#include <filesystem>

namespace platform {

FileStamp FileStamp::of(const std::string& path)
{
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.known = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

bool FileStamp::operator==(const FileStamp& o) const
{
    return known == o.known && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

namespace {

std::string canonicalPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

} // namespace

FileStamp KnownFile::stampOf(const std::string& path)
{
    return FileStamp::of(canonicalPath(path));
}

void KnownFile::remember(const std::string& path, const FileStamp& stamp)
{
    canonical_ = canonicalPath(path);
    stamp_ = stamp;
}

void KnownFile::forget()
{
    canonical_.clear();
    stamp_ = FileStamp();
}

bool KnownFile::is(const std::string& path) const
{
    return !canonical_.empty() && canonicalPath(path) == canonical_;
}

bool KnownFile::changedOnDisk(const std::string& path) const
{
    if (!is(path))
        return false;
    // Only another program's save counts: what is no file now (a folder in
    // its place) is for the save to refuse, not a question to ask.
    struct stat st {};
    if (::stat(canonical_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return stamp_.changedSince(FileStamp::of(canonical_));
}

} // namespace platform
