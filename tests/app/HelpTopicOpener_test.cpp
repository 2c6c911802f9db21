#include "app/HelpTopicOpener.h"

#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/HelpBrowser.h"
#include "forms/TFrmHelp.h"
#include "qt/QtApplication.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QUrl>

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

// A language whose help is not installed, or lacks a page, gets the English
// page, as it gets the English text of a message it lacks; its own pages
// still come first, and their links to pages it lacks lead to English ones.
TEST(HelpTopicOpener, EnglishPagesServeWhereTheLanguagesHelpLacksThem)
{
    testApplication();
    TempDir dir;
    std::filesystem::create_directories(dir.file("languages"));
    std::filesystem::create_directories(dir.file("help/qplhelp-en"));
    dir.write("languages/deutsch.ini", "[Translation]\r\nHelpFile=qplhelp-de.chm\r\n[Messages]\r\n");
    dir.write("help/qplhelp-en/tree.html",
              "<html><head><title>Tree</title></head><body><h1>Tree</h1>"
              "<h2><a name=\"anchor2\"></a>Device</h2></body></html>");
    dir.write("help/qplhelp-en/probes.html",
              "<html><head><title>Probes</title></head><body><h1>Probes</h1>"
              "<h2><a name=\"anchor1\"></a>ICMP</h2></body></html>");
    LCOptions options(dir.path());
    LCLanguage language(options);
    language.loadLanguage("deutsch");
    ASSERT_EQ(language.helpFileName(), "qplhelp-de.chm");
    HelpTopicOpener::install(language);

    // Not installed at all.
    language.showHelpTopic("tree", "anchor2");
    TFrmHelp* window = TFrmHelp::current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->pageFound());
    EXPECT_TRUE(window->anchorFound());
    EXPECT_EQ(window->txtHelp->documentTitle(), "Tree");
    EXPECT_FALSE(window->txtHelp->toPlainText().contains("not found"));

    // Installed in part: the language's own page, then a link of it to a
    // page only the English help has.
    std::filesystem::create_directories(dir.file("help/qplhelp-de"));
    dir.write("help/qplhelp-de/tree.html",
              "<html><head><title>Baum</title></head><body><h1>Baum</h1>"
              "<h2><a name=\"anchor2\"></a>Ger\xc3\xa4t</h2><p><a href=\"probes.html#anchor1\">Ping</a></p></body></html>");
    language.showHelpTopic("tree", "anchor2");
    EXPECT_EQ(window->txtHelp->documentTitle(), "Baum");
    EXPECT_TRUE(window->anchorFound());
    window->txtHelp->setSource(window->txtHelp->source().resolved(QUrl("probes.html#anchor1")));
    EXPECT_TRUE(window->pageFound());
    EXPECT_TRUE(window->anchorFound());
    EXPECT_EQ(window->txtHelp->documentTitle(), "Probes");

    // What neither help has is still said to be missing.
    language.showHelpTopic("nosuch", "");
    EXPECT_FALSE(window->pageFound());
    EXPECT_TRUE(window->txtHelp->toPlainText().contains("nosuch"));
    window->close();
}

} // namespace
