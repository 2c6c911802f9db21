#include "platform/WindowChannel.h"

#include "AccessList.h"
#include "AsUser.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// A user the tests name in access lists; no account needs to exist.
constexpr uid_t kChannelReaderUid = 4242;

} // namespace

// Without XDG_RUNTIME_DIR the window channel lives in "/tmp/orvanta-<uid>".
// Made where /tmp has a default access list naming another user, it took
// that list; it is the user's alone (0700, no list, none passed on to the
// socket made in it). A folder of that name that is not the user's alone is
// never used. Each row runs on a /tmp of the test's own (a tmpfs in its
// mount namespace), as the unprivileged user.
TEST(WindowChannel, TheRuntimeFolderIsTheUsersAloneWhateverTmpGives)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a /tmp of its own and run as another user";
    struct Case
    {
        const char* name;
        std::function<bool(const std::string& folder)> before;  // false: cannot be set up
        bool used;
    };
    const Case cases[] = {
        {"made anew under a default access list", [](const std::string&) { return true; }, true},
        {"already there, the user's alone", [](const std::string& f) {
             return ::mkdir(f.c_str(), 0700) == 0 && ::chown(f.c_str(), kNobodyUid, kNogroupGid) == 0 &&
                    ::removexattr(f.c_str(), "system.posix_acl_access") == 0 &&
                    ::removexattr(f.c_str(), "system.posix_acl_default") == 0;
         }, true},
        {"already there, open to the group", [](const std::string& f) {
             return ::mkdir(f.c_str(), 0770) == 0 && ::chown(f.c_str(), kNobodyUid, kNogroupGid) == 0 &&
                    ::chmod(f.c_str(), 0770) == 0;
         }, false},
        {"already there, another user's", [](const std::string& f) { return ::mkdir(f.c_str(), 0700) == 0; },
         false},
    };
    const std::string folder = "/tmp/orvanta-" + std::to_string(kNobodyUid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk tmp("/tmp", 1 << 20);
        if (!tmp.ready())
            GTEST_SKIP() << tmp.why();
        ASSERT_EQ(::chmod("/tmp", 01777), 0);
        if (!setAccessList("/tmp", accessListFor(0777, {kChannelReaderUid}, 7), true))
            GTEST_SKIP() << "the file system keeps no access lists";
        ASSERT_TRUE(c.before(folder));
        const std::string found = asNobody([] {
            ::unsetenv("XDG_RUNTIME_DIR");
            return platform::runtimeFolder() + "|" + platform::windowChannelPath("TFrmMainORV");
        });
        if (!c.used) {
            EXPECT_EQ(found, "|");
            continue;
        }
        EXPECT_EQ(found, folder + "|" + folder + "/TFrmMainORV");
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, kNobodyUid);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        EXPECT_STREQ(mode, "0700");
        EXPECT_TRUE(accessListOf(folder).empty()) << "it took /tmp's access list";
        EXPECT_EQ(::getxattr(folder.c_str(), "system.posix_acl_default", nullptr, 0), -1)
            << "it passes an access list on to the channel";
    }
}
