// The main window under a language file that translates some captions and
// messages and leaves the other messages out: what it leaves out reads in
// English, never as an empty text.
#include "support/MainWindowFixture.h"

#include "forms/HelpBrowser.h"
#include "forms/TFrmHelp.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct PartialLanguage : ::testing::Test
{
    PartialLanguage()
    {
        f.dir.write("languages/partial.ini",
                    "\xEF\xBB\xBF[Translation]\nLanguage=Partial\nName=partial\nLangCharset=ANSI_CHARSET\n"
                    "[MainWindow.Captions]\nmiMonitorRemove=Monitor entfernen\n"
                    "[Messages]\nMainMyNetworkPlace=Mein Netzwerk\nMainWordSeconds=Sekunden\n");
        f.make();
        LNDevice* device = f.addDevice(f.addGroup("Büro"), "server");
        monitor = f.addMonitor(device, "web");
        monitor->setInterval(60);
        f.rebuild();
        f.selectNode(device->id());
    }

    // The text the monitor list shows in the first row under the header.
    std::string cell(const std::string& header) const
    {
        auto* list = f.window().findChild<QTreeView*>("lstMonitors");
        const QAbstractItemModel* model = list->model();
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->headerData(column, Qt::Horizontal).toString().toStdString() == header)
                return model->index(0, column).data().toString().trimmed().toStdString();
        ADD_FAILURE() << "no column " << header;
        return {};
    }

    MainWindowFixture f{"language=partial\n"};
    LNMonitor* monitor = nullptr;
};

TEST_F(PartialLanguage, MessagesTheFileLeavesOutReadInEnglish)
{
    // The file is the one in force: its caption and message are shown.
    ASSERT_EQ(f.language.languageName(), "partial");
    EXPECT_EQ(f.action("miMonitorRemove")->text().toStdString(), "Monitor entfernen");
    EXPECT_EQ(f.nodeCaptions().front(), "Mein Netzwerk");

    // The list's columns and intervals.
    ASSERT_EQ(f.rowCount(), 1);
    EXPECT_EQ(cell("Name"), "web");
    EXPECT_EQ(cell("Interval"), "1m");

    // The delete question has its text, then the names of what it deletes.
    f.selectRows({0});
    f.prompts.answer(false);
    ASSERT_TRUE(f.trigger("miMonitorRemove"));
    const std::vector<ScriptedPrompts::Shown> asked = f.prompts.shown("question");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().text, "Do you really want to delete the selected monitor?\n\n\"web\"");
}

// The title of an installed English help page.
QString englishHelpTitle(const char* page)
{
    QFile file(QStringLiteral(ORV_SOURCE_DIR "/programfolder/help/qplhelp-en/") + page);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QRegularExpression("<title>([^<]*)</title>").match(QString::fromUtf8(file.readAll())).captured(1);
}

// Only the English help installed, and a language whose help file name has
// folders before it (they led out of the help folder), no stem at all, a
// name far too long for a folder, or no language file where the options
// name one: F1 in the main window showed "Help page not found", or nothing
// at all. It shows the English page, as the windows show the English texts.
TEST(HelpOfTheLanguage, F1ShowsTheEnglishPageWhateverTheLanguageNamesAsItsHelp)
{
    enum class File { Language, None, Folder };
    struct Case
    {
        const char* name;
        File file;
        std::string helpFile;
    };
    const Case cases[] = {
        {"not installed", File::Language, "qplhelp-de.chm"},
        {"parent folders", File::Language, "..\\..\\..\\tmp\\qplhelp-de.chm"},
        {"absolute path", File::Language, "/usr/share/doc/orvanta/qplhelp-de.chm"},
        {"folder of the program", File::Language, "help\\qplhelp-de.chm"},
        {"extension alone", File::Language, ".chm"},
        {"very long", File::Language, std::string(5000, 'x') + ".chm"},
        {"no language file", File::None, ""},
        {"a folder for the file", File::Folder, ""},
    };
    const QString welcome = englishHelpTitle("welcome.html");
    ASSERT_FALSE(welcome.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowFixture f("language=german\n");
        std::filesystem::create_directories(f.dir.file("help"));
        std::filesystem::copy(ORV_SOURCE_DIR "/programfolder/help/qplhelp-en", f.dir.file("help/qplhelp-en"),
                              std::filesystem::copy_options::recursive);
        if (c.file == File::Language)
            f.dir.write("languages/german.ini", "[Translation]\nLanguage=Deutsch\nName=german\nHelpFile=" + c.helpFile +
                                                     "\n[Messages]\n");
        else if (c.file == File::Folder)
            std::filesystem::create_directories(f.dir.file("languages/german.ini"));
        f.language.setHelpOpener([](const std::string& file, const std::string& anchor) {
            TFrmHelp::showTopic(QString::fromStdString(file), QString::fromStdString(anchor));
        });
        TFrmMainORV& window = f.make();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.windowHandle(), Qt::Key_F1);
        if (!QTest::qWaitFor([] { return TFrmHelp::current() != nullptr && TFrmHelp::current()->isVisible(); }, 5000)) {
            ADD_FAILURE() << "F1 opened no help";
            continue;
        }
        TFrmHelp* help = TFrmHelp::current();
        EXPECT_TRUE(help->pageFound());
        EXPECT_EQ(help->txtHelp->documentTitle().toStdString(), welcome.toStdString());
        EXPECT_FALSE(help->txtHelp->toPlainText().contains("not found")) << help->txtHelp->toPlainText().toStdString();
        help->close();
        QTest::qWait(0);
    }
}

} // namespace
