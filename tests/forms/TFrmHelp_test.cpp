#include "forms/TFrmHelp.h"

#include "forms/ActionPropRules.h"
#include "forms/HelpBrowser.h"
#include "forms/MonitorPropRules.h"
#include "forms/TFrmAbout.h"
#include "forms/TFrmAddRange.h"
#include "forms/TFrmActionProp.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmFindDevice.h"
#include "forms/IpAddressEdit.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/OrvDialogs.h"
#include "forms/TFrmOptions.h"
#include "forms/TFrmScanWizard.h"
#include "forms/TFrmUpdate.h"
#include "forms/TFrmWinAuth.h"
#include "support/DialogFixture.h"
#include "support/HelpWindowDriver.h"
#include "support/MainWindowFixture.h"
#include "support/OwnedDialogs.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "views/OrvIcons.h"
#include "platform/ServiceUnit.h"
#include "qt/HelpPageNames.h"
#include "qt/MouseScript.h"
#include "qt/QtApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QRegularExpression>
#include <QRegularExpressionMatchIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QIcon>
#include <QImage>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <memory>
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
    {
        TFrmFindDevice find(nullptr, &fx.language);
        TFrmAddRange range(nullptr, &fx.language);
        TFrmWinAuth credentials(nullptr, &fx.language);
        TFrmUpdate update(nullptr, &fx.language);
        for (QDialog* dialog : std::initializer_list<QDialog*>{&find, &range, &credentials, &update}) {
            dialog->show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
            dialog->hide();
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
    // Options 4, group, device, About, wizard 3, find, range, credentials, update, monitor pages, action
    // pages, Help > Contents.
    ASSERT_GE(asked.size(), 34u);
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

// Where `widget` is in its window, for events given to the window as the
// window system gives them (a blocked window drops them).
QPoint inWindow(const QWidget* widget, QPoint at)
{
    return widget->mapTo(widget->window(), at);
}

void clickInWindow(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(widget, at));
}

// The first link of the page shown that lies wholly in the view.
QRect visibleLink(HelpBrowser* browser)
{
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorHref().isEmpty())
                continue;
            QTextCursor cursor(browser->document());
            cursor.setPosition(it.fragment().position() + 1);
            const QRect at = browser->cursorRect(cursor);
            if (browser->viewport()->rect().contains(at.center()))
                return at;
        }
    return {};
}

// Inside the dialog's own modal loop: Help as the user presses it, then the
// help window scrolled, a link followed, Back, and the window closed, all
// through the window system; the dialog stays open with its buttons in view.
void useHelpBeside(QDialog* dialog, QWidget* helpButton)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    clickInWindow(helpButton, helpButton->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([] { return TFrmHelp::current() != nullptr && TFrmHelp::current()->isVisible(); },
                                5000));
    TFrmHelp* help = TFrmHelp::current();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    HelpBrowser* browser = help->txtHelp;
    const QUrl first = browser->source();
    // Every closing button of the dialog stays in view beside the help.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (!button->isVisible() || !QStringList{"btnOK", "btnCancel", "btnApply", "btnHelp"}.contains(button->objectName()))
            continue;
        EXPECT_FALSE(help->frameGeometry().intersects(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
            << button->objectName().toStdString() << " help " << help->frameGeometry().x() << ","
            << help->frameGeometry().y() << " " << help->frameGeometry().width() << "x"
            << help->frameGeometry().height() << " dialog " << dialog->frameGeometry().x() << ","
            << dialog->frameGeometry().y() << " " << dialog->frameGeometry().width() << "x"
            << dialog->frameGeometry().height();
    }

    QScrollBar* bar = browser->verticalScrollBar();
    bar->setValue(0);
    ASSERT_GT(bar->maximum(), 0) << first.toString().toStdString();
    browser->setFocus();
    QTest::keyClick(help->windowHandle(), Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);

    for (int page = 0; bar->value() > 0 && page < 20; ++page)
        QTest::keyClick(help->windowHandle(), Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    QRect link = visibleLink(browser);
    for (int page = 0; link.isNull() && page < 20; ++page) {
        QTest::keyClick(help->windowHandle(), Qt::Key_PageDown);
        link = visibleLink(browser);
    }
    ASSERT_FALSE(link.isNull());
    clickInWindow(browser->viewport(), link.center());
    EXPECT_TRUE(help->tiBack->isEnabled());
    QWidget* back = help->findChild<QToolBar*>("tlbHelp")->widgetForAction(help->tiBack);
    clickInWindow(back, back->rect().center());
    EXPECT_EQ(browser->source(), first);

    // The desktop's key to close a document window.
    const QKeyCombination close = QKeySequence::keyBindings(QKeySequence::Close).value(0)[0];
    QTest::keyClick(help->windowHandle(), close.key(), close.keyboardModifiers());
    EXPECT_TRUE(QTest::qWaitFor([] { return TFrmHelp::current() == nullptr; }, 5000));
    EXPECT_TRUE(dialog->isVisible());

    // Back in the dialog, F1 asks for the same help as its Help button.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([] { return TFrmHelp::current() != nullptr && TFrmHelp::current()->isVisible(); },
                                5000));
    EXPECT_EQ(TFrmHelp::current()->txtHelp->source(), first);
}

} // namespace

// A dialog's modal loop blocked the help window its Help button opened: no
// scrolling, links, Back or closing until the dialog closed.
TEST(HelpWindow, HelpFromEveryDialogIsUsableWhileTheDialogStaysOpen)
{
    DialogFixture fx;
    fx.options.loadOptions();
    openHelpInWindow(fx);
    OwnedDialogs owned(fx, &fx.prompts);
    OrvDialogs& dialogs = owned.dialogs;
    LNGroup parent(0, "lab");
    LNDevice host(0, &parent, "host", "127.0.0.1");
    LNMonitor watched(0, &host, "ping", 1, 60);

    struct Case
    {
        const char* name;
        QDialog* dialog;
        QWidget* help;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"group", &owned.group, owned.group.btnHelp, [&] { (void)dialogs.newGroup(nullptr, &parent); }},
        {"device", &owned.device, owned.device.btnHelp, [&] { (void)dialogs.newDevice(nullptr, &parent, 0); }},
        {"monitor", &owned.monitor, owned.monitor.btnHelp, [&] { (void)dialogs.newMonitor(&host); }},
        {"action", &owned.action, owned.action.btnHelp, [&] { LNAction::dispose(dialogs.newAction(&watched)); }},
        {"options", &owned.options, owned.options.btnHelp, [&] { dialogs.showOptions(); }},
        {"about", &owned.about, owned.about.lblHelp, [&] { dialogs.showAbout(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool used = false;
        QTimer::singleShot(0, c.dialog, [&] {
            useHelpBeside(c.dialog, c.help);
            used = true;
            if (TFrmHelp* left = TFrmHelp::current())
                left->close();
            c.dialog->reject();
        });
        c.open();
        EXPECT_TRUE(used);
        EXPECT_FALSE(c.dialog->isVisible());
    }
}

// F1 did nothing in the dialogs that have no Help button.
TEST(HelpWindow, F1InTheDialogsWithoutAHelpButtonOpensTheirSection)
{
    DialogFixture fx;
    TFrmFindDevice find(nullptr, &fx.language);
    TFrmAddRange range(nullptr, &fx.language);
    TFrmWinAuth credentials(nullptr, &fx.language);
    TFrmUpdate update(nullptr, &fx.language);
    struct Case
    {
        QDialog* dialog;
        QWidget* field;
        const char* page;
        const char* anchor;
    };
    const Case cases[] = {
        {&find, find.edtDevice, "mainwindow.html", "find"},
        {&range, range.edtEndIP, "wizard.html", "anchor1"},
        {&credentials, credentials.edtPasswd, "tree.html", "credentials"},
        {&update, update.btnHide, "update.html", "window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const std::size_t before = fx.helpShown().size();
        QTimer::singleShot(0, c.dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(c.dialog));
            c.field->setFocus();
            QTest::keyClick(c.dialog->windowHandle(), Qt::Key_F1);
            c.dialog->reject();
        });
        c.dialog->exec();
        ASSERT_EQ(fx.helpShown().size(), before + 1);
        const auto& [file, anchor] = fx.helpShown().back();
        EXPECT_EQ(QFileInfo(QString::fromStdString(file)).fileName().toStdString(), c.page);
        EXPECT_EQ(anchor, c.anchor);
    }
}

// The heading of the section of the help's page that `caption` names: its
// place in the help's view, or a null rectangle when the page has none.
QRect sectionHeadingInView(const TFrmHelp* help, const QString& caption)
{
    for (QTextBlock block = help->txtHelp->document()->begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0 && block.text().trimmed().endsWith(caption))
            return help->txtHelp->cursorRect(QTextCursor(block));
    return QRect();
}

// F1 on the options' Messengers page showed the end of the Email section:
// the page's last section is shorter than the help's view, and the view
// stopped at the page's end with its heading near the bottom. F1 on each
// page of the options brings that page's section to the top of the help.
TEST(HelpWindow, F1OnEachOptionsPageShowsThatPagesSectionFromItsHeading)
{
    DialogFixture fx;
    fx.options.loadOptions();
    openHelpInWindow(fx);
    OwnedDialogs owned(fx, &fx.prompts);
    TFrmOptions& options = owned.options;
    struct Page
    {
        QAction* item;
        const char* section;   // the heading of its section
        const char* previous;  // the heading of the section before it
    };
    const Page pages[] = {
        {options.tiMessangers, "Messengers", "Email"},
        {options.tiEmail, "Email", "Logging"},
        {options.tiLogging, "Logging", "General"},
        {options.tiGeneral, "General", nullptr},
    };
    bool done = false;
    QTimer::singleShot(0, &options, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&options));
        for (const Page& page : pages) {
            SCOPED_TRACE(page.section);
            for (QToolButton* button : options.findChildren<QToolButton*>())
                if (button->defaultAction() == page.item)
                    QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(page.item->isChecked());
            // The keys to the dialog, as a click in it gives them (the help
            // asked for before has them).
            options.windowHandle()->requestActivate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &options; }, 60000));
            QTest::keyClick(options.windowHandle(), Qt::Key_F1);
            const auto expectSectionOnTop = [&](const char* how) {
                SCOPED_TRACE(how);
                QRect heading;
                int viewHeight = 0;
                // At the top of the view: within its first fifth.
                const bool atTop = QTest::qWaitFor(
                    [&] {
                        const TFrmHelp* help = shownHelp();
                        if (help == nullptr || help->anchor().isEmpty())
                            return false;
                        heading = sectionHeadingInView(help, QString::fromUtf8(page.section));
                        viewHeight = help->txtHelp->viewport()->height();
                        return !heading.isNull() && heading.top() >= 0 && heading.bottom() < viewHeight / 5;
                    },
                    60000);
                EXPECT_TRUE(atTop) << "heading at " << rectText(heading) << " in a view " << viewHeight << " high";
                const TFrmHelp* help = shownHelp();
                if (page.previous != nullptr && help != nullptr) {
                    const QRect before = sectionHeadingInView(help, QString::fromUtf8(page.previous));
                    EXPECT_TRUE(before.bottom() < 0) << page.previous << " at " << rectText(before);
                }
            };
            expectSectionOnTop("F1");
            // The user makes the help as tall as the screen: taller than
            // the page's last section.
            // Once the help is placed for F1.
            for (int round = 0; round < 5; ++round)
                QApplication::processEvents();
            if (TFrmHelp* help = shownHelp()) {
                const int tall = help->screen()->availableGeometry().height() - 40;
                help->resize(help->width(), tall);
                EXPECT_TRUE(QTest::qWaitFor([&] { return help->txtHelp->viewport()->height() > tall / 2; }, 60000));
            }
            expectSectionOnTop("the help made taller");
        }
        done = true;
        options.reject();
    });
    owned.dialogs.showOptions();
    EXPECT_TRUE(done);
    if (TFrmHelp* help = TFrmHelp::current())
        help->close();
    QApplication::processEvents();
}

// Asking again for the page and section shown brings the section back into
// view after the user scrolled away from it.
TEST(HelpWindow, TheSamePageAndAnchorAgainScrollsBackToTheAnchor)
{
    testApplication();
    TFrmHelp* window = TFrmHelp::showTopic(kHelpFolder + "probes.html", "anchor6");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QScrollBar* bar = window->txtHelp->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 0; }, 5000));
    const int atAnchor = bar->value();
    bar->setValue(0);
    TFrmHelp::showTopic(kHelpFolder + "probes.html", "anchor6");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == atAnchor; }, 5000)) << bar->value() << " " << atAnchor;
    bar->setValue(bar->maximum());
    TFrmHelp::showTopic(kHelpFolder + "probes.html", "anchor6");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == atAnchor; }, 5000)) << bar->value() << " " << atAnchor;
    window->close();
    QApplication::processEvents();
}

// F1 again on the monitor dialog's Common page, whose help is a page with
// no section, left the help where the user had scrolled it; coming from a
// section of that page (the credentials' page) it must show the top too.
TEST(HelpWindow, F1AgainOnAPageWithoutASectionShowsItsTop)
{
    DialogFixture fx;
    fx.options.loadOptions();
    openHelpInWindow(fx);
    OwnedDialogs owned(fx, &fx.prompts);
    LNGroup parent(0, "lab");
    LNDevice host(0, &parent, "host", "127.0.0.1");
    TFrmMonitorProp& monitor = owned.monitor;
    bool done = false;
    QTimer::singleShot(0, &monitor, [&] {
        [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&monitor));
            // The credentials' section first, when the kind shown has one.
            for (QToolButton* page : {monitor.tiAuth, monitor.tiCommon, monitor.tiCommon}) {
                if (!page->isVisible() || !page->isEnabled())
                    continue;
                SCOPED_TRACE(page->objectName().toStdString());
                clickInWindow(page, page->rect().center());
                // The keys back in the dialog, not in its help window.
                monitor.activateWindow();
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return QGuiApplication::focusWindow() == monitor.windowHandle(); }, 5000));
                QTest::keyClick(monitor.windowHandle(), Qt::Key_F1);
                ASSERT_TRUE(QTest::qWaitFor(
                    [] { return TFrmHelp::current() != nullptr && TFrmHelp::current()->isVisible(); }, 5000));
                TFrmHelp* help = TFrmHelp::current();
                QScrollBar* bar = help->txtHelp->verticalScrollBar();
                ASSERT_GT(bar->maximum(), 0);
                if (page == monitor.tiCommon) {
                    EXPECT_TRUE(help->txtHelp->source().fragment().isEmpty());
                    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 5000)) << bar->value();
                }
                // The user reads on, down the page.
                help->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(help));
                for (int key = 0; key < 3; ++key)
                    QTest::keyClick(help->windowHandle(), Qt::Key_PageDown);
                ASSERT_GT(bar->value(), 0);
            }
            done = true;
        }();
        if (TFrmHelp* help = TFrmHelp::current())
            help->close();
        monitor.reject();
    });
    (void)owned.dialogs.newMonitor(&host);
    EXPECT_TRUE(done);
}

namespace {

using HelpPageNames::Names;

QString helpPage(const char* file)
{
    QFile page(kHelpFolder + file);
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << file;
    return QString::fromUtf8(page.readAll());
}

// The fields `file` names, each a caption of one of `dialogs` (or a text
// one of their buttons takes in another state, `otherStates`); how many
// the page names.
int expectTableFieldsAreCaptions(const char* file, const std::vector<const QWidget*>& dialogs,
                                 Names names = Names::InTables, const QStringList& otherStates = {})
{
    int named = 0;
    const QStringList unknown = HelpPageNames::unknownFields(helpPage(file), dialogs, names, otherStates, named);
    EXPECT_TRUE(unknown.isEmpty()) << file << ": " << unknown.join(" | ").toStdString();
    return named;
}

// The options page named fields the dialog no longer has ("Run program on
// Windows startup"): every field the page's tables name is a caption of the
// options dialog, and the pages of this system speak of no other.
TEST(HelpWindow, TheOptionsPageNamesTheOptionsDialogsCaptions)
{
    DialogFixture fx;
    fx.options.loadOptions();
    TFrmOptions options(nullptr, &fx.language);
    EXPECT_GT(expectTableFieldsAreCaptions("options.html", {&options}), 20);
    for (const char* file : {"options.html", "linux.html"})
        EXPECT_FALSE(helpPage(file).contains("Windows startup")) << file;
}

// The pages of the tree, the monitors, the actions, the discovery wizard,
// the updates, the service and Linux name the fields of the dialogs they tell of
// as those dialogs show them; the wizard's page named settings its pages
// call otherwise ("Resolve names", "Scan new devices only").
TEST(HelpWindow, TheDialogPagesNameTheirDialogsCaptions)
{
    DialogFixture fx;
    fx.options.loadOptions();
    TFrmGroupProp group(nullptr, &fx.language);
    TFrmDeviceProp device(nullptr, &fx.language);
    TFrmMonitorProp monitor(nullptr, &fx.language);
    TFrmActionProp action(nullptr, &fx.language, &fx.options);
    TFrmScanWizard wizard(nullptr, &fx.language, &fx.options);
    TFrmOptions options(nullptr, &fx.language);
    TFrmUpdate update(nullptr, &fx.language);
    const auto text = [&](const char* key) { return QString::fromStdString(fx.language.getText(key)); };
    struct Case
    {
        const char* page;
        std::vector<const QWidget*> dialogs;
        Names names;
        QStringList otherStates;
        int least;
    };
    const Case cases[] = {
        {"tree.html", {&group, &device}, Names::InTables, {}, 5},
        {"operations.html", {&monitor}, Names::InTables, {}, 3},
        {"actions.html", {&action}, Names::InTables, {}, 5},
        // The wizard's Next button reads Stop while a scan runs.
        {"wizard.html", {&wizard}, Names::InTablesAndBold, {text("ScanWizardStop")}, 12},
        {"actdesc.html", {&action}, Names::InTablesAndBold, {}, 20},
        // The download button reads Install once the setup is fetched.
        {"update.html", {&update, &options}, Names::InTablesAndBold, {text("UpdateWordInstall")}, 4},
        {"service.html", {&options}, Names::InTablesAndBold, {}, 3},
        // The kinds as the monitor and action dialogs list them.
        {"linux.html", {&options, &monitor, &action}, Names::InTablesAndBold, {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_GE(expectTableFieldsAreCaptions(c.page, c.dialogs, c.names, c.otherStates), c.least);
    }
}

// The kinds page named the HTTP check's port as 80 alone, where the check
// connects to the port its URL names: the fields of its tables are the
// monitor dialog's captions, and the HTTP section speaks of the URL's port.
TEST(HelpWindow, TheKindsPageNamesTheMonitorDialogsCaptions)
{
    DialogFixture fx;
    fx.options.loadOptions();
    TFrmMonitorProp monitor(nullptr, &fx.language);
    EXPECT_GT(expectTableFieldsAreCaptions("probes.html", {&monitor}), 8);
    const QString page = helpPage("probes.html");
    const qsizetype begin = page.indexOf("<h2><a name=\"anchor3\">");
    const qsizetype end = page.indexOf("<h2>", begin + 1);
    ASSERT_GE(begin, 0);
    const QString http = page.mid(begin, end - begin);
    EXPECT_FALSE(http.contains("device's port 80")) << http.toStdString();
    EXPECT_TRUE(QRegularExpression("http://[^<]*:\\d+/").match(http).hasMatch()) << http.toStdString();
}

// The HTTP row's default said "contains all" alone, while a monitor whose
// project file has no content setting shows and is checked as "not
// contains" / "any". The page's default cell names what the dialog shows
// for a new monitor and for one without the settings.
TEST(HelpWindow, TheHttpDefaultsOfThePageAreWhatTheDialogShows)
{
    DialogFixture fx;
    fx.options.loadOptions();
    LNGroup group(1, "group");
    LNDevice device(2, &group, "device", "127.0.0.1");
    LNMonitor stored(3, &device, "web", MonitorHttp, 60);
    stored.setParam("request", "/");
    TFrmMonitorProp dialog(nullptr, &fx.language);
    const auto shownSettings = [&dialog] {
        auto* contain = dialog.findChild<QComboBox*>("cmbContainHTTP");
        auto* all = dialog.findChild<QComboBox*>("cmbAllHTTP");
        EXPECT_TRUE(contain && all);
        return contain && all ? contain->currentText() + " " + all->currentText() : QString();
    };
    const std::unique_ptr<LNMonitor> made = dialog.newMonitor(&device);
    dialog.cboProbeType->setCurrentIndex(MonitorHttp);
    const QString fresh = shownSettings();
    dialog.editMonitor(&stored);
    const QString unset = shownSettings();
    EXPECT_NE(fresh, unset);

    QTextDocument page;
    page.setHtml(helpPage("probes.html"));
    const QString text = page.toPlainText().simplified();
    const qsizetype row = text.indexOf("Check content ");
    ASSERT_GE(row, 0);
    const QString cell = text.mid(row, text.indexOf("Green", row) - row);
    EXPECT_TRUE(cell.contains(fresh + " for a new monitor")) << cell.toStdString() << " / " << fresh.toStdString();
    QString unsetWords = unset;
    unsetWords.replace(" any", " / any").replace(" all", " / all");
    EXPECT_TRUE(cell.contains("no content setting reads as " + unsetWords)) << cell.toStdString() << " / "
                                                                            << unset.toStdString();
}

// The paragraph an anchor of the page stands in (or heads), up to its end.
QString paragraphAtAnchor(const QString& page, const char* anchor)
{
    const qsizetype begin = page.indexOf(QStringLiteral("<a name=\"%1\">").arg(QLatin1String(anchor)));
    const qsizetype end = page.indexOf("</p>", begin);
    return begin < 0 || end < 0 ? QString() : page.mid(begin, end - begin);
}

QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(HelpBrowser::kPictureSize).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The monitor dialog's Authorization section showed the Test button's
// picture (it is on the Actions page) for the page's Check button, and the
// device's credentials section named its button and window "Device default
// Windows authorization", which nothing is called. A section about a
// dialog page's buttons shows their pictures as that page shows them and
// names in bold what the page shows: captions, the hints of buttons that
// show a picture only, and window titles.
TEST(HelpWindow, TheCredentialsSectionsShowTheButtonsAsTheirPagesDo)
{
    DialogFixture fx;
    fx.options.loadOptions();
    TFrmMonitorProp monitor(nullptr, &fx.language);
    TFrmDeviceProp device(nullptr, &fx.language);
    TFrmWinAuth credentials(nullptr, &fx.language);
    struct Case
    {
        const char* page;
        const char* anchor;
        std::vector<const QWidget*> shown;
        int least;
    };
    const Case cases[] = {
        {"operations.html", "auth", {monitor.findChild<QWidget*>("tabAuth")}, 1},
        {"tree.html", "credentials", {&device, &credentials}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + "#" + c.anchor);
        const QString section = paragraphAtAnchor(helpPage(c.page), c.anchor);
        ASSERT_FALSE(section.isEmpty());
        QSet<QString> names;
        std::vector<QImage> pictures;
        for (const QWidget* shown : c.shown) {
            ASSERT_NE(shown, nullptr);
            names.unite(HelpPageNames::captionsOf(*shown));
            if (shown->isWindow())
                names.insert(HelpPageNames::plainCaption(shown->windowTitle()));
            for (const QAbstractButton* button : shown->findChildren<QAbstractButton*>()) {
                if (!button->icon().isNull())
                    pictures.push_back(iconImage(button->icon()));
                if (button->text().isEmpty())
                    names.insert(HelpPageNames::plainCaption(button->toolTip()));
            }
        }
        int told = 0;
        const QRegularExpression picture("<img src=\"orvicon:([A-Z0-9_]+)\"");
        for (QRegularExpressionMatchIterator it = picture.globalMatch(section); it.hasNext(); ++told) {
            const QString name = it.next().captured(1);
            const QImage image = iconImage(OrvIcons::icon(name.toLatin1().constData(), HelpBrowser::kPictureSize));
            EXPECT_NE(std::find(pictures.begin(), pictures.end(), image), pictures.end()) << name.toStdString();
        }
        const QRegularExpression bold("<b>([^<]*)</b>");
        for (QRegularExpressionMatchIterator it = bold.globalMatch(section); it.hasNext(); ++told) {
            const QString name = it.next().captured(1).simplified();
            EXPECT_TRUE(names.contains(HelpPageNames::plainCaption(name))) << name.toStdString();
        }
        EXPECT_GE(told, c.least);
    }
}

} // namespace

// The ICMP page said the service unit grants CAP_NET_RAW; the unit grants
// none, as the service page says. What any page says of the service's
// capabilities is what the unit holds.
TEST(HelpWindow, WhatThePagesSayOfTheServicesCapabilitiesIsWhatTheUnitHolds)
{
    std::string unit;
    ASSERT_TRUE(platform::serviceUnitText("/opt/orvanta", "monitor", unit).ok());
    QStringList granted;
    for (const QString& line : QString::fromStdString(unit).split('\n'))
        if (line.startsWith("AmbientCapabilities=") || line.startsWith("CapabilityBoundingSet="))
            granted += line.section('=', 1).split(' ', Qt::SkipEmptyParts);
    const QRegularExpression capability("\\bCAP_[A-Z_]+\\b");
    int sentences = 0;
    for (const QFileInfo& file : QDir(kHelpFolder).entryInfoList({"*.html"}, QDir::Files)) {
        QTextDocument page;
        page.setHtml(helpPage(file.fileName().toUtf8().constData()));
        const QString text = page.toPlainText().simplified();
        for (const QString& sentence : text.split(QRegularExpression("(?<=[.:;])\\s+"))) {
            if (!sentence.contains(QRegularExpression("\\b(service|unit)\\b", QRegularExpression::CaseInsensitiveOption)))
                continue;
            ++sentences;
            for (QRegularExpressionMatchIterator it = capability.globalMatch(sentence); it.hasNext();) {
                const QString named = it.next().captured();
                EXPECT_TRUE(granted.contains(named)) << file.fileName().toStdString() << ": " << sentence.toStdString();
            }
        }
    }
    EXPECT_GT(sentences, 10);
    const QString service = helpPage("service.html");
    if (granted.isEmpty()) {
        EXPECT_TRUE(service.contains("without capabilities"));
    }
    for (const QString& named : granted)
        EXPECT_TRUE(service.contains(named)) << named.toStdString();
}
