/*
 * Tests the file content check, which counts the lines of a file that hold a pattern and compares
 * the count with a value by a rule. runCases writes each case into the same file and runs a fresh
 * monitor on it. It checks the status text with the count, and the colour. The cases cover line
 * splitting with LF, CR LF and a lone CR, plain text against regular expressions, UTF-8
 * characters, chunking of long lines, failures shown as black, and a log file on an SMB share.
 */
#include "monitoring/LCRemoteResource.h"
#include "monitoring/LEFileContent.h"
#include "support/ProbeBench.h"
#include "SambaServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// count is the number expected in the status text; color is the result under the rule and value.
struct Case
{
    const char* name;
    std::string contents;
    const char* pattern;
    const char* use;
    const char* rule;
    const char* value;
    int count;
    int color;
};

void runCases(const std::vector<Case>& cases)
{
    TempDir dir;
    ProbeBench bench;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the one file before its monitor runs.
        dir.write("text", c.contents);
        LNMonitor* m = bench.monitor(MonitorFileContent, {{"name", dir.file("text")}, {"pattern", c.pattern},
                                                          {"use", c.use}, {"rule", c.rule}, {"value", c.value}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.statusText, "Pattern matched " + std::to_string(c.count) + " times.");
        EXPECT_EQ(r.color, c.color);
    }
}

TEST(LEFileContent, LinesThatHoldThePattern)
{
    runCases({
        {"one line, three times", "abc abc abc\nxyz\n", "abc", "false", "equal", "1", 1, ColorGreen},
        {"plain text is case-sensitive", "Error here\nerror there\n", "error", "false", "equal", "1", 1, ColorGreen},
        {"empty pattern, final line feed", "a\nb\nc\n", "", "false", "equal", "3", 3, ColorGreen},
        {"empty lines, not the end of the file", "a\n\nb\n", "^$", "true", "equal", "1", 1, ColorGreen},
        {"a last line ending in CR", "a\nb\r", "\r", "false", "equal", "1", 1, ColorGreen},
        {"empty pattern, no final line feed", "a\nb\nc", "", "false", "equal", "3", 3, ColorGreen},
        {"CR LF lines", "one\r\ntwo\r\nthree\r\n", "o$", "true", "equal", "1", 1, ColorGreen},
        {"CR LF: the CR is no part of the line", "end\r\nend\r\n", "end$", "true", "equal", "2", 2, ColorGreen},
        {"a lone CR stays", "a\rb\n", "a\rb", "false", "equal", "1", 1, ColorGreen},
        {"anchored at the start", "start here\nnot start\n", "^start", "true", "equal", "1", 1, ColorGreen},
        {"anywhere in the line", "x123y\nnone\n", "[0-9]+", "true", "equal", "1", 1, ColorGreen},
        {"plain text is not an expression", "a(b\nab\n", "a(b", "false", "equal", "1", 1, ColorGreen},
        {"characters, not bytes", "\xC3\xA9t\xC3\xA9\n", "^.t.$", "true", "equal", "1", 1, ColorGreen},
        {"a negative value is a huge threshold: more", "x\n", "x", "false", "more", "-1", 1, ColorRed},
        {"a negative value is a huge threshold: less", "x\n", "x", "false", "less", "-1", 1, ColorGreen},
        {"rule more", "x\nx\n", "x", "false", "more", "2", 2, ColorGreen},
        {"rule less", "x\nx\n", "x", "false", "less", "1", 2, ColorRed},
        {"empty rule is not_equal", "x\n", "x", "false", "", "1", 1, ColorRed},
        {"an empty file has no lines", "", "", "false", "equal", "0", 0, ColorGreen},
    });
}

TEST(LEFileContent, ALongLineIsTestedInChunks)
{
    // kLineLimit*2+5 characters split into two full chunks and one of 5. Each chunk is tested as a
    // line, which gives 3 lines plus "last".
    std::string text(LEFileContent::kLineLimit * 2 + 5, 'q');
    text += "\nlast\n";
    // Three chunks of the long line and "last".
    runCases({{"long line", text, "", "false", "equal", "4", 4, ColorGreen},
              {"the pattern in each chunk", text, "q", "false", "equal", "3", 3, ColorGreen}});
}

TEST(LEFileContent, FailuresAreBlack)
{
    TempDir dir;
    dir.write("text", "a\n");
    // Twenty a's and a b: "(a+)+$" backtracks through about a million
    // ways, within PCRE2's default limit but past the check's own.
    dir.write("backtracks", "ok\n" + std::string(20, 'a') + "b\n");
    ProbeBench bench;
    struct Fail { const char* name; std::string path; const char* pattern; const char* use; std::string text; };
    const Fail cases[] = {
        {"missing file", dir.file("nothing"), "a", "false", "Can not open file."},
        {"a pattern that does not compile", dir.file("text"), "a(b", "true",
         "Regular expression: missing closing parenthesis at offset 3."},
        {"a read that fails", "/proc/self/mem", "a", "false", "Input/output error"},
        {"a line past the match limit", dir.file("backtracks"), "(a+)+$", "true",
         "Regular expression: match limit exceeded."},
    };
    for (const Fail& c : cases) {
        SCOPED_TRACE(c.name);
        // Rule and value are the same in every case, so only the failure decides the black colour.
        LNMonitor* m = bench.monitor(MonitorFileContent, {{"name", c.path}, {"pattern", c.pattern}, {"use", c.use},
                                                          {"rule", "less"}, {"value", "5"}});
        const LNMonitor::Result r = bench.run(m);
        EXPECT_EQ(r.color, ColorBlack);
        EXPECT_EQ(r.statusText, c.text);
    }
}

TEST(LEFileContent, ThroughAShare)
{
    SambaServer server;
    if (!server.ready())
        GTEST_SKIP() << server.why();
    LCRemoteResource::set_port(server.port());
    // CR LF lines on the share: "$" must match before the dropped CR for both ERROR lines to
    // count.
    server.write("app.log", "INFO start\r\nERROR disk\r\nINFO work\r\nERROR net\r\n");
    ProbeBench bench;
    LNMonitor* m = bench.monitor(MonitorFileContent, {{"name", std::string(SambaServer::kShare) + "\\app.log"},
                                                      {"pattern", "^ERROR [a-z]+$"}, {"use", "true"},
                                                      {"rule", "equal"}, {"value", "2"},
                                                      {"user", SambaServer::kUser}, {"x_passwd", SambaServer::kPassword}});
    const LNMonitor::Result r = bench.run(m);
    // Port 0 is restored before the checks.
    LCRemoteResource::set_port(0);
    EXPECT_EQ(r.statusText, "Pattern matched 2 times.");
    EXPECT_EQ(r.color, ColorGreen);
}

} // namespace
