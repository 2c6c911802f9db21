/*
 * Records a file's device, inode, size and modification time, and keeps for each canonical path
 * the stamp a document last saw, so changedOnDisk can compare it with a fresh stat of the same
 * path. The current file lives in canonical_ and stamp_, and remember and forget move it into
 * written_. As a result, each canonical path sits in exactly one of the two places.
 */
#include "platform/FileStamp.h"

#include <filesystem>

namespace platform {

FileStamp FileStamp::of(const std::string& path)
{
    // Starts with known false and every field zero; this is what a failed stat returns, so it
    // never equals a stamp of a file that was there.
    FileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return s;
    s.known = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

bool FileStamp::operator==(const FileStamp& o) const
{
    return known == o.known && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
}

namespace {

std::string canonicalPath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    // On any error the path is used as given, so a later lookup with the same spelling still finds
    // the same entry.
    return ec ? path : p.string();
}

} // namespace

FileStamp KnownFile::stampOf(const std::string& path)
{
    return FileStamp::of(canonicalPath(path));
}

void KnownFile::remember(const std::string& path, const FileStamp& stamp)
{
    // forget first files the previous path's stamp under written_, so after a Save as the old file
    // stays guarded.
    forget();
    canonical_ = canonicalPath(path);
    stamp_ = stamp;
    // The new current path must not also sit in written_, which keeps a path in one place only.
    written_.erase(canonical_);
}

void KnownFile::rememberWritten(const std::string& path, const FileStamp& stamp)
{
    const std::string canonical = canonicalPath(path);
    // Saving again to the current file refreshes its own stamp instead of adding a written_ entry
    // for it.
    if (!canonical_.empty() && canonical == canonical_)
        stamp_ = stamp;
    else
        written_[canonical] = stamp;
}

void KnownFile::forget()
{
    if (!canonical_.empty())
        written_[canonical_] = stamp_;
    canonical_.clear();
    stamp_ = FileStamp();
}

bool KnownFile::is(const std::string& path) const
{
    return !canonical_.empty() && canonicalPath(path) == canonical_;
}

bool KnownFile::changedOnDisk(const std::string& path) const
{
    const std::string canonical = canonicalPath(path);
    const FileStamp* then = nullptr;
    if (!canonical_.empty() && canonical == canonical_) {
        then = &stamp_;
    } else if (const auto it = written_.find(canonical); it != written_.end()) {
        then = &it->second;
    }
    if (!then)
        return false;
    // Only another program's save counts: what is no file now (a folder in
    // its place) is for the save to refuse, not a question to ask.
    struct stat st {};
    if (::stat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return then->changedSince(FileStamp::of(canonical));
}

} // namespace platform
