#include "app/HelpTopicOpener.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/HelpBrowser.h"
#include "forms/TFrmHelp.h"
#include "qt/QtApplication.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The language's help topics open in the program's help window, at their
// anchor, with no browser involved.
TEST(HelpTopicOpener, TopicsOpenInTheHelpWindowAtTheirAnchor)
{
    testApplication();
    TempDir dir;
    std::filesystem::create_directories(dir.file("languages"));
    std::filesystem::create_directories(dir.file("help/qplhelp-en"));
    std::filesystem::copy_file(ORV_SOURCE_DIR "/programfolder/languages/english.ini",
                               dir.file("languages/english.ini"));
    dir.write("help/qplhelp-en/tree.html",
              "<html><head><title>Tree</title></head><body><h1>Tree</h1>"
              "<h2><a name=\"anchor2\"></a>Device</h2></body></html>");
    LCOptions options(dir.path());
    LCLanguage language(options);
    language.loadLanguage("english");
    HelpTopicOpener::install(language);

    language.showHelpTopic("tree", "anchor2");
    TFrmHelp* window = TFrmHelp::current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->pageFound());
    EXPECT_TRUE(window->anchorFound());
    const QString page = QString::fromStdString(dir.file("help/qplhelp-en/tree.html"));
    EXPECT_EQ(window->txtHelp->source(), TFrmHelp::pageUrl(page, "anchor2"));

    // A second topic reuses the same window.
    language.showHelpTopic("nosuch", "");
    EXPECT_EQ(TFrmHelp::current(), window);
    EXPECT_FALSE(window->pageFound());
    EXPECT_TRUE(window->txtHelp->toPlainText().contains("nosuch"));
    window->close();
}

} // namespace
