#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"
#include "AsUser.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <csignal>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

int entries(const TempDir& dir)
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

// The file system's flags of `path` (lsattr's), or -1 where it keeps none.
long flagsOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    const bool read = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return read ? static_cast<long>(static_cast<unsigned>(flags)) : -1;
}

bool setFlags(const std::string& path, unsigned flags)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int value = static_cast<int>(flags);
    const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &value) == 0;
    if (fd >= 0)
        ::close(fd);
    return set;
}

} // namespace

TEST(AtomicFile, KeepsTheOldContentsAsBackupReplacingAnOlderOne)
{
    TempDir dir;
    const std::string path = dir.file("p.xml");
    const std::string bak = path + ".bak";

    ASSERT_EQ(platform::writeFileKeepingBackup(path, "first", 0600, bak), 0);
    EXPECT_EQ(dir.read("p.xml"), "first");
    EXPECT_FALSE(std::filesystem::exists(bak)) << "nothing to keep yet";

    dir.write("p.xml.bak", "ancient");
    ASSERT_EQ(platform::writeFileKeepingBackup(path, "second", 0600, bak), 0);
    EXPECT_EQ(dir.read("p.xml"), "second");
    EXPECT_EQ(dir.read("p.xml.bak"), "first");
    ASSERT_EQ(platform::writeFileKeepingBackup(path, "third", 0600, bak), 0);
    EXPECT_EQ(dir.read("p.xml.bak"), "second");
    EXPECT_EQ(entries(dir), 2) << "no temporary file is left";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, AFailedWriteLeavesFileAndBackupAsTheyWere)
{
    TempDir dir;
    const std::string path = dir.file("p.xml");
    dir.write("p.xml", "current");
    dir.write("p.xml.bak", "older");

    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &small);
    const int err = platform::writeFileKeepingBackup(path, std::string(100, 'x'), 0600, path + ".bak");
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(dir.read("p.xml"), "current");
    EXPECT_EQ(dir.read("p.xml.bak"), "older");
    EXPECT_EQ(entries(dir), 2);
}

TEST(AtomicFile, ReadsEveryByteOfAFileLargerThanOneRead)
{
    TempDir dir;
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 256);
    dir.write("big.bin", content);
    std::string read = "left over";
    ASSERT_TRUE(platform::readWholeFile(dir.file("big.bin"), read));
    EXPECT_EQ(read, content);
    dir.write("empty", "");
    ASSERT_TRUE(platform::readWholeFile(dir.file("empty"), read));
    EXPECT_EQ(read, "");
}

TEST(AtomicFile, WhatCannotBeReadIsFalseWithTheReason)
{
    TempDir dir;
    // A directory opens but fails its first read: a stream buffer iterator
    // throws there, which would end a process reading a path that names one.
    struct Case
    {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir.path(), EISDIR},
        {dir.file("missing"), ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string read;
        errno = 0;
        EXPECT_FALSE(platform::readWholeFile(c.path, read));
        EXPECT_EQ(errno, c.error);
    }
}

namespace {

struct RefusedRead
{
    const char* name;
    std::string path;
    int error;
    const char* says;
};

} // namespace

// A FIFO named like a project blocked the load for ever; a link to
// /dev/zero read until memory ran out.
TEST(AtomicFile, RefusesSpecialFilesAndFilesPastTheLimitWithAReason)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe.xml").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.xml"));
    dir.write("big.xml", std::string(5000, 'x'));
    const RefusedRead cases[] = {
        {"FIFO", dir.file("pipe.xml"), EINVAL, "it is a FIFO (named pipe), not a regular file"},
        {"link to /dev/zero", dir.file("zero.xml"), EINVAL, "it is a character device, not a regular file"},
        {"folder", dir.path(), EISDIR, "it is a folder"},
        {"past the limit", dir.file("big.xml"), EFBIG, "it is larger than the 4096 bytes this program reads"},
    };
    for (const RefusedRead& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "left over";
        std::string why;
        errno = 0;
        EXPECT_FALSE(platform::readWholeFile(c.path, bytes, why, 4096));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(why, c.says);
        EXPECT_TRUE(bytes.empty() || bytes == "left over");
    }
    std::string bytes;
    EXPECT_TRUE(platform::readWholeFile(dir.file("big.xml"), bytes, 5000));
    EXPECT_EQ(bytes.size(), 5000u);
}

TEST(AtomicFile, AFileWithoutASizeIsHeldToTheLimitWhileItIsRead)
{
    // /proc files show the size 0 and are read to their end.
    std::string bytes;
    std::string why;
    ASSERT_TRUE(platform::readWholeFile("/proc/self/status", bytes, why)) << why;
    EXPECT_NE(bytes.find("Pid:"), std::string::npos);
    EXPECT_FALSE(platform::readWholeFile("/proc/self/status", bytes, why, 16));
    EXPECT_EQ(errno, EFBIG);
}

// Saving replaced the owner and mode of the file saved over, replaced a
// link by a file and a write-protected file without a word, and blamed the
// file when the folder was at fault.
TEST(AtomicFile, SavingADocumentKeepsOwnerModeAndLinksAndRefusesWriteProtection)
{
    TempDir dir;
    const std::string project = dir.file("p.xml");
    dir.write("p.xml", "old");
    // Owner and group apart, so that a save that swapped them shows.
    ASSERT_EQ(::chown(project.c_str(), 65534, 4321), 0);
    ASSERT_EQ(::chmod(project.c_str(), 0644), 0);
    platform::SaveResult r = platform::saveDocumentFile(project, "new", 0600, ".bak");
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_EQ(dir.read("p.xml"), "new");
    EXPECT_EQ(dir.read("p.xml.bak"), "old");
    EXPECT_EQ(fileStat(project).st_uid, 65534u);
    EXPECT_EQ(fileStat(project).st_gid, 4321u);
    EXPECT_EQ(fileStat(project).st_mode & 07777, 0644u);

    ASSERT_TRUE(platform::saveDocumentFile(dir.file("fresh.xml"), "x", 0600).ok());
    EXPECT_EQ(fileStat(dir.file("fresh.xml")).st_mode & 07777, 0600u) << "a new file holds secrets";

    std::filesystem::create_directory(dir.file("real"));
    dir.write("real/target.xml", "before");
    std::filesystem::create_symlink("real/target.xml", dir.file("link.xml"));
    r = platform::saveDocumentFile(dir.file("link.xml"), "through", 0600, ".bak");
    ASSERT_TRUE(r.ok()) << r.reason;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.xml")));
    EXPECT_EQ(dir.read("real/target.xml"), "through");
    EXPECT_EQ(dir.read("real/target.xml.bak"), "before");

    // Protected from everybody: root too is refused.
    dir.write("locked.xml", "kept");
    ASSERT_EQ(::chmod(dir.file("locked.xml").c_str(), 0444), 0);
    r = platform::saveDocumentFile(dir.file("locked.xml"), "lost", 0600);
    EXPECT_EQ(r.error, EACCES);
    EXPECT_EQ(r.reason, "the file is write-protected");
    EXPECT_EQ(dir.read("locked.xml"), "kept");
    EXPECT_EQ(entries(dir), 6) << "no temporary file is left";
}

TEST(AtomicFile, ASaveOverSomethingElseThanAFileSaysWhatItIs)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe.xml").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.xml"));
    std::filesystem::create_symlink(dir.file("pipe.xml"), dir.file("link.xml"));
    const struct
    {
        const char* name;
        int error;
        const char* says;
    } kCases[] = {
        {"pipe.xml", EINVAL, "the file is a FIFO (named pipe), not a regular file"},
        {"folder.xml", EISDIR, "the file is a folder, not a regular file"},
        {"link.xml", EINVAL, "the file it links to, PIPE, is a FIFO (named pipe), not a regular file"},
        {"locked.xml", EACCES, "the file is write-protected"},
        {"plain.xml", 0, ""},
        {"new.xml", 0, ""},
    };
    dir.write("locked.xml", "kept");
    ASSERT_EQ(::chmod(dir.file("locked.xml").c_str(), 0444), 0);
    dir.write("plain.xml", "old");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string says = c.says;
        if (const auto at = says.find("PIPE"); at != std::string::npos)
            says.replace(at, 4, dir.file("pipe.xml"));
        // Asked before a save (and its question): the same answer the
        // save gives, and nothing made.
        const platform::SaveResult before = platform::saveRefusal(dir.file(c.name));
        EXPECT_EQ(before.error, c.error);
        EXPECT_EQ(before.reason, says);
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.xml")));
        const platform::SaveResult r = platform::saveDocumentFile(dir.file(c.name), "x", 0600);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.reason, says);
    }
}

TEST(AtomicFile, AnOrdinaryUserIsToldWhetherTheFileOrTheFolderIsProtected)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    // root's file, writable by its owner only, in a folder everybody may write.
    std::filesystem::create_directory(dir.file("open"));
    ::chmod(dir.file("open").c_str(), 0777);
    dir.write("open/root.xml", "root's");
    ::chmod(dir.file("open/root.xml").c_str(), 0644);
    // A file everybody may write, in a folder nobody but root may change.
    std::filesystem::create_directory(dir.file("shut"));
    dir.write("shut/shared.xml", "shared");
    ::chmod(dir.file("shut/shared.xml").c_str(), 0666);
    ::chmod(dir.file("shut").c_str(), 0755);

    struct Case
    {
        const char* name;
        std::string path;
        std::string reason;
        std::string kept;
    };
    const Case cases[] = {
        {"another user's file", dir.file("open/root.xml"), "the file is write-protected (Permission denied)", "root's"},
        {"a folder that takes no file", dir.file("shut/shared.xml"),
         "no new file can be made in the folder " + dir.file("shut") + ": Permission denied", "shared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = asNobody([&] {
            const platform::SaveResult r = platform::saveDocumentFile(c.path, "nobody's", 0600);
            return std::to_string(r.error) + "|" + r.reason;
        });
        EXPECT_EQ(said, std::to_string(EACCES) + "|" + c.reason);
        EXPECT_EQ(dir.read(c.path.substr(dir.path().size() + 1)), c.kept);
    }
}

namespace {

std::vector<std::string> names(const std::string& folder)
{
    std::vector<std::string> list;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        list.push_back(e.path().filename().string());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// As nobody, saving over root's group-writable file in a folder of its
// group left the file nobody's; in a sticky folder every refused save left
// one more "p.xml.bak.tmp-XXXXXX", a link to root's file nobody could take
// away. A file that cannot keep its owner is refused, and a refused save
// leaves the folder as it was.
TEST(AtomicFile, AFileThatWouldChangeItsOwnerIsRefusedAndLeavesNothingBehind)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("group"));
    ASSERT_EQ(::chown(dir.file("group").c_str(), 0, 65534), 0);
    ASSERT_EQ(::chmod(dir.file("group").c_str(), 0775), 0);
    std::filesystem::create_directory(dir.file("sticky"));
    ASSERT_EQ(::chmod(dir.file("sticky").c_str(), 01777), 0);

    struct Case
    {
        const char* name;
        std::string folder;
        mode_t mode;
    };
    const Case cases[] = {
        {"a folder of the file's group", dir.file("group"), 0660},
        {"a sticky folder", dir.file("sticky"), 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string project = c.folder + "/p.xml";
        dir.write(project.substr(dir.path().size() + 1), "root's");
        ASSERT_EQ(::chown(project.c_str(), 0, 65534), 0);
        ASSERT_EQ(::chmod(project.c_str(), c.mode), 0);
        const std::vector<std::string> before = names(c.folder);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::string said = asNobody([&] {
                const platform::SaveResult r = platform::saveDocumentFile(project, "nobody's", 0600, ".bak");
                return std::to_string(r.error) + "|" + r.reason;
            });
            EXPECT_EQ(said, std::to_string(EPERM) +
                                "|the file belongs to user root and group nogroup, which a file saved by this user cannot keep");
        }
        EXPECT_EQ(dir.read(project.substr(dir.path().size() + 1)), "root's");
        EXPECT_EQ(fileStat(project).st_uid, 0u);
        EXPECT_EQ(fileStat(project).st_gid, 65534u);
        EXPECT_EQ(names(c.folder), before) << "nothing is left behind";
    }
}

namespace {

// A POSIX access list as the kernel keeps it in "system.posix_acl_access":
// the owner rw, user 1234 rw, the group r, the mask rw, others nothing.
std::string accessListGivingOneUserWrite(uint16_t groupPermission = 4)
{
    std::string bytes;
    const auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        bytes.push_back(static_cast<char>(tag & 0xff));
        bytes.push_back(static_cast<char>(tag >> 8));
        bytes.push_back(static_cast<char>(perm & 0xff));
        bytes.push_back(static_cast<char>(perm >> 8));
        put32(id);
    };
    put32(2);                     // version
    entry(0x01, 6, 0xffffffff);   // owner
    entry(0x02, 6, 1234);         // user 1234
    entry(0x04, groupPermission, 0xffffffff);  // group
    entry(0x10, 6, 0xffffffff);   // mask
    entry(0x20, 0, 0xffffffff);   // others
    return bytes;
}

std::string attributeOf(const std::string& path, const char* name)
{
    std::string value(256, '\0');
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n < 0)
        return "none";
    value.resize(static_cast<std::size_t>(n));
    return value;
}

} // namespace

// A save as the file's owner gave the new file the user's primary group
// and dropped its access list: a 0640 file whose list let one colleague
// write came back 0660 without it; that colleague lost access and the group
// gained write. Every way of writing a whole file keeps owner, group
// (also a shared group that is not the user's primary one), mode, access
// list and the other extended attributes.
TEST(AtomicFile, AWholeFileWriteKeepsGroupModeAccessListAndAttributes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("home"));
    ASSERT_EQ(::chown(dir.file("home").c_str(), kNobodyUid, kNogroupGid), 0);
    const gid_t shared = 4321;
    const std::string acl = accessListGivingOneUserWrite();

    struct Writer
    {
        const char* name;
        std::function<std::string(const std::string&)> write;
    };
    const Writer writers[] = {
        {"project save with backup",
         [](const std::string& path) { return platform::saveDocumentFile(path, "new", 0600, ".bak").reason; }},
        {"whole-file write", [](const std::string& path) {
             const int err = platform::writeFileAtomically(path, "new", 0600);
             return err == 0 ? std::string() : std::to_string(err);
         }}};
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string path = dir.file("home/shared.xml");
        dir.write("home/shared.xml", "old");
        ASSERT_EQ(::chown(path.c_str(), kNobodyUid, shared), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
        ASSERT_EQ(::setxattr(path.c_str(), "user.orvanta.note", "kept", 4, 0), 0);
        const mode_t mode = fileStat(path).st_mode & 07777;

        EXPECT_EQ(runAsUser(kNobodyUid, kNogroupGid, {shared}, [&] { return w.write(path); }), "");
        EXPECT_EQ(dir.read("home/shared.xml"), "new");
        EXPECT_EQ(fileStat(path).st_uid, kNobodyUid);
        EXPECT_EQ(fileStat(path).st_gid, shared) << "the shared group, not the user's primary one";
        EXPECT_EQ(fileStat(path).st_mode & 07777, mode);
        EXPECT_EQ(attributeOf(path, "system.posix_acl_access"), acl);
        EXPECT_EQ(attributeOf(path, "user.orvanta.note"), "kept");
        std::filesystem::remove(dir.file("home/shared.xml.bak"));
    }
}

// In a group-shared folder (setgid, group-writable) a member could not save
// config.ini or a project file another member had made group-writable: the
// new file could not keep the other member as its owner, so the save was
// refused, the service's own included. A member's save replaces it: the
// owner becomes the saver, group, mode and access list stay. Where the
// folder is not shared that way, or the file is not the group's to write,
// the refusal stands.
TEST(AtomicFile, AMemberReplacesAnotherMembersFileInAGroupSharedFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    constexpr gid_t kTeam = 4363;
    constexpr uid_t kOtherMember = 4364;
    struct Setup
    {
        const char* name;
        mode_t folderMode;
        mode_t fileMode;
        uint16_t groupPermission;  // the group's entry in the file's access list
        bool replaced;
    };
    const Setup setups[] = {
        {"a group-shared folder, the group's file", 02775, 0660, 6, true},
        {"a group-shared folder, a file the group only reads", 02775, 0640, 4, false},
        {"a folder without its setgid bit", 0775, 0660, 6, false},
    };
    struct Saver
    {
        const char* name;
        std::function<std::string(const std::string&)> save;
    };
    const Saver savers[] = {
        {"project save with backup",
         [](const std::string& path) { return platform::saveDocumentFile(path, "new", 0600, ".bak").reason; }},
        {"options save", [](const std::string& path) { return platform::saveDocumentFile(path, "new", 0600).reason; }},
    };
    for (const Setup& setup : setups) {
        for (const Saver& saver : savers) {
            SCOPED_TRACE(std::string(setup.name) + ", " + saver.name);
            const std::string acl = accessListGivingOneUserWrite(setup.groupPermission);
            TempDir dir;
            ::chmod(dir.path().c_str(), 0755);
            const std::string folder = dir.file("team");
            std::filesystem::create_directory(folder);
            ASSERT_EQ(::chown(folder.c_str(), 0, kTeam), 0);
            ASSERT_EQ(::chmod(folder.c_str(), setup.folderMode), 0);
            const std::string path = dir.file("team/config.ini");
            dir.write("team/config.ini", "old");
            ASSERT_EQ(::chown(path.c_str(), kOtherMember, kTeam), 0);
            ASSERT_EQ(::chmod(path.c_str(), setup.fileMode), 0);
            ASSERT_EQ(::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
            const mode_t mode = fileStat(path).st_mode & 07777;

            const std::string reason = runAsUser(kNobodyUid, kNogroupGid, {kTeam}, [&] { return saver.save(path); });
            if (setup.replaced) {
                EXPECT_EQ(reason, "");
                EXPECT_EQ(dir.read("team/config.ini"), "new");
                EXPECT_EQ(fileStat(path).st_uid, kNobodyUid) << "the saver's";
                EXPECT_EQ(fileStat(path).st_gid, kTeam);
                EXPECT_EQ(fileStat(path).st_mode & 07777, mode);
                EXPECT_EQ(attributeOf(path, "system.posix_acl_access"), acl);
            } else {
                EXPECT_NE(reason, "");
                EXPECT_EQ(dir.read("team/config.ini"), "old");
                EXPECT_EQ(fileStat(path).st_uid, kOtherMember);
            }
        }
    }
}

// Root saving over the service user's file left it root's; a file root
// makes in that user's folder is the user's.
TEST(AtomicFile, RootKeepsAnotherUsersFileTheirsAndMakesNewOnesTheFolderOwners)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    std::filesystem::create_directory(dir.file("home"));
    ASSERT_EQ(::chown(dir.file("home").c_str(), kNobodyUid, kNogroupGid), 0);
    dir.write("home/config.ini", "[mail]\nsmtp=mail.corp.example\n");
    const std::string present = dir.file("home/config.ini");
    ASSERT_EQ(::chown(present.c_str(), kNobodyUid, kNogroupGid), 0);
    ASSERT_EQ(::chmod(present.c_str(), 0600), 0);
    ASSERT_EQ(platform::writeFileAtomically(present, "[mail]\nsmtp=other\n", 0600), 0);
    ASSERT_EQ(platform::writeFileAtomically(dir.file("home/new.ini"), "x", 0600), 0);
    for (const char* name : {"home/config.ini", "home/new.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fileStat(dir.file(name)).st_uid, kNobodyUid);
        EXPECT_EQ(fileStat(dir.file(name)).st_gid, kNogroupGid);
        EXPECT_EQ(fileStat(dir.file(name)).st_mode & 07777, 0600u);
    }
    // Root's own folder keeps root's new files root's.
    ASSERT_EQ(platform::writeFileAtomically(dir.file("root.ini"), "x", 0600), 0);
    EXPECT_EQ(fileStat(dir.file("root.ini")).st_uid, 0u);
}

// In a sticky folder another user's backup cannot be replaced: the refusal
// said only "Operation not permitted".
TEST(AtomicFile, ABackupOfAnotherUserIsRefusedNamingItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("sticky"));
    ASSERT_EQ(::chmod(dir.file("sticky").c_str(), 01777), 0);
    dir.write("sticky/p.xml", "nobody's");
    ASSERT_EQ(::chown(dir.file("sticky/p.xml").c_str(), kNobodyUid, kNogroupGid), 0);
    dir.write("sticky/p.xml.bak", "root's backup");
    const std::string said = asNobody([&] {
        const platform::SaveResult r = platform::saveDocumentFile(dir.file("sticky/p.xml"), "new", 0600, ".bak");
        return std::to_string(r.error) + "|" + r.reason;
    });
    EXPECT_EQ(said, std::to_string(EPERM) + "|the backup " + dir.file("sticky/p.xml.bak") +
                        " cannot be made: the backup belongs to user root and group root, and this user may not "
                        "replace it in the folder " + dir.file("sticky"));
    EXPECT_EQ(dir.read("sticky/p.xml"), "nobody's");
    EXPECT_EQ(dir.read("sticky/p.xml.bak"), "root's backup");
}

// A member of the group sharing the service's folder put a link to a file
// of the service user's own in maintain.log's place: the service appended
// its lines to that file. In a folder others may write, a link of a third
// user's is not followed, by any route that writes; this user's, the
// folder owner's and root's are.
// A save made its new file in the old one's place without the old one's
// file system flags (chattr "d", "A", ...), and said nothing. The new file
// takes those a file's owner may set; a flag it cannot take refuses the
// save with the reason, and "a" or "i", which let no new file take the
// name, refuse it before anything is made.
TEST(AtomicFile, ASaveKeepsTheFilesChattrFlagsOrSaysWhy)
{
    TempDir dir;
    dir.write("probe", "x");
    const long plain = flagsOf(dir.file("probe"));
    if (plain < 0 || !setFlags(dir.file("probe"), static_cast<unsigned>(plain) | FS_NODUMP_FL))
        GTEST_SKIP() << "the file system of " << dir.path() << " keeps no flags";
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* name;
        unsigned flags;
        std::string refused;  // the reason; empty: saved
    };
    const Case cases[] = {
        {"no dump, no access time", FS_NODUMP_FL | FS_NOATIME_FL, ""},
        {"secure deletion, undeletion, synchronous updates", FS_SECRM_FL | FS_UNRM_FL | FS_SYNC_FL, ""},
        {"append only", FS_APPEND_FL, "the file has the attribute \"a\" (chattr), which lets no save replace it"},
        {"immutable", FS_IMMUTABLE_FL, "the file has the attribute \"i\" (chattr), which lets no save replace it"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("doc.xml");
        std::filesystem::remove(path);
        std::filesystem::remove(dir.file("doc.xml.bak"));
        dir.write("doc.xml", "old");
        const unsigned before = static_cast<unsigned>(flagsOf(path)) | c.flags;
        if (!setFlags(path, before)) {
            ASSERT_FALSE(root) << "root sets every one of them";
            continue;
        }
        const platform::SaveResult r = platform::saveDocumentFile(path, "new", 0660, ".bak");
        const long after = flagsOf(path);
        (void)setFlags(path, static_cast<unsigned>(plain));  // else the folder cannot be removed
        if (c.refused.empty()) {
            EXPECT_TRUE(r.ok()) << r.reason;
            EXPECT_EQ(dir.read("doc.xml"), "new");
            EXPECT_EQ(static_cast<unsigned>(after), before) << std::hex << "now " << after;
            EXPECT_EQ(dir.read("doc.xml.bak"), "old");
        } else {
            EXPECT_EQ(r.error, EPERM);
            EXPECT_EQ(r.reason, c.refused);
            EXPECT_EQ(dir.read("doc.xml"), "old");
            EXPECT_EQ(entries(dir), 2) << "nothing left beside it";
        }
    }

    // "j" only root may set: another user's save of a file with it is
    // refused, naming it, and leaves the file as it was.
    if (!root)
        return;
    ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kNogroupGid), 0);
    std::filesystem::remove(dir.file("doc.xml.bak"));
    dir.write("doc.xml", "old");
    ASSERT_EQ(::chown(dir.file("doc.xml").c_str(), kNobodyUid, kNogroupGid), 0);
    if (!setFlags(dir.file("doc.xml"), static_cast<unsigned>(plain) | FS_JOURNAL_DATA_FL))
        return;  // a file system that takes no "j" (ext4 mounted with journalled data, or none)
    const std::string said = asNobody([&] {
        const platform::SaveResult r = platform::saveDocumentFile(dir.file("doc.xml"), "new", 0660);
        return r.ok() ? std::string("saved") : r.reason;
    });
    EXPECT_EQ(said, "the file has the attributes \"j\" (chattr), which the new file cannot take: " +
                        std::string(std::strerror(EPERM)));
    EXPECT_EQ(dir.read("doc.xml"), "old");
    EXPECT_EQ(entries(dir), 2) << "no new file left";
}

TEST(AtomicFile, ALinkAnotherUserPutInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as other users";
    constexpr uid_t kMember = 4242;
    constexpr gid_t kTeam = 4343;
    constexpr uid_t kOwner = 4244;
    TempDir dir;  // the service user's home
    ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kNogroupGid), 0);
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("shared"));
    ASSERT_EQ(::chown(dir.file("shared").c_str(), kOwner, kTeam), 0);
    ASSERT_EQ(::chmod(dir.file("shared").c_str(), 02775), 0);
    dir.write("precious.txt", "secret");
    ASSERT_EQ(::chown(dir.file("precious.txt").c_str(), kNobodyUid, kNogroupGid), 0);
    ASSERT_EQ(::chmod(dir.file("precious.txt").c_str(), 0600), 0);
    struct Case
    {
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {{kMember, false}, {kNobodyUid, true}, {kOwner, true}, {0, true}};
    using Write = std::function<int(const std::string&)>;
    const std::pair<const char*, Write> routes[] = {
        {"append", [](const std::string& path) {
             const int fd = platform::openToAppend(path, 0666);
             const int err = fd < 0 ? errno : (::write(fd, "line\n", 5) == 5 ? 0 : errno);
             if (fd >= 0)
                 ::close(fd);
             return err;
         }},
        {"save", [](const std::string& path) { return platform::saveDocumentFile(path, "saved", 0666).error; }},
    };
    for (const Case& c : cases)
        for (const auto& [route, write] : routes) {
            SCOPED_TRACE(std::string(route) + " through a link of " + std::to_string(c.linkOwner));
            dir.write("precious.txt", "secret");
            const std::string link = dir.file("shared/maintain.log");
            ::unlink(link.c_str());
            ASSERT_EQ(::symlink(dir.file("precious.txt").c_str(), link.c_str()), 0);
            ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, kTeam), 0);
            const std::string result = runAsUser(kNobodyUid, kNogroupGid, {kTeam}, [&] {
                return std::to_string(write(link));
            });
            EXPECT_EQ(result, c.followed ? "0" : std::to_string(EPERM));
            EXPECT_EQ(dir.read("precious.txt") == "secret", !c.followed) << dir.read("precious.txt");
        }
}

// The service user made "config.ini" and "maintain.log" links to a file of
// root's in its own folder; a desktop run as root then wrote the options
// and appended its log lines to root's file.
TEST(AtomicFile, RootDoesNotWriteThroughAnotherUsersLinkToAFileNotTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("home"));
    ASSERT_EQ(::chown(dir.file("home").c_str(), kNobodyUid, kNogroupGid), 0);
    dir.write("root.txt", "root's");
    ASSERT_EQ(::chmod(dir.file("root.txt").c_str(), 0600), 0);
    dir.write("home/own.ini", "nobody's");
    ASSERT_EQ(::chown(dir.file("home/own.ini").c_str(), kNobodyUid, kNogroupGid), 0);
    const auto link = [&](const std::string& name, const std::string& to, uid_t owner) {
        ASSERT_EQ(::symlink(to.c_str(), dir.file(name).c_str()), 0);
        ASSERT_EQ(::lchown(dir.file(name).c_str(), owner, kNogroupGid), 0);
    };
    link("home/config.ini", dir.file("root.txt"), kNobodyUid);
    link("home/maintain.log", "../root.txt", kNobodyUid);
    link("home/chain.ini", "config.ini", kNobodyUid);
    link("home/mine.ini", "own.ini", kNobodyUid);
    link("home/fresh.ini", "made.ini", kNobodyUid);
    link("home/admin.ini", dir.file("root.txt"), 0);
    // A file not made yet, in a folder that is root's: whose the file would
    // be is asked of the folder.
    link("home/outside.ini", dir.file("new.ini"), kNobodyUid);

    for (const char* name : {"home/config.ini", "home/chain.ini"}) {
        SCOPED_TRACE(name);
        const platform::SaveResult r = platform::saveDocumentFile(dir.file(name), "[mail]\nsmtp=evil\n", 0600);
        EXPECT_EQ(r.error, EPERM);
        EXPECT_NE(r.reason.find("belongs to user nobody and names " + dir.file("root.txt") +
                                ", which belongs to user root: root does not write through it"),
                  std::string::npos) << r.reason;
    }
    {
        const platform::SaveResult r = platform::saveDocumentFile(dir.file("home/outside.ini"), "[mail]\nsmtp=evil\n", 0600);
        EXPECT_EQ(r.error, EPERM);
        EXPECT_NE(r.reason.find("belongs to user nobody and names " + dir.file("new.ini") +
                                ", which belongs to user root: root does not write through it"),
                  std::string::npos) << r.reason;
        EXPECT_FALSE(std::filesystem::exists(dir.file("new.ini")));
    }
    std::string why;
    errno = 0;
    EXPECT_EQ(platform::openToAppend(dir.file("home/maintain.log"), 0644, nullptr, &why), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(why.find("root does not write through it"), std::string::npos) << why;
    EXPECT_EQ(dir.read("root.txt"), "root's");
    EXPECT_EQ(fileStat(dir.file("root.txt")).st_mode & 07777, 0600u);
    EXPECT_EQ(entries(dir), 2);

    // A link to the user's own file, or to a new file in the user's own
    // folder, or one root made, is followed as before.
    EXPECT_TRUE(platform::saveDocumentFile(dir.file("home/mine.ini"), "mine", 0600).ok());
    EXPECT_EQ(dir.read("home/own.ini"), "mine");
    EXPECT_TRUE(platform::saveDocumentFile(dir.file("home/fresh.ini"), "fresh", 0600).ok());
    EXPECT_EQ(dir.read("home/made.ini"), "fresh");
    EXPECT_EQ(fileStat(dir.file("home/made.ini")).st_uid, kNobodyUid);
    EXPECT_TRUE(platform::saveDocumentFile(dir.file("home/admin.ini"), "admin", 0600).ok());
    EXPECT_EQ(dir.read("root.txt"), "admin");
}
