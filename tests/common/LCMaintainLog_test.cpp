#include "common/LCMaintainLog.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

TEST(LCMaintainLog, KeepsInfoNoticeAndErrorFromEveryThreadAndAppendsRuns)
{
    TempDir dir;
    for (int run = 0; run < 2; ++run) {
        LCMaintainLog log;
        log.openInFolder(dir.slashed());
        ACE_DEBUG((LM_INFO, ACE_TEXT("info line %d\n"), run));
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("notice line\n")));
        ACE_ERROR((LM_ERROR, ACE_TEXT("error line\n")));
        ACE_DEBUG((LM_WARNING, ACE_TEXT("warning line\n")));
        ACE_DEBUG((LM_DEBUG, ACE_TEXT("debug line\n")));
        // A thread that ACE did not start still reaches the file.
        std::thread([] { ACE_DEBUG((LM_INFO, ACE_TEXT("from a plain thread\n"))); }).join();
        ACE_DEBUG((LM_INFO, ACE_TEXT("<<\n\n")));
        log.close();
        ACE_DEBUG((LM_INFO, ACE_TEXT("after close\n")));
    }
    const std::string text = dir.read("maintain.log");
    const std::regex run(">>\n\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\n"
                         "info line (\\d)\nnotice line\nerror line\nfrom a plain thread\n<<\n\n");
    auto it = std::sregex_iterator(text.begin(), text.end(), run);
    ASSERT_NE(it, std::sregex_iterator()) << text;
    EXPECT_EQ((*it)[1], "0");
    ++it;
    ASSERT_NE(it, std::sregex_iterator()) << text;
    EXPECT_EQ((*it)[1], "1");
    EXPECT_EQ(text.find("warning line"), std::string::npos);
    EXPECT_EQ(text.find("after close"), std::string::npos);
}

TEST(LCMaintainLog, UnwritableFolderLeavesTheProgramRunning)
{
    TempDir dir;
    LCMaintainLog log;
    log.open(dir.file("no/such/folder/maintain.log"));
    EXPECT_FALSE(log.isOpen());
    ACE_ERROR((LM_ERROR, ACE_TEXT("goes nowhere\n")));
    log.close();
    SUCCEED();
}
