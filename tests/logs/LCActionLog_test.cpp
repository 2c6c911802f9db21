/*
 * Tests the action log's HTML and text exports and, under concurrent use, its locking and size
 * bound. The records come from actionRecord in the shared test support.
 */
#include "logs/LCActionLog.h"
#include "common/LCOptions.h"
#include "LogTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(LCActionLog, HtmlRowsAlternate)
{
    TempDir dir;
    LCOptions options(dir.path());
    LCActionLog log(&options);
    // Four records give two pairs, so the alternation shows as plain row, odd row, plain row, odd
    // row.
    for (int i = 0; i < 4; ++i)
        log.add(actionRecord("a" + std::to_string(i), "done"));
    ASSERT_TRUE(log.writeHtmlFile(dir.file("actions.html"), log.size()));
    std::vector<std::string> rows;
    for (const auto& line : fileLines(dir.file("actions.html")))
        if (line.find("<td>") != std::string::npos)
            rows.push_back(line.substr(0, line.find("<td>")));
    EXPECT_EQ(rows, (std::vector<std::string>{"<tr>", "<tr class=\"odd_row\">", "<tr>", "<tr class=\"odd_row\">"}));
}

TEST(LCActionLog, TextExportWritesEveryRecord)
{
    TempDir dir;
    LCOptions options(dir.path());
    options.setBool("log_green", false);  // the action log has no colour filter
    LCActionLog log(&options);
    log.add(actionRecord("beep", "played"));
    log.add(actionRecord("mail", "refused", true));
    ASSERT_TRUE(log.writeTextFile(dir.file("actions.txt"), log.size()));
    EXPECT_EQ(fileLines(dir.file("actions.txt")),
              (std::vector<std::string>{"[05.03.2010 14:07:00] beep @ web : played",
                                        "[05.03.2010 14:07:00] mail @ web : refused"}));
}

// Action threads add while the window's view reads, exports and clears: every
// reader goes through the log's lock, so a record is never seen half made
// and the list never outgrows its bound. Meant for the ThreadSanitizer run.
TEST(LCActionLog, AddersReadersAndClearShareTheLock)
{
    TempDir dir;
    LCOptions options(dir.path());
    LCActionLog log(&options);
    log.setLimit(50);
    // Eight threads of 300 adds each make 2400 records, far past the limit of 50, so trimming runs
    // many times while the reader works.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 300;

    std::atomic<bool> done{false};
    std::atomic<int> badRecords{0};
    // most and taken are touched only by the reader thread and read after its join, so they need
    // not be atomic.
    std::size_t most = 0;
    std::size_t taken = 0;
    std::thread reader([&] {
        int round = 0;
        while (!done.load()) {
            for (const auto& r : log.takeNewRecords()) {
                ++taken;
                // Each record's result is built from its own name, so a record mixing fields from
                // two adds would show up here.
                if (r.value("RESULT") != "ran " + r.value("ACTION_NAME"))
                    ++badRecords;
            }
            log.visit([&](const std::deque<LCActionRecord>& records) { most = std::max(most, records.size()); });
            // Every 16th round exports XML and every 64th saves and clears, so exports and clears
            // interleave with the adders.
            if (++round % 16 == 0)
                log.writeXmlFile(dir.file("export.xml"), log.size());
            if (round % 64 == 0)
                log.saveAndClear();
        }
    });
    std::vector<std::thread> adders;
    for (int t = 0; t < kThreads; ++t)
        adders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
                log.add(actionRecord(name, "ran " + name));
            }
        });
    for (auto& a : adders)
        a.join();
    done = true;
    reader.join();

    EXPECT_EQ(badRecords.load(), 0);
    EXPECT_LE(most, 51u);
    EXPECT_LE(log.size(), 51u);
    // Shows that the reader saw records at all, so the checks above did not pass on a log it never
    // read.
    EXPECT_GT(taken, 0u);
}
