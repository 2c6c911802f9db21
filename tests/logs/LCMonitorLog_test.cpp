/*
 * Tests which records LCMonitorLog puts out through its file save, one-monitor export and HTML,
 * XML and text writers. They also cover how colour options filter saved lines, how line breaks in
 * names are flattened, and that instance() returns one shared log. The fixture builds options in a
 * temporary directory, sets the text template to %ID%/%MONITOR_COLOR% so each line names a
 * record's id and colour, and ties a log to those options. Tests add records from monitorRecord
 * and read written files back line by line.
 */
#include "logs/LCMonitorLog.h"
#include "common/LCOptions.h"
#include "LogTestSupport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

class MonitorLogFixture : public ::testing::Test
{
protected:
    // Members initialise in declaration order: dir exists before options use its path, and options
    // exist before log takes their address.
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
    // Each case turns one colour option off, and the record of that colour is left out of the
    // file. The colour-0 record (id 4) is written in every case, and size() still counts all four.
    const Case cases[] = {
        {"log_green", {"2/2", "3/3", "4/0"}},
        {"log_red", {"1/1", "3/3", "4/0"}},
        {"log_black", {"1/1", "2/2", "4/0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        TempDir out;
        // A separate directory and options per case, so one case's disabled option does not carry
        // into the next.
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
    // Even indices give monitor 7 and odd ones 8, so three of six records belong to 7. After the
    // export monitorFilter() reads 0, and the full writer sees all six.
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
    // Only rows holding a cell are kept, each cut at its first cell to leave the row tag. Colour 9
    // has no row class, so its row is a bare <tr>.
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
    // The count picks the newest records: with ids 1 to 5 and a count of 2, the text file holds 4
    // then 5.
    ASSERT_TRUE(log.writeXmlFile(dir.file("log.xml"), 2));
    const std::string xml = dir.read("log.xml");
    EXPECT_EQ(xml.find("<monitor>web</monitor>\n\t\t<device>gateway [127.0.0.1:80]</device>") != std::string::npos,
              true);
    std::size_t records = 0;
    // Counts record openings, searching again from one past each hit.
    for (std::size_t at = xml.find("\t<record>\n"); at != std::string::npos; at = xml.find("\t<record>\n", at + 1))
        ++records;
    EXPECT_EQ(records, 2u);
    ASSERT_TRUE(log.writeTextFile(dir.file("log.txt"), 2));
    EXPECT_EQ(fileLines(dir.file("log.txt")), (std::vector<std::string>{"4/1", "5/1"}));
}

// A monitor named with a pasted line break split its record over two lines
// of the log file. Each record stays one line, every kind of line break in
// a name written as a blank.
TEST_F(MonitorLogFixture, ANameWithALineBreakKeepsItsRecordOnOneLine)
{
    struct Case
    {
        const char* name;
        const char* device;
        const char* written;
    };
    // A CR LF pair gives two blanks, and each single break, ASCII or multi-byte, gives one.
    const Case cases[] = {
        {"core\nswitch", "gateway", "core switch @ gateway"},
        {"core\r\nswitch", "rack\r2", "core  switch @ rack 2"},
        {"core\xE2\x80\xA8switch", "rack\v2", "core switch @ rack 2"},
        {"core\xC2\x85switch", "rack\f2", "core switch @ rack 2"},
    };
    // The template changes after log was built and the saved lines follow it, so the log reads the
    // format when it saves.
    options.setString("log_monitor_format", "%MONITOR_NAME% @ %DEVICE_NAME%");
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        log.add(monitorRecord(1, 1, c.name, c.device));
        expected.push_back(c.written);
    }
    log.setFileName(dir.file("net.log"));
    log.save(0);
    EXPECT_EQ(fileLines(dir.file("net.log")), expected);

    // The action log's records likewise.
    LCActionRecord action = actionRecord("mail\nadmin", "sent");
    action.setField("MONITOR_NAME", "core\r\nswitch");
    EXPECT_EQ(action.toText(), "[05.03.2010 14:07:00] mail admin @ core  switch : sent");
}

TEST(LCMonitorLogInstance, OneLogPerProcess)
{
    EXPECT_EQ(LCMonitorLog::instance(), LCMonitorLog::instance());
    // The shared instance reports a limit of 1000 and no file name.
    EXPECT_EQ(LCMonitorLog::instance()->limit(), 1000u);
    EXPECT_EQ(LCMonitorLog::instance()->fileName(), "");
}
