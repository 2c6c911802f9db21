#include "forms/ProjectUserDialogs.h"

#include "TempDir.h"
#include "common/LCMaintainLog.h"
#include "qt/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// The lines of `text`.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace

// Unattended (under the service), a question is answered No and a warning
// goes to the maintain log: a message naming a file or an element of many
// lines, with a right-to-left override or of a hundred kilobytes, is one
// line there, bounded, and its override written as its code, so the log's
// other lines read as they are.
TEST(ProjectUserDialogsUnattended, AMessageIsOneBoundedLineOfTheMaintainLog)
{
    const std::string rlo = "\xE2\x80\xAE";
    struct Case { const char* name; std::string text; std::string shows; };
    const Case cases[] = {
        {"lines", "Replace \"first\nsecond\r\nthird\xE2\x80\xA8" "fourth\"?", "Replace \"first second  third fourth\"?"},
        {"an override", "Open \"abc" + rlo + "def\" again?", "Open \"abc<U+202E>def\" again?"},
        {"a long name", "Keep \"" + std::string(100'000, 'n') + "\"?", "Keep \"nnnnnnnn"},
    };
    for (const bool question : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (question ? ", asked" : ", warned"));
            TempDir dir;
            ScriptedPrompts prompts;
            prompts.answer(true);
            std::vector<std::string> journal;
            ProjectUserDialogs dialogs(true, prompts, [&](const std::string& text) { journal.push_back(text); });
            LCMaintainLog::instance()->open(dir.file("maintain.log"));
            if (question)
                EXPECT_FALSE(dialogs.askYesNo("Orvanta", c.text));
            else
                dialogs.showWarning("Orvanta", c.text);
            LCMaintainLog::instance()->close();
            EXPECT_TRUE(prompts.shown().empty()) << "nobody answers a box under the service";

            const std::vector<std::string> lines = linesOf(dir.read("maintain.log"));
            std::vector<std::string> said;
            for (const std::string& line : lines)
                if (line.find(c.shows) != std::string::npos)
                    said.push_back(line);
            ASSERT_EQ(said.size(), 1u) << dir.read("maintain.log").substr(0, 400);
            if (question) {
                EXPECT_NE(said[0].find("Answered No: " + c.shows), std::string::npos) << said[0].substr(0, 200);
            }
            EXPECT_LE(said[0].size(), 1100u);
            EXPECT_EQ(said[0].find(rlo), std::string::npos);
            for (const std::string& line : lines)
                for (const char* part : {"second", "third", "fourth"})
                    EXPECT_NE(line.rfind(part, 0), 0u) << "a line of its own: " << line;
        }
    }
}
