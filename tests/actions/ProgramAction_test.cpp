/*
 * Checks that a program action starts the named program, or else the first word of the command
 * line, with each quoted word and each expanded macro passed as one argument and no shell in
 * between. A shell script sits in a folder whose name has a blank. It writes its argument count
 * and its arguments to the file named by OUT, so each test reads back exactly what the child
 * received. Failures must come back as LCError text that names the working folder or the program.
 * Repeated firings must leave ChildReaper with nothing outstanding.
 */
#include "actions/ProgramAction.h"

#include "common/LCError.h"
#include "platform/ProgramRunner.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// %RESULT% as the monitor's status text would fill it.
MacroExpander statusIs(const std::string& status)
{
    // Replaces only the first %RESULT% in each text it is given. The test with two macros in two
    // separate words still expects both replaced, which holds when the expander runs word by word.
    return [status](std::string& text) {
        const std::string macro = "%RESULT%";
        const size_t at = text.find(macro);
        if (at != std::string::npos)
            text.replace(at, macro.size(), status);
    };
}

// Turns a thrown LCError into its message, so success and failure texts compare alike in one
// EXPECT_EQ.
std::string failure(const ActionParams& params)
{
    try {
        return startProgramAction(params, statusIs(""));
    } catch (const LCError& e) {
        return e.message();
    }
}

// The child writes its trace on its own time, and renames it into place
// when it is whole.
std::string waitForLine(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        // Reads the whole file on each round. A file that does not exist yet gives an empty text,
        // so the loop keeps waiting.
        text.assign(std::istreambuf_iterator<char>(in), {});
        // Stops at the first read that ends in a newline. After ten seconds the partial or empty
        // text is returned and the caller's comparison fails.
        if (!text.empty() && text.back() == '\n')
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

class ProgramAction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name holds a blank, so the program's path only works if it stays one
        // argument.
        ASSERT_EQ(::mkdir(dir.file("my tools").c_str(), 0755), 0);
        // Prints the argument count and then each argument in brackets, so blanks inside an
        // argument and empty arguments stay visible in the trace.
        dir.write("my tools/note args.sh",
                  "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$OUT.part\"\n"
                  "mv \"$OUT.part\" \"$OUT\"\n");
        ::chmod(dir.file("my tools/note args.sh").c_str(), 0755);
        ::setenv("OUT", dir.file("out.txt").c_str(), 1);
    }
    // OUT is process-wide, so it is removed to keep it out of other tests.
    void TearDown() override { ::unsetenv("OUT"); }
    TempDir dir;
};

TEST_F(ProgramAction, APathWithBlanksRunsWithEachMacroAsOneArgument)
{
    // Two %RESULT% macros, one bare and one in double quotes, around a single-quoted phrase: the
    // trace must show exactly four arguments.
    const ActionParams params = {{"application", dir.file("my tools/note args.sh")},
                                 {"cmd_line", "--status %RESULT% 'two words' \"%RESULT%\""},
                                 {"path", dir.path()}};
    // The status holds a shell separator, which must arrive as literal text inside one argument.
    EXPECT_EQ(startProgramAction(params, statusIs("; touch x")), "Application was executed.");
    EXPECT_EQ(waitForLine(dir.file("out.txt")), "4\n[--status]\n[; touch x]\n[two words]\n[; touch x]\n");
    // No x in the working folder shows that nothing ran the separator as a command.
    EXPECT_NE(::access(dir.file("x").c_str(), F_OK), 0);
}

TEST_F(ProgramAction, WithoutApplicationTheFirstWordIsTheProgram)
{
    // The quoted first word names the script, so its blank is kept, and "a" is the only argument
    // left.
    const ActionParams params = {{"cmd_line", "'" + dir.file("my tools/note args.sh") + "' a"}};
    EXPECT_EQ(programArguments(params, statusIs("")),
              (std::vector<std::string>{dir.file("my tools/note args.sh"), "a"}));
    startProgramAction(params, statusIs(""));
    // The count is 1 because $# does not include the program itself.
    EXPECT_EQ(waitForLine(dir.file("out.txt")), "1\n[a]\n");
    // The application is one word even when it looks like several.
    EXPECT_EQ(programArguments({{"application", "a b 'c'"}, {"cmd_line", ""}}, statusIs("")),
              (std::vector<std::string>{"a b 'c'"}));
    // A macro in the application is no macro.
    EXPECT_EQ(programArguments({{"application", "%RESULT%"}}, statusIs("x")), (std::vector<std::string>{"%RESULT%"}));
}

// Each failure names what failed, the working folder or the program, with
// the system's text: a missing folder and a missing program give the same
// error number.
TEST_F(ProgramAction, FailuresNameTheFolderOrTheProgram)
{
    // With mode 0644 the file exists but cannot be run, and it also serves as a file where a
    // folder is expected.
    dir.write("plain.sh", "echo not runnable\n");
    ::chmod(dir.file("plain.sh").c_str(), 0644);
    struct Case { const char* name; ActionParams params; std::string text; };
    const Case cases[] = {
        {"missing path", {{"application", "/bin/true"}, {"path", dir.file("nowhere")}},
         "Can not enter working folder \"" + dir.file("nowhere") + "\": No such file or directory"},
        {"path is a file", {{"application", "/bin/true"}, {"path", dir.file("plain.sh")}},
         "Can not enter working folder \"" + dir.file("plain.sh") + "\": Not a directory"},
        {"not executable", {{"application", dir.file("plain.sh")}},
         "Can not start \"" + dir.file("plain.sh") + "\": Permission denied"},
        {"missing program", {{"application", dir.file("none")}},
         "Can not start \"" + dir.file("none") + "\": No such file or directory"},
        {"missing program in a good folder", {{"application", dir.file("none")}, {"path", dir.path()}},
         "Can not start \"" + dir.file("none") + "\": No such file or directory"},
        {"missing program on the search path", {{"cmd_line", "orv-no-such-program a"}},
         "Can not start \"orv-no-such-program\": No such file or directory"},
        {"nothing to run", {}, "No program is given."},
        {"unclosed quote", {{"application", "/bin/true"}, {"cmd_line", "'a"}}, "The command line has an unclosed quote."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.params), c.text);
    }
}

TEST_F(ProgramAction, TwentyFiringsLeaveNoDefunctChild)
{
    // Each firing starts /bin/true with a different argument, and the success text comes back
    // without waiting for the child to end.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(failure({{"application", "/bin/true"}, {"cmd_line", std::to_string(i)}}), "Application was executed.");
    // Children exit on their own time, so the reaper's count is polled for up to ten seconds
    // rather than read once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (platform::ChildReaper::instance().outstanding() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(platform::ChildReaper::instance().outstanding(), 0u);
}

} // namespace
