/*
 * Tests the child-process launcher: splitting command text into words with shell quoting but no
 * expansion, starting a program in a folder with its arguments passed unchanged, reporting failed
 * starts as system_error codes, keeping our descriptors out of the child, and collecting ended
 * children. A started child runs on its own time, so the helpers poll the file system and /proc
 * against deadlines instead of sleeping a fixed time. The last test relies on ChildReaper's
 * outstanding count reaching zero while a process forked outside the launcher stays waitable by
 * the test itself.
 */
#include "platform/AtomicFile.h"
#include "platform/ProgramRunner.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using platform::ChildReaper;
using platform::splitWords;
using platform::startProgram;

namespace {

using Words = std::vector<std::string>;

// Turns a failed start into its error code's message so a table of cases can compare reasons; a
// start that returns gives "no error", and any exception other than std::system_error propagates.
std::string startFailure(const std::vector<std::string>& argv, const std::string& folder)
{
    try {
        startProgram(argv, folder);
    } catch (const std::system_error& e) {
        return e.code().message();
    }
    return "no error";
}

// Waits, by polling the file system, for a child's trace; a child ends on
// its own time.
bool waitForFile(const std::string& path)
{
    // A trailing newline marks complete output; a file not yet there reads as empty, so polling
    // goes on every 10 ms until the ten-second deadline, then reports false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (!text.empty() && text.back() == '\n')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// 'Z' for a defunct process, 0 when none has that pid.
char processState(pid_t pid)
{
    std::string text;
    if (!platform::readWholeFile("/proc/" + std::to_string(pid) + "/stat", text))
        return 0;
    // /proc/<pid>/stat reads "pid (comm) state ...", and comm may hold ')' or blanks, so the last
    // ')' is taken and the state letter sits two characters after it. For "42 (a) b) Z 1" that
    // gives 'Z'; a missing file or a line too short gives 0.
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

TEST(ProgramRunner, SplitsWordsLikeAShellWithoutExpanding)
{
    struct Case { const char* name; const char* text; Words words; };
    const Case cases[] = {
        {"blanks", "  a\tb \n c  ", {"a", "b", "c"}},
        {"empty", "", {}},
        {"only blanks", " \t ", {}},
        {"single quotes keep all", "'a b' 'c\\d' '$x'", {"a b", "c\\d", "$x"}},
        {"double quotes", "\"a b\" \"q\\\"x\" \"\\$\\`\\\\\" \"\\n\"", {"a b", "q\"x", "$`\\", "\\n"}},
        {"joined parts", "pre'mid dle'\"post\"", {"premid dlepost"}},
        {"empty quotes are a word", "'' \"\"", {"", ""}},
        {"backslash outside quotes", "a\\ b \\'c", {"a b", "'c"}},
        {"nothing is special", "; rm -rf / | $(x) `y` > z", {";", "rm", "-rf", "/", "|", "$(x)", "`y`", ">", "z"}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags each expectation with the case name, so a failure says which input
        // broke.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitWords(c.text), c.words);
    }
    // An unclosed single quote, an unclosed double quote, an escaped quote that leaves a
    // double-quoted word open, and a lone trailing backslash each throw rather than yield words.
    for (const char* bad : {"'open", "\"open", "a \"b\\\"", "end\\"})
        EXPECT_THROW(splitWords(bad), std::invalid_argument) << bad;
}

TEST(ProgramRunner, RunsInTheFolderWithTheArgumentsAsGiven)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("my folder").c_str(), 0755), 0);
    // The script writes out.part and then renames it, so waitForFile never sees a half-written
    // out.txt; pwd shows the working folder and each argument is bracketed so an empty one still
    // shows as [].
    dir.write("my folder/run me.sh", "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > out.part\nmv out.part out.txt\n");
    ::chmod(dir.file("my folder/run me.sh").c_str(), 0755);
    // Had the arguments gone through a shell, "; touch x" would create x in the folder, which the
    // last check rules out.
    startProgram({dir.file("my folder/run me.sh"), "a b", "; touch x", ""}, dir.file("my folder"));
    ASSERT_TRUE(waitForFile(dir.file("my folder/out.txt")));
    std::ifstream in(dir.file("my folder/out.txt"));
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(out, dir.file("my folder") + "\n[a b]\n[; touch x]\n[]\n");
    EXPECT_NE(::access(dir.file("my folder/x").c_str(), F_OK), 0);
}

TEST(ProgramRunner, FailuresCarryTheSystemsReason)
{
    TempDir dir;
    dir.write("plain.txt", "not a program\n");
    ::chmod(dir.file("plain.txt").c_str(), 0644);
    struct Case { const char* name; std::vector<std::string> argv; std::string folder; const char* reason; };
    const Case cases[] = {
        {"missing folder", {"/bin/true"}, dir.file("nowhere"), "No such file or directory"},
        {"missing program", {dir.file("nothing")}, "", "No such file or directory"},
        {"not on PATH", {"orv-no-such-program"}, "", "No such file or directory"},
        {"not executable", {dir.file("plain.txt")}, "", "Permission denied"},
        {"no program", {}, "", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startFailure(c.argv, c.folder), c.reason);
    }
}

// Reads open descriptor numbers from /proc/<pid>/fd, skipping . and ..; a vanished process gives
// an empty list. They sort as strings, so "10" comes before "2".
std::vector<std::string> descriptorsOf(pid_t pid)
{
    std::vector<std::string> fds;
    if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                fds.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(fds.begin(), fds.end());
    return fds;
}

TEST(ProgramRunner, TheChildHoldsOnlyTheStandardDescriptors)
{
    // Descriptors of ours, inheritable and not, that must stay with us.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int file = ::open("/dev/null", O_RDONLY);
    const pid_t pid = startProgram({"sleep", "30"}, "");
    // The loader opens the libraries for a moment after exec; an inherited
    // descriptor would stay for good.
    const std::vector<std::string> standard = {"0", "1", "2"};
    std::vector<std::string> fds = descriptorsOf(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A descriptor held briefly after exec goes away within the five seconds, while an inherited
    // one never does, so the loop ends either matched or timed out.
    while (fds != standard && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        fds = descriptorsOf(pid);
    }
    EXPECT_EQ(fds, standard);
    ::kill(pid, SIGKILL);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::close(file);
}

TEST(ProgramRunner, EndedChildrenAreCollectedAndOthersLeftAlone)
{
    // A child of another part of the program: the reaper must not take it.
    // It ends as a program of its own: a forked copy of this process that
    // ended itself would run the sanitizers' exit checks on our threads.
    const pid_t foreign = ::fork();
    // The forked copy at once becomes sh exiting with 7, so only exec and _exit run in it; 127 is
    // its status if exec fails.
    if (foreign == 0) {
        ::execl("/bin/sh", "sh", "-c", "exit 7", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::vector<pid_t> pids;
    // Twenty short-lived children give the reaper many endings at close times.
    for (int i = 0; i < 20; ++i)
        pids.push_back(startProgram({"/bin/true"}, ""));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ChildReaper::instance().outstanding() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ChildReaper::instance().outstanding(), 0u);
    // A pid still in state Z was never collected; a pid already gone reads as 0 and passes.
    for (pid_t pid : pids)
        EXPECT_NE(processState(pid), 'Z') << pid;
    int status = 0;
    // The foreign child is still waitable here with its own status 7, showing the reaper took only
    // the children it started.
    ASSERT_EQ(::waitpid(foreign, &status, 0), foreign);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

} // namespace
