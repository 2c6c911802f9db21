#include "platform/FileStamp.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Sets the file's modification time back to `then`, as a program that
// keeps times (rsync -t, cp -p) leaves it.
bool setModified(const std::string& path, const timespec& then)
{
    const timespec times[2] = {{0, UTIME_OMIT}, then};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

timespec modifiedOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

} // namespace

// A change of the file's attributes alone (chmod, chown, an access list or
// another extended attribute, a touch that leaves its modification time)
// counted as a change on disk: both programs asked before replacing a file
// whose contents nobody had touched. Only what tells its contents counts:
// which file it is, its size and its modification time.
TEST(KnownFile, OnlyAChangeOfTheContentsCountsAsChangedOnDisk)
{
    struct Case
    {
        const char* name;
        std::function<bool(const std::string&)> change;  // false: it could not be made
        bool changed;
    };
    const Case cases[] = {
        {"its mode", [](const std::string& p) { return ::chmod(p.c_str(), 0640) == 0; }, false},
        {"its group", [](const std::string& p) { return ::chown(p.c_str(), static_cast<uid_t>(-1), ::getegid()) == 0; },
         false},
        {"an extended attribute",
         [](const std::string& p) { return ::setxattr(p.c_str(), "user.orvanta.note", "kept", 4, 0) == 0; }, false},
        {"its times touched, the modification time kept",
         [](const std::string& p) {
             const timespec then = modifiedOf(p);
             const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
             return ::utimensat(AT_FDCWD, p.c_str(), now, 0) == 0 && setModified(p, then);
         },
         false},
        {"new contents of another size",
         [](const std::string& p) {
             const timespec then = modifiedOf(p);
             const int fd = ::open(p.c_str(), O_WRONLY | O_APPEND);
             const bool ok = fd >= 0 && ::write(fd, "more", 4) == 4;
             ::close(fd);
             return ok && setModified(p, then);
         },
         true},
        {"new contents of the same size, a later modification time",
         [](const std::string& p) {
             timespec then = modifiedOf(p);
             const int fd = ::open(p.c_str(), O_WRONLY);
             const bool ok = fd >= 0 && ::pwrite(fd, "X", 1, 0) == 1;
             ::close(fd);
             then.tv_sec += 1;
             return ok && setModified(p, then);
         },
         true},
        {"another file put in its place",
         [](const std::string& p) {
             const timespec then = modifiedOf(p);
             const std::string other = p + ".new";
             const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             const bool ok = fd >= 0 && ::write(fd, "contents", 8) == 8;
             ::close(fd);
             return ok && setModified(other, then) && ::rename(other.c_str(), p.c_str()) == 0;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("p.xml", "contents");
        const std::string path = dir.file("p.xml");
        platform::KnownFile known;
        known.remember(path, platform::KnownFile::stampOf(path));
        ASSERT_FALSE(known.changedOnDisk(path));
        ASSERT_TRUE(c.change(path)) << "the change could not be made";
        EXPECT_EQ(known.changedOnDisk(path), c.changed);
        // A file saved under another name is asked about alike.
        platform::KnownFile saved;
        dir.write("q.xml", "contents");
        const std::string other = dir.file("q.xml");
        saved.rememberWritten(other, platform::KnownFile::stampOf(other));
        ASSERT_TRUE(c.change(other));
        EXPECT_EQ(saved.changedOnDisk(other), c.changed) << "saved as";
    }
}
