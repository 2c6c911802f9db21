#include "logs/LCMonitorLog.h"
#include "common/LCOptions.h"
#include "LogTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

class MonitorLogFixture : public ::testing::Test
{
protected:
    MonitorLogFixture() : options(dir.path())
    {
        options.loadOptions();
        options.setString("log_monitor_format", "%ID%/%MONITOR_COLOR%");
    }

    TempDir dir;
    LCOptions options;
    LCMonitorLog log{&options};
};

} // namespace

TEST_F(MonitorLogFixture, ColourOptionsLeaveRecordsOutOfFilesOnly)
{
    struct Case { const char* option; std::vector<std::string> written; };
    const Case cases[] = {
        {"log_green", {"2/2", "3/3", "4/0"}},
        {"log_red", {"1/1", "3/3", "4/0"}},
        {"log_black", {"1/1", "2/2", "4/0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        TempDir out;
        LCOptions opts(out.path());
        opts.loadOptions();
        opts.setString("log_monitor_format", "%ID%/%MONITOR_COLOR%");
        opts.setBool(c.option, false);
        LCMonitorLog colourLog(&opts);
        colourLog.setFileName(out.file("net.log"));
        for (int colour : {1, 2, 3, 0})
            colourLog.add(monitorRecord(colour == 0 ? 4 : colour, colour));
        colourLog.save(0);
        EXPECT_EQ(fileLines(out.file("net.log")), c.written);
        EXPECT_EQ(colourLog.size(), 4u);
    }
}

TEST_F(MonitorLogFixture, OneMonitorExportWritesOnlyItsRecords)
{
    for (int i = 0; i < 6; ++i)
        log.add(monitorRecord(i % 2 == 0 ? 7 : 8, 1));
    ASSERT_TRUE(log.exportMonitor(0, dir.file("seven.txt"), 7));
    EXPECT_EQ(fileLines(dir.file("seven.txt")), (std::vector<std::string>{"7/1", "7/1", "7/1"}));
    EXPECT_EQ(log.monitorFilter(), 0);
    ASSERT_TRUE(log.writeTextFile(dir.file("all.txt"), log.size()));
    EXPECT_EQ(fileLines(dir.file("all.txt")).size(), 6u);
}

TEST_F(MonitorLogFixture, HtmlRowsAreColouredByResult)
{
    for (int colour : {1, 2, 3, 9})
        log.add(monitorRecord(colour, colour));
    ASSERT_TRUE(log.writeHtmlFile(dir.file("log.html"), log.size()));
    std::vector<std::string> rows;
    for (const auto& line : fileLines(dir.file("log.html")))
        if (line.rfind("<tr", 0) == 0 && line.find("<td>") != std::string::npos)
            rows.push_back(line.substr(0, line.find("<td>")));
    EXPECT_EQ(rows, (std::vector<std::string>{"<tr class=\"green_row\">", "<tr class=\"red_row\">",
                                              "<tr class=\"black_row\">", "<tr>"}));
}

TEST_F(MonitorLogFixture, WritersTakeTheNewestRecords)
{
    for (int i = 1; i <= 5; ++i)
        log.add(monitorRecord(i, 1));
    ASSERT_TRUE(log.writeXmlFile(dir.file("log.xml"), 2));
    const std::string xml = dir.read("log.xml");
    EXPECT_EQ(xml.find("<monitor>web</monitor>\n\t\t<device>gateway [127.0.0.1:80]</device>") != std::string::npos,
              true);
    std::size_t records = 0;
    for (std::size_t at = xml.find("\t<record>\n"); at != std::string::npos; at = xml.find("\t<record>\n", at + 1))
        ++records;
    EXPECT_EQ(records, 2u);
    ASSERT_TRUE(log.writeTextFile(dir.file("log.txt"), 2));
    EXPECT_EQ(fileLines(dir.file("log.txt")), (std::vector<std::string>{"4/1", "5/1"}));
}

TEST(LCMonitorLogInstance, OneLogPerProcess)
{
    EXPECT_EQ(LCMonitorLog::instance(), LCMonitorLog::instance());
    EXPECT_EQ(LCMonitorLog::instance()->limit(), 1000u);
    EXPECT_EQ(LCMonitorLog::instance()->fileName(), "");
}
