#include "forms/TFrmHelp.h"

#include "forms/ActionPropRules.h"
#include "forms/HelpBrowser.h"
#include "forms/MonitorPropRules.h"
#include "forms/TFrmAbout.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmOptions.h"
#include "forms/TFrmScanWizard.h"
#include "support/DialogFixture.h"
#include "support/MainWindowFixture.h"
#include "views/OrvIcons.h"
#include "qt/MouseScript.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QImage>
#include <QUrl>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kHelpFolder = QStringLiteral(ORV_SOURCE_DIR "/programfolder/help/qplhelp-en/");

using Topic = std::pair<std::string, std::string>;  // page file, anchor

void click(QWidget* widget, QPoint at)
{
    MouseScript(widget).click(Qt::LeftButton, at);
}

// Every help topic the windows ask for, by pressing their Help buttons and
// links, and from the rules of the monitor and action dialogs' pages.
std::vector<Topic> topicsTheProgramAsksFor()
{
    DialogFixture fx;
    fx.options.loadOptions();
    {
        TFrmOptions options(nullptr, &fx.language);
        options.show();
        for (QAction* page : {options.tiGeneral, options.tiLogging, options.tiEmail, options.tiMessangers}) {
            page->trigger();
            options.btnHelp->click();
        }
    }
    {
        TFrmGroupProp group(nullptr, &fx.language);
        group.btnHelp->click();
        TFrmDeviceProp device(nullptr, &fx.language);
        device.btnHelp->click();
        TFrmAbout about(nullptr, &fx.language);
        about.show();
        click(about.lblHelp, QPoint(2, 2));
    }
    {
        TFrmScanWizard wizard(nullptr, &fx.language, &fx.options);
        for (QWidget* page : {wizard.page1_Start, wizard.page2_Scan, wizard.page3_Results}) {
            wizard.pages->setCurrentWidget(page);
            wizard.btnHelp->setEnabled(true);
            wizard.btnHelp->click();
        }
    }
    for (int page = 0; page < 40; ++page)
        if (const auto help = MonitorPropRules::helpTopicOfPage(page))
            fx.language.showHelpTopic(help->topic, help->anchor);
    for (int page = 0; page <= ActionPropRules::kKinds + 1; ++page) {
        const ActionPropRules::HelpTopic help = ActionPropRules::helpTopic(page);
        fx.language.showHelpTopic(help.topic, help.anchor);
    }
    std::vector<Topic> asked = fx.helpShown();

    MainWindowFixture f;
    f.make();
    f.language.setHelpOpener(
        [&](const std::string& file, const std::string& anchor) { asked.emplace_back(file, anchor); });
    EXPECT_TRUE(f.trigger("miHelpContents"));
    return asked;
}

TEST(HelpWindow, EveryTopicAndAnchorTheProgramAsksForIsInstalled)
{
    const std::vector<Topic> asked = topicsTheProgramAsksFor();
    // Options 4, group, device, About, wizard 3, monitor pages, action pages, Help > Contents.
    ASSERT_GE(asked.size(), 30u);
    std::set<Topic> seen;
    TFrmHelp window;
    for (const auto& [file, anchor] : asked) {
        SCOPED_TRACE(file + "#" + anchor);
        // The language's help folder is the one installed with the program.
        EXPECT_NE(file.find("/help/qplhelp-en/"), std::string::npos);
        if (!seen.insert({QFileInfo(QString::fromStdString(file)).fileName().toStdString(), anchor}).second)
            continue;
        const QString page = QFileInfo(QString::fromStdString(file)).fileName();
        window.openPage(kHelpFolder + page, QString::fromStdString(anchor));
        EXPECT_TRUE(window.pageFound());
        EXPECT_TRUE(window.anchorFound());
        EXPECT_FALSE(window.txtHelp->documentTitle().isEmpty());
    }
    for (const char* page : {"welcome.html", "options.html", "tree.html", "operations.html", "probes.html",
                             "actions.html", "actdesc.html", "wizard.html"}) {
        bool asks = false;
        for (const Topic& t : seen)
            asks = asks || t.first == page;
        EXPECT_TRUE(asks) << page;
    }
    // The kind pages' anchors: sixteen monitor kinds, eleven action kinds.
    int probes = 0, kinds = 0;
    for (const Topic& t : seen) {
        probes += t.first == "probes.html" && !t.second.empty();
        kinds += t.first == "actdesc.html" && !t.second.empty();
    }
    EXPECT_EQ(probes, 16);
    EXPECT_EQ(kinds, ActionPropRules::kKinds);
}

// Every link of every page leads to a page that exists, at an anchor it has.
TEST(HelpWindow, EveryLinkOfTheHelpLeadsToAnInstalledPageAndAnchor)
{
    TFrmHelp window;
    const QStringList pages = QDir(kHelpFolder).entryList({"*.html"}, QDir::Files);
    ASSERT_GE(pages.size(), 14);
    int links = 0;
    for (const QString& page : pages) {
        window.openPage(kHelpFolder + page, QString());
        ASSERT_TRUE(window.pageFound()) << page.toStdString();
        std::vector<QString> targets;
        for (QTextBlock block = window.txtHelp->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                if (!href.isEmpty())
                    targets.push_back(href);
            }
        for (const QString& href : targets) {
            SCOPED_TRACE(page.toStdString() + " -> " + href.toStdString());
            const QUrl target = QUrl::fromLocalFile(kHelpFolder + page).resolved(QUrl(href));
            ASSERT_TRUE(target.isLocalFile());
            window.openPage(target.toLocalFile(), target.fragment());
            EXPECT_TRUE(window.pageFound());
            EXPECT_TRUE(window.anchorFound());
            ++links;
        }
    }
    EXPECT_GT(links, 50);
}

TEST(HelpWindow, LinksAreFollowedAndBackAndForwardRetraceThem)
{
    TFrmHelp* window = TFrmHelp::showTopic(kHelpFolder + "welcome.html", QString());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TFrmHelp::current(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->tiBack->isEnabled());
    QApplication::processEvents();

    // Click the link to the device section as the user would.
    HelpBrowser* browser = window->txtHelp;
    QTextCursor link;
    for (QTextBlock block = browser->document()->begin(); block.isValid() && link.isNull(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == "tree.html#anchor2") {
                link = QTextCursor(browser->document());
                link.setPosition(it.fragment().position() + 1);
                break;
            }
    ASSERT_FALSE(link.isNull());
    browser->ensureCursorVisible();
    browser->setTextCursor(link);
    browser->ensureCursorVisible();
    click(browser->viewport(), browser->cursorRect(link).center());
    EXPECT_EQ(browser->source().fileName(), "tree.html");
    EXPECT_EQ(window->anchor(), "anchor2");
    EXPECT_TRUE(window->anchorFound());
    EXPECT_TRUE(window->tiBack->isEnabled());

    window->tiBack->trigger();
    EXPECT_EQ(browser->source().fileName(), "welcome.html");
    EXPECT_TRUE(window->tiForward->isEnabled());
    window->tiForward->trigger();
    EXPECT_EQ(browser->source().fileName(), "tree.html");

    window->openPage(kHelpFolder + "probes.html", "anchor6");
    window->tiContents->trigger();
    EXPECT_EQ(browser->source().fileName(), "welcome.html");
    // The same page at another anchor stays in the window and goes there.
    window->openPage(kHelpFolder + "welcome.html", QString());
    EXPECT_TRUE(window->pageFound());
    window->close();
    QApplication::processEvents();
}

TEST(HelpWindow, AMissingTopicSaysSoInTheWindow)
{
    TFrmHelp window;
    window.openPage(kHelpFolder + "nosuchtopic.html", "anchor1");
    EXPECT_FALSE(window.pageFound());
    EXPECT_FALSE(window.anchorFound());
    const QString shown = window.txtHelp->toPlainText();
    EXPECT_TRUE(shown.contains("not installed")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("nosuchtopic"));
    EXPECT_TRUE(shown.contains(kHelpFolder));
}

TEST(HelpWindow, AMissingSectionShowsThePageFromTheTopAndSaysSo)
{
    TFrmHelp window;
    window.show();
    window.openPage(kHelpFolder + "options.html", "anchor9");
    EXPECT_TRUE(window.pageFound());
    EXPECT_FALSE(window.anchorFound());
    EXPECT_TRUE(window.lblStatus->isVisible());
    EXPECT_TRUE(window.lblStatus->text().contains("anchor9"));
    window.openPage(kHelpFolder + "options.html", "anchor2");
    EXPECT_TRUE(window.anchorFound());
    EXPECT_FALSE(window.lblStatus->isVisible());
}

// The pages show the program's own pictures, from the same table as the windows.
TEST(HelpWindow, PagesShowTheProgramsPictures)
{
    HelpBrowser browser;
    const auto picture = [&](const char* url) { return browser.loadResource(QTextDocument::ImageResource, QUrl(url)); };
    const QVariant router = picture("orvicon:QPL_DEVICE_ROUTER_NORMAL");
    ASSERT_TRUE(router.canConvert<QImage>());
    EXPECT_EQ(router.value<QImage>(), OrvIcons::picture("QPL_DEVICE_ROUTER_NORMAL", HelpBrowser::kPictureSize).toImage());
    EXPECT_NE(router.value<QImage>(),
              picture("orvicon:QPL_DEVICE_SWITCH_NORMAL").value<QImage>());
}

// Every picture of every page is drawn at one size, and it fits in a line
// of the text around it.
TEST(HelpWindow, EveryPictureOfEveryPageHasOneSize)
{
    testApplication();
    HelpBrowser browser;
    browser.resize(700, 500);
    browser.show();
    const int line = browser.fontMetrics().height();
    int pictures = 0;
    for (const QFileInfo& page : QDir(kHelpFolder).entryInfoList({"*.html"}, QDir::Files)) {
        SCOPED_TRACE(page.fileName().toStdString());
        browser.setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
        ASSERT_TRUE(browser.pageFound());
        QTextDocument* document = browser.document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                const QTextImageFormat image = format.toImageFormat();
                const QImage drawn = document->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
                // The page's own width and height win over the picture's.
                const qreal width = image.width() > 0 ? image.width() : drawn.width();
                const qreal height = image.height() > 0 ? image.height() : drawn.height();
                EXPECT_EQ(width, HelpBrowser::kPictureSize) << image.name().toStdString();
                EXPECT_EQ(height, HelpBrowser::kPictureSize) << image.name().toStdString();
                EXPECT_LE(height, line + 2) << image.name().toStdString();
                ++pictures;
            }
    }
    EXPECT_GT(pictures, 0);
}

} // namespace
