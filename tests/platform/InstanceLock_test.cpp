#include "platform/InstanceLock.h"

#include "AsUser.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process of its own holding a flock on `path` (opened for reading only,
// as a holder that may not write the file does) until it is let go.
class ForeignHolder
{
public:
    explicit ForeignHolder(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release_[0], &c, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char ok = 'n';
        locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~ForeignHolder()
    {
        ::close(release_[1]);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    bool locked() const { return locked_; }

private:
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool locked_ = false;
};

} // namespace

// A lock file of another user (left by a run as root) keeps that run's
// process id: the holder, which may only read it, cannot write its own, and
// a second start named nobody, or a process long gone.
TEST(InstanceLock, TheHolderIsNamedFromTheKernelsLocksNotFromAStaleId)
{
    TempDir dir;
    dir.write("orv.lock", "999999999\n");
    ForeignHolder holder(dir.file("orv.lock"));
    ASSERT_TRUE(holder.locked());
    InstanceLock second(dir.file("orv.lock"), 0644, true);
    EXPECT_EQ(second.claim(), InstanceLock::Claim::Running);
    EXPECT_EQ(second.holder(), holder.pid());
}

// Root's run in the service user's folder made "orv.lock" root's: the
// service could then only read it and wrote no process id into it.
TEST(InstanceLock, ALockFileMadeByRootInAnotherUsersFolderIsTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), kNobodyUid, kNogroupGid), 0);
    {
        InstanceLock lock(dir.file("orv.lock"), 0644, true);
        ASSERT_EQ(lock.claim(), InstanceLock::Claim::First);
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("orv.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobodyUid);
    EXPECT_EQ(st.st_gid, kNogroupGid);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(asNobody([&] {
                  InstanceLock service(dir.file("orv.lock"), 0644, true);
                  if (service.claim() != InstanceLock::Claim::First)
                      return std::string("not claimed");
                  std::string id(32, '\0');
                  const int fd = ::open(dir.file("orv.lock").c_str(), O_RDONLY);
                  id.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fd, id.data(), id.size()))));
                  ::close(fd);
                  return id == std::to_string(::getpid()) + "\n" ? std::string("its id") : "read " + id;
              }),
              "its id");
}

// A FIFO or another user's link at the lock's name kept the process id out
// (the folder's lock still held), and the program could only say that the
// id was not taken. The lock says why, as the files the programs write do:
// what is at the name, and whose link it is.
TEST(InstanceLock, ALockThatTakesNoIdSaysWhatIsInItsPlace)
{
    TempDir dir;
    TempDir other;
    other.write("private", "other's");
    const std::string path = dir.file("orv.lock");
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* name;
        std::function<void()> make;
        std::string why;
    };
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         path + " is a FIFO (named pipe), not a regular file"},
        {"another user's link",
         [&] {
             ASSERT_EQ(::symlink(other.file("private").c_str(), path.c_str()), 0);
             ASSERT_EQ(::lchown(path.c_str(), 4242, 4242), 0);
         },
         "the link " + path + " belongs to user 4242 and names " + other.file("private") +
             ", which belongs to user root: root does not write through it"},
        {"this user's own link", [&] { ASSERT_EQ(::symlink(other.file("private").c_str(), path.c_str()), 0); },
         "the link " + path + " (to " + other.file("private") + ") is not followed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && std::string(c.name) == "another user's link")
            continue;
        ::unlink(path.c_str());
        c.make();
        InstanceLock lock(path, 0644, true);
        ASSERT_EQ(lock.claim(), InstanceLock::Claim::First) << "the folder's lock holds";
        EXPECT_FALSE(lock.idWritten());
        EXPECT_EQ(lock.why(), c.why);
    }
    ::unlink(path.c_str());
    InstanceLock plain(path, 0644, true);
    ASSERT_EQ(plain.claim(), InstanceLock::Claim::First);
    EXPECT_TRUE(plain.idWritten());
    EXPECT_EQ(plain.why(), "");
}
