#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"
#include "AccessList.h"
#include "AsUser.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// A user the tests name in access lists; no account needs to exist.
constexpr uid_t kReaderUid = 4242;
constexpr gid_t kTeamGid = 4343;

// Every way the layer makes or replaces a file, each writing `bytes` to
// `path`: the list a test runs through.
struct FileWriter
{
    const char* name;
    std::function<bool(const std::string& path, const std::string& bytes)> write;
    bool makesOnly = false;  // never takes the place of a file
};

std::vector<FileWriter> fileWriters()
{
    return {
        {"saveDocumentFile", [](const std::string& p, const std::string& b) {
             return platform::saveDocumentFile(p, b, 0600).ok();
         }},
        {"saveDocumentFile with backup", [](const std::string& p, const std::string& b) {
             return platform::saveDocumentFile(p, b, 0600, ".bak").ok();
         }},
        {"writeFileAtomically", [](const std::string& p, const std::string& b) {
             return platform::writeFileAtomically(p, b, 0666) == 0;
         }},
        {"writeFileKeepingBackup", [](const std::string& p, const std::string& b) {
             return platform::writeFileKeepingBackup(p, b, 0666, p + ".old") == 0;
         }},
        {"openToAppend", [](const std::string& p, const std::string& b) {
             const int fd = platform::openToAppend(p, 0666);
             const bool ok = fd >= 0 && ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
             return ::close(fd) == 0 && ok;
         }},
        {"createInFolder", [](const std::string& p, const std::string& b) {
             const int fd = platform::createInFolder(p, O_WRONLY, 0666);
             const bool ok = fd >= 0 && ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
             return ::close(fd) == 0 && ok;
         },
         true},
    };
}

std::string modeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

// config.ini 0640 without an access list, in a folder whose default list
// lets another user read and write: the save's temporary file took that
// list, so after the save that user read the scrambled passwords. The file
// replaced keeps exactly what it had; a file made anew gets the folder's
// list.
TEST(FileAttributes, AReplacedFileLosesTheAccessListItsFolderWouldGive)
{
    TempDir dir;
    if (!accessListsSupported(dir.path()))
        GTEST_SKIP() << "the file system keeps no access lists";
    ASSERT_TRUE(setAccessList(dir.path(), accessListFor(0750, {kReaderUid}, 6), true));
    for (const FileWriter& writer : fileWriters()) {
        SCOPED_TRACE(writer.name);
        const std::string old = dir.file("old.ini");
        const std::string made = dir.file("new.ini");
        ::unlink(made.c_str());
        ::unlink(old.c_str());
        dir.write("old.ini", "[mail]\n");
        // What the admin set: the written file has the folder's list, the
        // admin took it away.
        ASSERT_EQ(::removexattr(old.c_str(), "system.posix_acl_access"), 0);
        ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
        if (!writer.makesOnly) {
            ASSERT_TRUE(writer.write(old, "[mail]\nsmtp=x\n"));
            EXPECT_TRUE(accessListOf(old).empty()) << "the replaced file may be read by more than before";
            EXPECT_EQ(modeText(fileStat(old).st_mode), "0640");
            EXPECT_EQ(dir.read("old.ini").find("smtp=x") != std::string::npos, true);
        }

        ASSERT_TRUE(writer.write(made, "x"));
        EXPECT_TRUE(namesUser(accessListOf(made), kReaderUid)) << "a new file takes the folder's list";
        // The list's own mask lets its named user write: the create mode
        // does not shut the folder's list out.
        EXPECT_EQ((fileStat(made).st_mode >> 3) & 6, 6u) << modeText(fileStat(made).st_mode);
    }
}

// One member's run in a group-shared folder (2775) made its files 0644:
// the service, another member, could then write none of them. Every file
// and folder made anew there is the group's to write, whatever the umask
// of the process making it; elsewhere the umask holds.
TEST(FileAttributes, InAGroupSharedFolderEveryNewFileIsTheGroupsToWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as other users";
    struct Setup
    {
        const char* name;
        mode_t folderMode;
        mode_t umask;
        bool groupWrites;
    };
    const Setup setups[] = {
        {"group-shared, umask 022", 02775, 022, true},
        {"group-shared, umask 077", 02775, 077, true},
        {"plain folder, umask 022", 0775, 022, false},
        {"setgid, the group may not write", 02755, 022, false},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kTeamGid), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), setup.folderMode), 0);
        // A member who owns no file there: the group alone lets it in.
        const std::string result = runAsUser(kNobodyUid, kNogroupGid, {kTeamGid}, [&] {
            ::umask(setup.umask);
            std::string wrong;
            for (const FileWriter& writer : fileWriters()) {
                const std::string path = dir.file(std::string(writer.name) + ".new");
                if (!writer.write(path, "x"))
                    wrong += std::string(writer.name) + " failed; ";
            }
            if (platform::makeFolder(dir.file("archive/")) != 0)
                wrong += "makeFolder failed; ";
            if (platform::makeFolders(dir.file("config/autostart")) != 0)
                wrong += "makeFolders failed; ";
            return wrong;
        });
        EXPECT_EQ(result, "");
        for (const FileWriter& writer : fileWriters()) {
            const std::string path = dir.file(std::string(writer.name) + ".new");
            const struct stat st = fileStat(path);
            SCOPED_TRACE(writer.name + (" " + modeText(st.st_mode)));
            EXPECT_EQ(st.st_uid, kNobodyUid);
            if (setup.folderMode & S_ISGID) {
                EXPECT_EQ(st.st_gid, kTeamGid);
            }
            EXPECT_EQ((st.st_mode & S_IWGRP) != 0, setup.groupWrites);
            EXPECT_EQ(st.st_mode & setup.umask & 07, 0u) << "others get no more than the umask lets";
        }
        for (const char* name : {"archive", "config", "config/autostart"}) {
            SCOPED_TRACE(name);
            const struct stat folder = fileStat(dir.file(name));
            EXPECT_TRUE(S_ISDIR(folder.st_mode));
            EXPECT_EQ((folder.st_mode & S_IWGRP) != 0, setup.groupWrites) << modeText(folder.st_mode);
            if (setup.folderMode & S_ISGID) {
                EXPECT_TRUE(folder.st_mode & S_ISGID) << "a folder in it passes the group on";
            }
        }
    }
}

// A file made anew by root in another user's folder is that user's, and
// what the folder gives besides; a file root replaces stays its owner's.
TEST(FileAttributes, ARunAsRootLeavesTheFolderOwnersFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kTeamGid), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
    for (const FileWriter& writer : fileWriters()) {
        SCOPED_TRACE(writer.name);
        const std::string path = dir.file(std::string(writer.name) + ".new");
        ASSERT_TRUE(writer.write(path, "x"));
        EXPECT_EQ(fileStat(path).st_uid, kNobodyUid);
        EXPECT_EQ(fileStat(path).st_gid, kTeamGid);
        EXPECT_TRUE(fileStat(path).st_mode & S_IWGRP) << modeText(fileStat(path).st_mode);
    }
}

namespace {

// Every way the layer makes a file or folder that is the user's alone; each
// makes one in `folder` and gives its path, empty on failure.
struct PrivateMaker
{
    const char* name;
    std::function<std::string(const std::string& folder)> make;
    bool folder;
    mode_t ownerBits;  // what the maker asked for the owner
};

std::vector<PrivateMaker> privateMakers()
{
    const auto closed = [](int fd, const std::string& path) { return fd >= 0 && ::close(fd) == 0 ? path : ""; };
    return {
        {"createPrivate", [closed](const std::string& f) {
             return closed(platform::createPrivate(f + "/secret", O_WRONLY, 0600), f + "/secret");
         }, false, 0600},
        {"createPrivate, runnable", [closed](const std::string& f) {
             return closed(platform::createPrivate(f + "/setup", O_WRONLY, 0755), f + "/setup");
         }, false, 0700},
        {"createPrivateTemporary", [closed](const std::string& f) {
             std::string name = f + "/cred-XXXXXX";
             const int fd = platform::createPrivateTemporary(name);
             return closed(fd, name);
         }, false, 0600},
        {"makePrivateFolder", [](const std::string& f) {
             return platform::makePrivateFolder(f + "/own") == 0 ? f + "/own" : "";
         }, true, 0700},
        {"makePrivateTemporaryFolder", [](const std::string& f) {
             std::string name = f + "/download-XXXXXX";
             return platform::makePrivateTemporaryFolder(name) == 0 ? name : "";
         }, true, 0700},
    };
}

} // namespace

// A temporary file holding credentials, a downloaded setup, the runtime
// folder of the window channel: made where a folder's default access list
// names another user, or in a group-shared folder, or by root in another
// user's folder, each stays its maker's alone, and a folder passes no
// access list on to what is made in it.
TEST(FileAttributes, FilesHoldingSecretsAreTheirMakersAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as other users";
    struct Setup
    {
        const char* name;
        mode_t folderMode;
        bool defaultList;
        uid_t maker;
        mode_t umask;
    };
    const Setup setups[] = {
        {"a folder whose default access list names another user", 0777, true, kNobodyUid, 0},
        {"a group-shared folder, umask 002", 02775, false, kNobodyUid, 002},
        {"root in another user's group-shared folder", 02775, true, 0, 022},
    };
    for (const Setup& setup : setups) {
        SCOPED_TRACE(setup.name);
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kTeamGid), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), setup.folderMode), 0);
        if (setup.defaultList && !setAccessList(dir.path(), accessListFor(0777, {kReaderUid}, 7), true))
            GTEST_SKIP() << "the file system keeps no access lists";
        const std::vector<PrivateMaker> makers = privateMakers();
            // The paths made, a line each, or "!" and what failed.
        const auto makeAll = [&] {
            ::umask(setup.umask);
            std::string wrong;
            std::string paths;
            for (const PrivateMaker& maker : makers) {
                const std::string path = maker.make(dir.path());
                if (path.empty())
                    wrong += std::string(maker.name) + " failed; ";
                // What is made in it takes no access list from it.
                else if (maker.folder && platform::makeFolder(path + "/inner") != 0)
                    wrong += std::string(maker.name) + ": nothing made in it; ";
                paths += path + "\n";
            }
            return wrong.empty() ? paths : "!" + wrong;
        };
        const std::string result =
            setup.maker == 0 ? makeAll() : runAsUser(setup.maker, kNogroupGid, {kTeamGid}, makeAll);
        ASSERT_NE(result.substr(0, 1), "!") << result;
        std::size_t at = 0;
        for (const PrivateMaker& maker : makers) {
            const std::size_t end = result.find('\n', at);
            ASSERT_NE(end, std::string::npos);
            const std::string path = result.substr(at, end - at);
            at = end + 1;
            const struct stat st = fileStat(path);
            SCOPED_TRACE(std::string(maker.name) + " " + path + " " + modeText(st.st_mode));
            EXPECT_EQ(st.st_uid, setup.maker) << "handed to someone else";
            EXPECT_EQ(st.st_mode & 077, 0u) << "others may use it";
            EXPECT_EQ(st.st_mode & 07777, maker.ownerBits);
            EXPECT_TRUE(accessListOf(path).empty()) << "it took the folder's access list";
            if (maker.folder) {
                EXPECT_EQ(::getxattr(path.c_str(), "system.posix_acl_default", nullptr, 0), -1)
                    << "it passes an access list on";
                EXPECT_TRUE(accessListOf(path + "/inner").empty());
            }
        }
    }
}
