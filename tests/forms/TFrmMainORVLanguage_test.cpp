// The main window under a language file that translates some captions and
// messages and leaves the other messages out: what it leaves out reads in
// English, never as an empty text.
#include "support/MainWindowFixture.h"

#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QTreeView>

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

} // namespace
