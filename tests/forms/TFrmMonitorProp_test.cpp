#include "forms/TFrmMonitorProp.h"

#include "support/DialogFixture.h"
#include "FakeSystemd.h"
#include "JournalFixture.h"
#include "SambaServer.h"
#include "ServerProcess.h"
#include "TempDir.h"
#include "qt/ScreenText.h"
#include "qt/ScriptedDialogs.h"
#include "model/LEMessageSink.h"
#include "model/LNAction.h"
#include "model/LNEnums.h"
#include "common/LCMaintainLog.h"
#include "monitoring/LCRemoteResource.h"
#include "monitoring/QplAoProxy.h"
#include "platform/EventJournal.h"
#include "project/LNActionFactory.h"
#include "support/ProjectDocument.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QAction>
#include <QApplication>
#include <QStackedWidget>
#include <QMenu>
#include <QPalette>
#include <QHeaderView>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <chrono>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Params = std::map<std::string, std::string>;

class MonitorPropTest : public ::testing::Test
{
public:
    MonitorPropTest() : device(1, nullptr, "host", "127.0.0.1")
    {
        dialog.setMessageSink([this](const std::string& key) { messages.push_back(key); });
        dialog.setPrompts(&fixture.prompts);
    }

    LNMonitor* fresh(int row)
    {
        created = dialog.newMonitor(&device);
        if (row != 1)
            dialog.pickKindRow(row);
        dialog.edtMonitorName->setText("m");
        return created.get();
    }
    template <class T>
    T* c(const char* name) { return dialog.control<T>(name); }

    DialogFixture fixture;
    TFrmMonitorProp dialog{nullptr, &fixture.language};
    LNDevice device;
    std::unique_ptr<LNMonitor> created;
    std::vector<std::string> messages;
};

TEST_F(MonitorPropTest, NewMonitorStartsAsOneMinuteIcmpAndOkWritesIt)
{
    created = dialog.newMonitor(&device);
    LNMonitor* m = created.get();
    EXPECT_EQ(dialog.edtMonitorName->text(), "New Monitor");
    EXPECT_EQ(dialog.cboProbeType->currentText(), "ICMP");
    EXPECT_EQ(dialog.lblInterval->text(), "1 m");
    EXPECT_EQ(dialog.lblTimeout->text(), "1 s");
    EXPECT_TRUE(dialog.checkOnCreation());
    EXPECT_TRUE(c<QRadioButton>("tiFEUp")->isChecked());
    EXPECT_EQ(m->monitorKind(), -1);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isApplied());
    EXPECT_EQ(m->monitorKind(), 1);
    EXPECT_EQ(m->interval(), 60);
    EXPECT_EQ(m->timeout(), 1);
    EXPECT_EQ(m->name(), "New Monitor");
    EXPECT_EQ(m->params(), (Params{{"retryCount", "2"}, {"ttl", "64"}, {"packetSize", "32"}}));
}

TEST_F(MonitorPropTest, PickingAGroupRowTakesTheFirstKindAndRenames)
{
    created = dialog.newMonitor(&device);
    dialog.pickKindRow(9);
    EXPECT_EQ(dialog.cboProbeType->currentIndex(), 10);
    EXPECT_EQ(dialog.edtMonitorName->text(), "Event log");
    EXPECT_TRUE(dialog.tiAuth->isEnabled());
    EXPECT_FALSE(dialog.sldTimeout->isVisibleTo(&dialog));
    dialog.pickKindRow(1);
    EXPECT_EQ(dialog.edtMonitorName->text(), "ICMP");
    EXPECT_TRUE(dialog.sldTimeout->isVisibleTo(&dialog));
}

// Shows the page the button shows, laid out as on screen.
QWidget* shownPage(TFrmMonitorProp& dialog, QToolButton* button)
{
    button->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    return dialog.pgcMonitor->currentWidget();
}

// Every field of the common and authorization pages and of every kind's
// page has a caption on its line to its left, and no text of a page is
// cut; some captions by name.
TEST_F(MonitorPropTest, EveryFieldOfEveryPageHasItsCaptionBesideIt)
{
    created = dialog.newMonitor(&device);
    dialog.show();
    std::map<std::string, std::string> captions;
    // The page shown is checked while it is shown: the others are hidden.
    auto check = [&](QWidget* page) {
        SCOPED_TRACE(page->objectName().toStdString());
        const std::vector<QWidget*> inputs = ScreenText::visibleInputs(page);
        EXPECT_FALSE(inputs.empty());
        for (QWidget* input : inputs) {
            QWidget* caption = ScreenText::captionBeside(page, input);
            EXPECT_NE(caption, nullptr) << input->objectName().toStdString();
            if (caption)
                captions[input->objectName().toStdString()] = ScreenText::textOf(caption);
        }
        const std::vector<std::string> cut = ScreenText::cutTexts(page);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    };
    check(shownPage(dialog, dialog.tiCommon));
    dialog.pickKindRow(MonitorEventLog);
    check(shownPage(dialog, dialog.tiAuth));
    for (int row = 1; row < TFrmMonitorProp::kKindRows; ++row) {
        if (row == TFrmMonitorProp::WindowsRow || row == TFrmMonitorProp::FileRow)
            continue;
        dialog.pickKindRow(row);
        // Every filter of the event log shown, as a user ticks them.
        for (QCheckBox* box : dialog.pgcMonitor->widget(TFrmMonitorProp::kFirstKindPage + row)->findChildren<QCheckBox*>())
            box->setChecked(true);
        check(shownPage(dialog, dialog.tiProbe));
        ASSERT_EQ(dialog.currentPage(), TFrmMonitorProp::kFirstKindPage + row);
    }
    const std::pair<const char*, const char*> named[] = {
        {"edtMonitorName", "Name:"},        {"sldInterval", "Interval:"},      {"sldTimeout", "Timeout:"},
        {"edtAuthUser", "User:"},           {"edtRetryCountICMP", "Retry Count:"}, {"edtTTL", "TTL:"},
        {"edtPacketSize", "Packet Size:"},  {"cboServerPortTCP", "Server Port:"}, {"edtRequestURLHTTP", "Request URL:"},
        {"edtUserNameFTP", "User:"},        {"edtServerPortTelnet", "Server Port:"}, {"cmbELSource", "Source:"},
        {"cmbELRule", "if number of events is"}, {"edtELLast", "For the last:"}, {"cmbSSName", "Service:"},
        {"edtRSSubkey", "Subkey:"},         {"edtRSValue", "Enter data to find here:"}, {"cmbSPParameter", "Parameter:"},
        {"cmbFNName", "Directory:"},        {"cmbFCFirst", "First file:"},    {"cmbFCSecond", "Second file:"},
        {"cmbDSName", "Volume:"},           {"edtFSMore", "is more than"},    {"edtFRPattern", "Line pattern:"},
    };
    for (const auto& [input, caption] : named)
        EXPECT_EQ(captions[input], caption) << input;
}

// Up from the first kind of a family landed on the family's row and jumped
// straight back down: the family row is skipped in the direction of travel.
TEST_F(MonitorPropTest, UpAndDownInTheKindListSkipFamilyRows)
{
    created = dialog.newMonitor(&device);
    dialog.show();
    dialog.pickKindRow(MonitorFileExists);
    const std::pair<Qt::Key, int> keys[] = {
        {Qt::Key_Up, MonitorPerformance}, {Qt::Key_Up, MonitorRegistry}, {Qt::Key_Down, MonitorPerformance},
        {Qt::Key_Down, MonitorFileExists}, {Qt::Key_Up, MonitorPerformance}, {Qt::Key_Up, MonitorRegistry},
        {Qt::Key_Up, MonitorServiceState}, {Qt::Key_Up, MonitorEventLog}, {Qt::Key_Up, MonitorTelnet},
        {Qt::Key_Down, MonitorEventLog},
    };
    for (const auto& [key, row] : keys) {
        QTest::keyClick(dialog.cboProbeType, key);
        EXPECT_EQ(dialog.cboProbeType->currentIndex(), row);
        EXPECT_EQ(dialog.edtMonitorName->text(), dialog.cboProbeType->itemText(row));
    }
    // At the top, Up stays on the first kind.
    dialog.pickKindRow(MonitorIcmp);
    QTest::keyClick(dialog.cboProbeType, Qt::Key_Up);
    EXPECT_EQ(dialog.cboProbeType->currentIndex(), MonitorIcmp);
}

struct KindCase
{
    int row;
    std::function<void(MonitorPropTest&)> fill;
    Params golden;
};

// Every kind as the dialog makes it: what a user fills in, and what the
// monitor then holds. Each kind that reads a remote computer has
// credentials of its own ("u10", "p w10"...), so a kind that takes
// another's shows.
std::vector<KindCase> kindCases()
{
    auto cb = [](MonitorPropTest& t, const char* n) { return t.dialog.control<QComboBox>(n); };
    auto ed = [](MonitorPropTest& t, const char* n) { return t.dialog.control<QLineEdit>(n); };
    auto sp = [](MonitorPropTest& t, const char* n) { return t.dialog.control<QSpinBox>(n); };
    auto ck = [](MonitorPropTest& t, const char* n) { return t.dialog.control<QAbstractButton>(n); };
    // Each kind its own credentials, so a kind that takes another's shows.
    int credRow = 0;
    auto withCred = [&](Params p) {
        ++credRow;
        p["user"] = "u" + std::to_string(credRow);
        p["x_passwd"] = "p w" + std::to_string(credRow);
        return p;
    };
    return {
        {1, [=](MonitorPropTest& t) { ed(t, "edtTTL")->setText("128"); },
         {{"retryCount", "2"}, {"ttl", "128"}, {"packetSize", "32"}}},
        {2, [=](MonitorPropTest& t) { cb(t, "cboServerPortTCP")->setCurrentIndex(7); }, {{"serverPort", "80"}}},
        {2, [=](MonitorPropTest& t) { cb(t, "cboServerPortTCP")->setEditText("8080 alt"); }, {{"serverPort", "8080"}}},
        {3, [=](MonitorPropTest& t) {
             ed(t, "edtRequestURLHTTP")->setText("/x");
             t.dialog.control<QPlainTextEdit>("edtSearchHTTP")->setPlainText("a\nb");
             cb(t, "cmbAllHTTP")->setCurrentIndex(1);
         },
         {{"serverPort", "80"}, {"request", "/x"}, {"searchString", "a\r\nb"}, {"contain", "true"}, {"all", "false"}}},
        {4, [=](MonitorPropTest& t) { ed(t, "edtUserNameFTP")->setText("f"); ed(t, "edtUserPasswordFTP")->setText("s"); },
         {{"serverPort", "21"}, {"usrName", "f"}, {"x_usrPassword", "s"}, {"usrPassword", ""}}},
        {5, [=](MonitorPropTest& t) { ed(t, "edtServerPortSMTP")->setText("2525"); },
         {{"serverPort", "2525"}, {"login", ""}, {"password", ""}}},
        {6, [](MonitorPropTest&) {}, {{"serverPort", "110"}, {"login", ""}, {"password", ""}}},
        {7, [](MonitorPropTest&) {}, {{"serverPort", "143"}, {"login", ""}, {"password", ""}}},
        {8, [](MonitorPropTest&) {}, {{"serverPort", "23"}, {"login", ""}, {"password", ""}}},
        {10, [=](MonitorPropTest& t) {
             cb(t, "cmbELSource")->setEditText("cron");
             ck(t, "chbELId")->setChecked(true);
             ed(t, "edtELId")->setText("42");
             ck(t, "chbELMessage")->setChecked(true);
             ed(t, "edtELMessage")->setText("disk");
             cb(t, "cmbELRule")->setCurrentIndex(3);
         },
         withCred({{"status", "up"}, {"rule", "not_equal"}, {"value", "0"}, {"last", ""}, {"journal", "Application"},
                   {"source", "cron"}, {"from", ""}, {"id", "42"}, {"message", "disk"}, {"type", ""}})},
        {11, [=](MonitorPropTest& t) { cb(t, "cmbSSName")->setEditText("ssh.service [Secure Shell]"); },
         withCred({{"status", "up"}, {"service", "ssh.service"}, {"state", "running"}})},
        {12, [=](MonitorPropTest& t) {
             ed(t, "edtRSSubkey")->setText("S"); ed(t, "edtRSField")->setText("F");
             cb(t, "cmbRSRule")->setCurrentIndex(5); ck(t, "tiRSDown")->setChecked(true);
         },
         withCred({{"status", "down"}, {"key", "HKEY_CLASSES_ROOT"}, {"subkey", "S"}, {"field", "F"},
                   {"rule", "all_words"}, {"value", ""}})},
        {13, [=](MonitorPropTest& t) { cb(t, "cmbSPParameter")->setCurrentIndex(3); sp(t, "edtSPValue")->setValue(500); },
         withCred({{"status", "up"}, {"what", "process"}, {"index", "3"}, {"rule", "more"}, {"value", "500"}})},
        {15, [=](MonitorPropTest& t) { cb(t, "cmbFEName")->setEditText("data/f"); cb(t, "cmbFEWhat")->setCurrentIndex(1); },
         withCred({{"name", "data/f"}, {"status", "up"}, {"what", "not_exist"}})},
        {16, [=](MonitorPropTest& t) {
             cb(t, "cmbFSName")->setEditText("data/f"); ck(t, "chbFSMore")->setChecked(true);
             sp(t, "edtFSMore")->setValue(100);
         },
         withCred({{"name", "data/f"}, {"status", "up"}, {"less", "0"}, {"more", "100"}})},
        {17, [=](MonitorPropTest& t) {
             cb(t, "cmbFNName")->setEditText("data"); ck(t, "chbFNLook")->setChecked(true);
             ck(t, "chbFNSubfolders")->setChecked(true); cb(t, "cmbFNWhat")->setCurrentIndex(3);
         },
         withCred({{"name", "data"}, {"status", "up"}, {"rule", "not_equal"}, {"count", "0"}, {"look", "set"},
                   {"subfolders", "set"}})},
        // Only the second box filled: Apply passes and writes an empty "first".
        {18, [=](MonitorPropTest& t) {
             cb(t, "cmbFCFirst")->setEditText(""); cb(t, "cmbFCSecond")->setEditText("data/b");
             ck(t, "tiFCDown")->setChecked(true);
         },
         withCred({{"first", ""}, {"second", "data/b"}, {"status", "down"}, {"content", "unset"}, {"what", "equal"}})},
        {19, [=](MonitorPropTest& t) { cb(t, "cmbDSName")->setEditText("data"); sp(t, "edtDSValue")->setValue(700); },
         withCred({{"name", "data"}, {"status", "up"}, {"what", "less"}, {"size", "value"}, {"value", "700"}})},
        {20, [=](MonitorPropTest& t) {
             cb(t, "cmbCRCName")->setEditText("data/f"); cb(t, "cmbCRCWhat")->setCurrentIndex(1);
             ed(t, "edtCRCValue")->setText("7426DA8B");
         },
         withCred({{"name", "data/f"}, {"status", "up"}, {"what", "equal"}, {"value", "7426DA8B"}, {"crc32", ""}})},
        {21, [=](MonitorPropTest& t) {
             cb(t, "cmbFRName")->setEditText("data/log"); ed(t, "edtFRPattern")->setText("a|b");
             ck(t, "chbFRUseRegExpr")->setChecked(true);
         },
         withCred({{"name", "data/log"}, {"status", "up"}, {"rule", "more"}, {"value", "0"}, {"pattern", "a|b"},
                   {"use", "true"}})},
    };
}

// Makes the case's monitor in the dialog with its credentials and its
// settings, and confirms it with OK.
std::unique_ptr<LNMonitor> makeKind(MonitorPropTest& t, LNDevice* device, const KindCase& k)
{
    std::unique_ptr<LNMonitor> owned = t.dialog.newMonitor(device);
    if (k.row != 1)
        t.dialog.pickKindRow(k.row);
    t.dialog.edtMonitorName->setText(QString("kind %1").arg(k.row));
    const auto user = k.golden.find("user");
    const auto password = k.golden.find("x_passwd");
    t.dialog.edtAuthUser->setText(QString::fromStdString(user != k.golden.end() ? user->second : "network"));
    t.dialog.edtAuthPassword->setText(QString::fromStdString(password != k.golden.end() ? password->second : "x"));
    k.fill(t);
    t.dialog.btnOK->click();
    return owned;
}

// Each of the 19 kinds made in the dialog, applied, saved in a project file
// and read back: its parameters equal the golden table; reopened in the
// dialog, OK writes nothing.
TEST_F(MonitorPropTest, EachKindSavesItsGoldenParametersAndReopensUnchanged)
{
    const std::vector<KindCase> cases = kindCases();
    ProjectDocument first(fixture.options, fixture.language);
    auto* group = new LNGroup(0, "lab");
    first.facade.insertGroup(std::unique_ptr<LNGroup>(group), first.facade.findById(1));
    auto* host = new LNDevice(0, group, "host", "127.0.0.1");
    first.facade.insertDevice(std::unique_ptr<LNDevice>(host), first.facade.find(group));
    std::vector<std::pair<int, const KindCase*>> made;
    std::set<int> kinds;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        std::unique_ptr<LNMonitor> owned = makeKind(*this, host, k);
        LNMonitor* m = owned.get();
        ASSERT_TRUE(dialog.isApplied()) << (messages.empty() ? "" : messages.back());
        EXPECT_EQ(m->monitorKind(), k.row);
        EXPECT_EQ(m->params(), k.golden);
        first.facade.insertMonitor(std::move(owned), first.facade.find(host), false);
        made.emplace_back(m->id(), &k);
        kinds.insert(k.row);
    }
    EXPECT_EQ(kinds.size(), 19u);
    ASSERT_TRUE(first.saveAs(fixture.file("kinds.xml"))) << first.warnings;

    ProjectDocument second(fixture.options, fixture.language);
    ASSERT_TRUE(second.open(fixture.file("kinds.xml"))) << second.warnings;
    for (const auto& [id, k] : made) {
        SCOPED_TRACE(k->row);
        auto* m = dynamic_cast<LNMonitor*>(second.element(id));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->monitorKind(), k->row);
        EXPECT_EQ(m->params(), k->golden);
        dialog.editMonitor(m);
        EXPECT_FALSE(dialog.cboProbeType->isEnabled());
        EXPECT_FALSE(dialog.btnApply->isEnabled());
        dialog.btnOK->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isApplied());
        EXPECT_EQ(m->params(), k->golden);
        // Apply after loading writes what was loaded.
        ASSERT_TRUE(dialog.apply());
        EXPECT_EQ(m->params(), k->golden);
    }
}

// Editing one monitor after another: OK after a change writes the edited
// monitor's own credentials, never those the dialog showed before.
TEST_F(MonitorPropTest, AnEditKeepsTheMonitorsOwnCredentials)
{
    LNMonitor files(7, &device, "files", MonitorFileExists, 60);
    files.setParam("user", "file-user");
    files.setParam("x_passwd", "file-secret");
    files.setParam("name", "data/f");
    LNMonitor events(8, &device, "events", MonitorEventLog, 60);
    events.setParam("user", "log-user");
    events.setParam("x_passwd", "log-secret");
    LNMonitor bare(9, &device, "bare", MonitorServiceState, 60);
    bare.setParam("service", "ssh.service");
    int edits = 0;
    for (LNMonitor* m : {&files, &events, &bare, &files}) {
        SCOPED_TRACE(m->name() + " " + std::to_string(++edits));
        const std::string user = LNAction::value(m->params(), "user");
        const std::string password = LNAction::value(m->params(), "x_passwd");
        dialog.editMonitor(m);
        EXPECT_EQ(dialog.edtAuthUser->text().toStdString(), user);
        dialog.edtDescription->setText(QString("edit %1").arg(edits));
        dialog.btnOK->click();
        ASSERT_TRUE(dialog.isApplied()) << ::testing::PrintToString(messages);
        EXPECT_EQ(m->getParam("user"), user);
        EXPECT_EQ(m->getParam("x_passwd"), password);
    }
}

// The same walk over every kind that reads a remote computer, each monitor
// with credentials of its own on a device with others: OK after an edit
// writes the edited monitor's own, whichever monitor the dialog showed
// before it.
TEST_F(MonitorPropTest, EditsOfEveryCredentialedKindKeepTheirOwnCredentials)
{
    device.setUser("device-user");
    device.setPassword("device-secret");
    std::vector<std::pair<std::unique_ptr<LNMonitor>, Params>> made;
    for (const KindCase& k : kindCases()) {
        if (k.golden.count("user") == 0)
            continue;
        SCOPED_TRACE(k.row);
        made.emplace_back(makeKind(*this, &device, k), k.golden);
        ASSERT_TRUE(dialog.isApplied()) << ::testing::PrintToString(messages);
    }
    ASSERT_EQ(made.size(), 11u);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < made.size(); ++i)
        order.push_back(i);
    for (std::size_t i = made.size(); i-- > 0;)
        order.push_back(i);
    int edits = 0;
    for (std::size_t i : order) {
        LNMonitor* m = made[i].first.get();
        const Params& own = made[i].second;
        SCOPED_TRACE("kind " + std::to_string(m->monitorKind()));
        dialog.editMonitor(m);
        EXPECT_EQ(dialog.edtAuthUser->text().toStdString(), own.at("user"));
        EXPECT_EQ(dialog.edtAuthPassword->text().toStdString(), own.at("x_passwd"));
        dialog.edtDescription->setText(QString("edit %1").arg(++edits));
        dialog.btnOK->click();
        ASSERT_TRUE(dialog.isApplied()) << ::testing::PrintToString(messages);
        EXPECT_EQ(m->getParam("user"), own.at("user"));
        EXPECT_EQ(m->getParam("x_passwd"), own.at("x_passwd"));
        EXPECT_EQ(m->params(), own);
    }
}

TEST_F(MonitorPropTest, EventLogFromIsTheSameNumberUnderAnyZone)
{
    for (const char* zone : {"UTC", "America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        LNMonitor* m = fresh(10);
        c<QCheckBox>("chbELFrom")->setChecked(true);
        c<QDateEdit>("edtELFromDate")->setDate(QDate(2024, 3, 1));
        c<QTimeEdit>("edtELFromTime")->setTime(QTime(12, 30, 15));
        c<QComboBox>("cmbELEventType")->setCurrentIndex(3);
        c<QCheckBox>("chbELEventType")->setChecked(true);
        ASSERT_TRUE(dialog.apply());
        EXPECT_EQ(m->getParam("from"), "1709296215");
        EXPECT_EQ(m->getParam("type"), "audit_success");
        EXPECT_EQ(m->getParam("last"), "");
        m->setParam("from", "not a number");
        dialog.editMonitor(m);
        EXPECT_FALSE(c<QCheckBox>("chbELFrom")->isChecked());
        EXPECT_FALSE(c<QDateEdit>("edtELFromDate")->isEnabled());
    }
    unsetenv("TZ");
}

TEST_F(MonitorPropTest, ApplyRefusesBadInputAndWritesNothing)
{
    struct Case { int row; std::function<void()> fill; const char* key; } cases[] = {
        {1, [this] { dialog.edtMonitorName->clear(); }, "MonitorPropNoDeviceName"},
        {2, [this] { c<QComboBox>("cboServerPortTCP")->setEditText("none"); }, "MonitorPropBadPort"},
        {2, [this] { c<QComboBox>("cboServerPortTCP")->setEditText("70000"); }, "MonitorPropBadPort"},
        {11, [this] { c<QComboBox>("cmbSSName")->setEditText(""); }, "MonitorPropNoServiceName"},
        {12, [this] { c<QLineEdit>("edtRSSubkey")->setText("s"); }, "MonitorPropNoRegistryField"},
        {12, [this] { c<QLineEdit>("edtRSSubkey")->clear(); c<QLineEdit>("edtRSField")->setText("f"); },
         "MonitorPropNoRegistrySubkey"},
        // A name that leaves its share, in each file kind's own box.
        {15, [this] { c<QComboBox>("cmbFEName")->setEditText("data/../etc/passwd"); }, "MonitorPropBadFileName"},
        {16, [this] { c<QComboBox>("cmbFSName")->setEditText("..\\admin$\\x"); }, "MonitorPropBadFileName"},
        {17, [this] { c<QComboBox>("cmbFNName")->setEditText("data/./.."); }, "MonitorPropBadFileName"},
        {18, [this] { c<QComboBox>("cmbFCFirst")->setEditText("a"); c<QComboBox>("cmbFCSecond")->setEditText("b/.."); },
         "MonitorPropBadFileName"},
        {19, [this] { c<QComboBox>("cmbDSName")->setEditText(".."); }, "MonitorPropBadFileName"},
        {20, [this] { c<QComboBox>("cmbCRCName")->setEditText("data/f\tx"); }, "MonitorPropBadFileName"},
        {21, [this] { c<QComboBox>("cmbFRName")->setEditText("data\\..\\..\\log"); }, "MonitorPropBadFileName"},
        {17, [this] { c<QComboBox>("cmbFNName")->setEditText(""); }, "MonitorPropNoDirectoryName"},
        // Another page's leftover name does not stand for this kind's.
        {15, [this] { c<QComboBox>("cmbFSName")->setEditText("left over"); c<QComboBox>("cmbFEName")->setEditText(""); },
         "MonitorPropNoFileName"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.key);
        LNMonitor* m = fresh(k.row);
        k.fill();
        messages.clear();
        dialog.btnOK->click();
        ASSERT_EQ(messages, std::vector<std::string>{k.key});
        EXPECT_EQ(m->monitorKind(), -1);
        EXPECT_TRUE(m->params().empty());
        EXPECT_FALSE(dialog.isApplied());
    }
}

// The mail and terminal kinds refuse a port as the TCP kind does, instead of
// saving a typo that then looks like a dead service.
TEST_F(MonitorPropTest, EveryPortFieldRefusesWhatIsNotAPort)
{
    const std::pair<int, const char*> fields[] = {{MonitorSmtp, "edtServerPortSMTP"}, {MonitorPop3, "edtServerPortPOP"},
                                                  {MonitorImap, "edtServerPortIMAP"}, {MonitorTelnet, "edtServerPortTelnet"},
                                                  {MonitorTcp, nullptr}};
    for (const auto& [row, name] : fields) {
        for (const char* bad : {"99999", "abc", "0", ""}) {
            SCOPED_TRACE(std::to_string(row) + " " + bad);
            LNMonitor* m = fresh(row);
            if (name)
                c<QLineEdit>(name)->setText(bad);
            else
                c<QComboBox>("cboServerPortTCP")->setEditText(bad);
            messages.clear();
            dialog.btnOK->click();
            EXPECT_EQ(messages, std::vector<std::string>{"MonitorPropBadPort"});
            EXPECT_TRUE(m->params().empty());
            EXPECT_FALSE(dialog.isApplied());
        }
        if (!name)
            continue;
        LNMonitor* m = fresh(row);
        c<QLineEdit>(name)->setText(" 2323");
        EXPECT_FALSE(dialog.apply());
        c<QLineEdit>(name)->setText("2323");
        messages.clear();
        ASSERT_TRUE(dialog.apply());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(m->getParam("serverPort"), "2323");
    }
}

// The slider kept showing 10 s after Apply had stored 1 s; the event ID took
// letters; a name of blanks passed where an empty one is refused.
TEST_F(MonitorPropTest, TheDialogShowsWhatTheMonitorHoldsAndRefusesBlanks)
{
    LNMonitor* m = fresh(MonitorIcmp);
    dialog.setIntervalSeconds(5);
    dialog.setTimeoutSeconds(10);
    ASSERT_TRUE(dialog.apply());
    EXPECT_EQ(m->timeout(), 1);
    EXPECT_EQ(dialog.timeoutSeconds(), 1);
    EXPECT_EQ(dialog.lblTimeout->text(), "1 s");
    EXPECT_EQ(dialog.sldTimeout->value(), 1);
    EXPECT_FALSE(dialog.btnApply->isEnabled());

    m = fresh(MonitorEventLog);
    c<QCheckBox>("chbELId")->setChecked(true);
    QTest::keyClicks(c<QLineEdit>("edtELId"), "a4b2 ");
    EXPECT_EQ(c<QLineEdit>("edtELId")->text(), "42");
    ASSERT_TRUE(dialog.apply());
    EXPECT_EQ(m->getParam("id"), "42");

    m = fresh(MonitorIcmp);
    dialog.edtMonitorName->setText("   ");
    messages.clear();
    dialog.btnOK->click();
    EXPECT_EQ(messages, std::vector<std::string>{"MonitorPropNoDeviceName"});
    EXPECT_EQ(m->monitorKind(), -1);
}

TEST_F(MonitorPropTest, StoredTimesShowOnTheGridAndTheTimeoutStaysBelowTheInterval)
{
    LNMonitor m(5, &device, "m", 1, 4000);
    m.setTimeout(55);
    dialog.editMonitor(&m);
    EXPECT_EQ(dialog.lblInterval->text(), "1 h");
    EXPECT_EQ(dialog.lblTimeout->text(), "1 m");
    dialog.edtDescription->setText("d");
    ASSERT_TRUE(dialog.apply());
    EXPECT_EQ(m.interval(), 3600);
    EXPECT_EQ(m.timeout(), 60);
    dialog.setIntervalSeconds(5);
    dialog.setTimeoutSeconds(5);
    ASSERT_TRUE(dialog.apply());
    EXPECT_EQ(m.interval(), 5);
    EXPECT_EQ(m.timeout(), 1);
}

TEST_F(MonitorPropTest, AKindWithoutRowKeepsItsKindAndParameters)
{
    LNMonitor m(7, &device, "round trip", 101, 300);
    m.setParam("serverPort", "25");
    dialog.editMonitor(&m);
    EXPECT_EQ(dialog.cboProbeType->currentIndex(), -1);
    EXPECT_FALSE(dialog.cboProbeType->isEnabled());
    EXPECT_FALSE(dialog.tiProbe->isEnabled());
    dialog.edtMonitorName->setText("renamed");
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isApplied());
    EXPECT_EQ(m.name(), "renamed");
    EXPECT_EQ(m.monitorKind(), 101);
    EXPECT_EQ(m.params(), (Params{{"serverPort", "25"}}));
}

} // namespace

namespace {

// ---- Actions page

class MonitorPropActions : public MonitorPropTest
{
public:
    MonitorPropActions()
    {
        dialog.setDialogs(&dialogs);
        dialog.setPrompts(&fixture.prompts);
    }
    // A "Write to log file" action of the monitor, firing on `red` (and
    // green when asked).
    static LNAction* fileAction(LNMonitor* m, const std::string& name, const std::string& file, bool green = false)
    {
        LNAction* a = LNActionFactory::create(2, m);
        a->setName(name);
        a->setRed(true);
        a->setGreen(green);
        a->setParam("file", file);
        a->setParam("message", "%MONITOR_NAME% went %MONITOR_COLOR%");
        return a;
    }
    QTreeWidgetItem* rowNamed(const std::string& name)
    {
        const auto rows = dialog.lstActions->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
        return rows.isEmpty() ? nullptr : rows.front();
    }

    ScriptedDialogs dialogs;
};

// Where `right` sits on screen against `left`: on its line and to its right.
bool besideOnItsRight(QWidget* root, QWidget* left, QWidget* right)
{
    const QRect l(left->mapTo(root, QPoint(0, 0)), left->size());
    const QRect r(right->mapTo(root, QPoint(0, 0)), right->size());
    return left->isVisible() && right->isVisible() && r.left() >= l.right() && r.center().y() >= l.top() &&
           r.center().y() <= l.bottom();
}

// What the pages show the user besides captions: each page's title, the
// units and hints beside their fields, the "Monitor goes ... if" sentence,
// the slider's value beside it, an actions list without a scroll bar.
TEST_F(MonitorPropActions, EachPageShowsItsTitleUnitsAndHints)
{
    created = dialog.newMonitor(&device);
    dialog.show();
    QWidget* page = shownPage(dialog, dialog.tiCommon);
    EXPECT_TRUE(besideOnItsRight(page, dialog.sldInterval, dialog.lblInterval));
    EXPECT_EQ(dialog.lblInterval->text(), "1 m");
    EXPECT_TRUE(besideOnItsRight(page, dialog.sldTimeout, dialog.lblTimeout));

    struct Shown { int row; const char* title; std::vector<std::pair<const char*, const char*>> beside; };
    const Shown pages[] = {
        {MonitorIcmp, "ICMP ping probe", {}},
        {MonitorTcp, "TCP port probe", {}},
        {MonitorHttp, "HTTP probe", {{"cmbAllHTTP", "lblOfStringsHTTP"}}},
        {MonitorSmtp, "SMTP probe", {}},
        {MonitorPop3, "POP3 probe", {}},
        {MonitorEventLog, "Event log probe", {{"tiELDown", "lblELIf"}, {"edtELLast", "lblELHours"}, {"cmbELSource", "lblELAt"}}},
        {MonitorServiceState, "Service state probe", {{"tiSSDown", "lblSSIf"}}},
        {MonitorRegistry, "Registry probe", {{"tiRSDown", "lblRSIf"}}},
        {MonitorPerformance, "System performance", {{"edtSPValue", "lblSysPercent"}}},
        {MonitorFileExists, "File existence probe", {{"tiFEDown", "lblFEIf"}}},
        {MonitorFileSize, "File size probe", {{"edtFSMore", "lblFSMoreUnit"}, {"edtFSLess", "lblFSLessUnit"}}},
        {MonitorFileCount, "File count probe", {{"tiFNDown", "lblFNIf"}}},
        {MonitorFileCompare, "File compare probe", {{"tiFCDown", "lblFCIf"}}},
        {MonitorDiskSpace, "Disk space probe", {{"edtDSPercent", "lblDSPercentUnit"}, {"edtDSValue", "lblDSValueUnit"}}},
        {MonitorFileCrc, "File CRC32 probe", {{"cmbCRCWhat", "edtCRCValue"}}},
        {MonitorFileContent, "File content probe", {{"edtFRPattern", "tlbFRRegular"}}},
    };
    for (const Shown& p : pages) {
        SCOPED_TRACE(p.title);
        dialog.pickKindRow(p.row);
        page = shownPage(dialog, dialog.tiProbe);
        QLabel* first = nullptr;
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->objectName().endsWith("Title"))
                first = label;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->text().toStdString(), p.title);
        EXPECT_TRUE(first->isVisible());
        EXPECT_TRUE(first->font().bold());
        for (const auto& [left, right] : p.beside)
            EXPECT_TRUE(besideOnItsRight(page, c<QWidget>(left), c<QWidget>(right))) << left << " " << right;
    }
    dialog.pickKindRow(MonitorFileCrc);
    EXPECT_EQ(c<QLabel>("lblCRCHint")->text(), "Example: 7426DA8B");
    dialog.pickKindRow(MonitorRegistry);
    page = shownPage(dialog, dialog.tiProbe);
    EXPECT_TRUE(c<QLabel>("lblRSHintHex")->isVisible());
    EXPECT_EQ(c<QLabel>("lblRSHintLines")->text(), "Hint: Use \"\\n\" for multiline");

    // Two actions with long names: the columns fit the list.
    for (const char* name : {"Write every red and black turn of this monitor to the operations log",
                             "Another action with a name long enough to need the whole list"})
        ASSERT_TRUE(created->addAction(fileAction(created.get(), name, "/tmp/x.log", true)));
    dialog.fillActionList();
    shownPage(dialog, dialog.tiActions);
    EXPECT_FALSE(dialog.lstActions->horizontalScrollBar()->isVisible());
    EXPECT_LE(dialog.lstActions->header()->length(), dialog.lstActions->viewport()->width());
    EXPECT_GE(dialog.lstActions->columnWidth(1), dialog.lstActions->fontMetrics().horizontalAdvance(
                                                     QString::fromStdString(dialog.actionConditionText(created->actionList().front()))));
}

TEST_F(MonitorPropActions, AddEditSwitchAndRemoveActOnTheMonitorAtOnce)
{
    LNMonitor m(40, &device, "web", 3, 60);
    dialog.editMonitor(&m);
    EXPECT_EQ(dialog.lstActions->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.tiActionEdit->isEnabled());
    EXPECT_FALSE(dialog.tiActionDelete->isEnabled());
    EXPECT_FALSE(dialog.tiActionTest->isEnabled());

    const std::string log = fixture.file("actions.log");
    dialogs.answerNewAction([&](LNMonitor* target) { return fileAction(target, "zeta", log, true); });
    dialogs.answerNewAction([&](LNMonitor* target) { return fileAction(target, "alpha", log); });
    dialogs.answerNewAction(nullptr);  // Cancel adds nothing
    for (int i = 0; i < 3; ++i)
        dialog.tiActionAdd->click();
    ASSERT_EQ(m.actionCount(), 2);
    ASSERT_EQ(dialog.lstActions->topLevelItemCount(), 2);
    // Sorted by name; each row names its action's id and conditions.
    EXPECT_EQ(dialog.lstActions->topLevelItem(0)->text(0), "alpha");
    QTreeWidgetItem* zeta = rowNamed("zeta");
    ASSERT_NE(zeta, nullptr);
    LNAction* zetaAction = m.findAction(zeta->text(2).toInt());
    ASSERT_NE(zetaAction, nullptr);
    EXPECT_EQ(zetaAction->name(), "zeta");
    EXPECT_EQ(zeta->text(1), "green red");
    EXPECT_EQ(rowNamed("alpha")->text(1), "red");
    EXPECT_EQ(zeta->checkState(0), Qt::Checked);

    // Selecting enables the row commands; editing changes the row.
    dialog.lstActions->setCurrentItem(zeta);
    EXPECT_TRUE(dialog.tiActionEdit->isEnabled());
    dialogs.answerActionEdit([](LNAction* a) { a->setGreen(false); a->setRed(false); a->setBlack(false); });
    dialog.tiActionEdit->click();
    EXPECT_EQ(zeta->text(1), "never");
    // Cancel in the action dialog changes nothing.
    dialogs.answerActionEdit(nullptr);
    dialog.tiActionEdit->click();
    EXPECT_EQ(zeta->text(1), "never");

    // The check box switches the action itself, without Apply.
    zeta->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(zetaAction->enabled());
    EXPECT_FALSE(dialog.btnApply->isEnabled());

    // Remove asks first: No keeps it, Yes removes it.
    fixture.prompts.answer(false);
    dialog.tiActionDelete->click();
    EXPECT_EQ(m.actionCount(), 2);
    fixture.prompts.answer(true);
    dialog.lstActions->setCurrentItem(rowNamed("zeta"));
    dialog.tiActionDelete->click();
    EXPECT_EQ(m.actionCount(), 1);
    EXPECT_EQ(dialog.lstActions->topLevelItemCount(), 1);
    EXPECT_EQ(fixture.prompts.shown("question").size(), 2u);
    EXPECT_EQ(fixture.prompts.shown("question").back().text,
              fixture.language.getText("MonitorPropWantToDeleteAction") + "\n\n\"zeta\"");

    // Cancelling the monitor dialog keeps all of it.
    dialog.btnCancel->click();
    EXPECT_EQ(m.actionCount(), 1);
    EXPECT_EQ(dialogs.asked(), (std::vector<std::string>{"newAction", "newAction", "newAction", "editAction",
                                                          "editAction"}));
}

TEST_F(MonitorPropActions, TestRunsTheSelectedActionOnce)
{
    LNMonitor m(41, &device, "disk", 19, 60);
    const std::string log = fixture.file("test.log");
    m.addAction(fileAction(&m, "note", log));
    dialog.editMonitor(&m);
    ASSERT_EQ(dialog.lstActions->topLevelItemCount(), 1);
    dialog.lstActions->setCurrentItem(dialog.lstActions->topLevelItem(0));
    dialog.tiActionTest->click();
    LNAction* action = m.actionList().front();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((action->running() || action->result().empty()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("disk went"), std::string::npos) << text << action->result();
    EXPECT_EQ(text.find("%MONITOR_NAME%"), std::string::npos) << text;
}

// ---- Pattern menu and help

TEST_F(MonitorPropTest, PatternMenuInsertsAtTheCursorAndTurnsOnRegularExpressions)
{
    fresh(21);
    c<QComboBox>("cmbFRName")->setEditText("/var/log/syslog");
    auto* pattern = c<QLineEdit>("edtFRPattern");
    auto* use = c<QCheckBox>("chbFRUseRegExpr");
    std::map<std::string, QAction*> items;
    for (QAction* group : dialog.tlbFRRegular->menu()->actions())
        for (QAction* item : group->menu()->actions())
            items[item->text().toStdString()] = item;
    ASSERT_EQ(items.size(), 25u);

    pattern->setText("ab");
    use->setChecked(false);
    items.at("Alternation: |")->trigger();
    EXPECT_EQ(pattern->text(), "ab|");
    EXPECT_TRUE(use->isChecked());
    EXPECT_TRUE(dialog.btnApply->isEnabled());
    // A selection is replaced; a bracket pair takes what is typed next.
    pattern->setSelection(0, 1);
    items.at("Character class: []")->trigger();
    pattern->insert("0-9");
    EXPECT_EQ(pattern->text(), "[0-9]b|");
    pattern->setCursorPosition(0);
    items.at("Any space character (\\x09 - \\x0D, \\x20): [[:space:]]")->trigger();
    EXPECT_EQ(pattern->text(), "[[:space:]][0-9]b|");
    dialog.insertPattern("no colon");
    EXPECT_EQ(pattern->text(), "[[:space:]][0-9]b|");
    ASSERT_TRUE(dialog.apply());
    EXPECT_EQ(created->getParam("pattern"), "[[:space:]][0-9]b|");
    EXPECT_EQ(created->getParam("use"), "true");
}

TEST_F(MonitorPropTest, HelpOpensTheTopicOfThePageShown)
{
    fresh(21);
    dialog.tiCommon->click();
    dialog.btnHelp->click();
    dialog.tiProbe->click();
    dialog.btnHelp->click();
    dialog.tiActions->click();
    dialog.btnHelp->click();
    const auto& shown = fixture.helpShown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].first.find("operations"), std::string::npos);
    EXPECT_EQ(shown[0].second, "");
    EXPECT_NE(shown[1].first.find("probes"), std::string::npos);
    EXPECT_EQ(shown[1].second, "anchor16");
    EXPECT_NE(shown[2].first.find("actions"), std::string::npos);
}

// ---- Credentials test and the device's lists

class MonitorPropSamba : public MonitorPropTest
{
public:
    static SambaServer::Options shares()
    {
        SambaServer::Options o;
        o.shareLines = "[admin$]\n  path = /tmp\n  read only = yes\n  valid users = root\n"
                       "[data]\n  path = /tmp\n  read only = yes\n  valid users = root\n";
        return o;
    }
    void SetUp() override
    {
        if (!smbd.ready())
            GTEST_SKIP() << smbd.why();
        LCRemoteResource::set_port(smbd.port());
    }
    void TearDown() override { LCRemoteResource::set_port(0); }
    QColor labelColour() const { return dialog.lblAuthCorrectness->palette().color(QPalette::WindowText); }

    SambaServer smbd{shares()};
};

TEST_F(MonitorPropSamba, CredentialsTestShowsTheOutcomeInItsColour)
{
    fresh(15);
    dialog.edtAuthUser->setText(SambaServer::user());
    dialog.edtAuthPassword->setText(SambaServer::password());
    EXPECT_EQ(dialog.lblAuthCorrectness->text().toStdString(), fixture.language.getText("MonitorPropPressToCheck"));
    dialog.tiAuthCheck->click();
    EXPECT_EQ(dialog.lblAuthCorrectness->text().toStdString(), fixture.language.getText("MonitorPropAuthOk"));
    EXPECT_EQ(labelColour(), QColor(0, 183, 0));

    // Typing resets the label; a wrong password is the logon failure in red.
    dialog.edtAuthPassword->setText("wrong");
    EXPECT_EQ(dialog.lblAuthCorrectness->text().toStdString(), fixture.language.getText("MonitorPropPressToCheck"));
    EXPECT_EQ(labelColour(), QColor(128, 128, 128));
    dialog.tiAuthCheck->click();
    EXPECT_EQ(dialog.lblAuthCorrectness->text().toStdString(), LCRemoteResource::logon_failure_text());
    EXPECT_EQ(labelColour(), QColor(223, 0, 0));

    // Without a password nothing is tried.
    dialog.edtAuthPassword->clear();
    dialog.tiAuthCheck->click();
    EXPECT_EQ(dialog.lblAuthCorrectness->text().toStdString(), fixture.language.getText("MonitorPropPressToCheck"));
}

TEST_F(MonitorPropSamba, SharesFillTheFileBoxesOfTheKindShown)
{
    fresh(18);
    dialog.edtAuthUser->setText(SambaServer::user());
    dialog.edtAuthPassword->setText(SambaServer::password());
    c<QComboBox>("cmbFEName")->setEditText("kept");
    c<QToolButton>("tiFCRefresh")->click();
    for (const char* name : {"cmbFCFirst", "cmbFCSecond"}) {
        auto* box = c<QComboBox>(name);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        EXPECT_TRUE(items.contains("admin$")) << items.join(",").toStdString();
        EXPECT_TRUE(items.contains("data")) << items.join(",").toStdString();
        EXPECT_EQ(box->currentIndex(), 0);
    }
    // Another kind's box is left alone.
    EXPECT_EQ(c<QComboBox>("cmbFEName")->count(), 0);
    EXPECT_EQ(c<QComboBox>("cmbFEName")->currentText(), "kept");

    // A wrong password lists nothing and keeps what the boxes held.
    dialog.edtAuthPassword->setText("wrong");
    c<QComboBox>("cmbFCSecond")->setEditText("typed");
    c<QToolButton>("tiFCRefresh")->click();
    EXPECT_EQ(c<QComboBox>("cmbFCSecond")->currentText(), "typed");
}

// A wrong password and a host that does not answer both leave the share
// list empty; each says why, on screen and in the maintain log.
TEST_F(MonitorPropSamba, RefreshSaysWhyAListIsEmpty)
{
    TempDir dir;
    const std::string log = dir.file("maintain.log");
    LCMaintainLog::instance()->open(log);
    fresh(MonitorFileExists);
    dialog.edtAuthUser->setText(SambaServer::user());
    dialog.edtAuthPassword->setText("wrong");
    c<QToolButton>("tiFERefresh")->click();
    ASSERT_EQ(fixture.prompts.shown("message").size(), 1u);
    const std::string refused = fixture.prompts.shown("message").back().text;
    EXPECT_NE(refused.find(LCRemoteResource::logon_failure_text()), std::string::npos) << refused;
    EXPECT_NE(refused.find("127.0.0.1"), std::string::npos) << refused;

    // Nothing listens on 127.0.0.2.
    LNDevice dead(2, nullptr, "dead", "127.0.0.2");
    created = dialog.newMonitor(&dead);
    dialog.pickKindRow(MonitorFileExists);
    dialog.edtAuthUser->setText(SambaServer::user());
    dialog.edtAuthPassword->setText(SambaServer::password());
    c<QToolButton>("tiFERefresh")->click();
    ASSERT_EQ(fixture.prompts.shown("message").size(), 2u);
    const std::string silent = fixture.prompts.shown("message").back().text;
    EXPECT_EQ(silent.find(LCRemoteResource::logon_failure_text()), std::string::npos) << silent;
    EXPECT_NE(silent.find("127.0.0.2"), std::string::npos) << silent;
    EXPECT_EQ(c<QComboBox>("cmbFEName")->count(), 0);
    LCMaintainLog::instance()->close();

    std::ifstream in(log);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find(refused), std::string::npos) << written;
    EXPECT_NE(written.find(silent), std::string::npos) << written;
    // The password is no part of either.
    EXPECT_EQ(written.find(SambaServer::password()), std::string::npos);
}

TEST_F(MonitorPropTest, ServiceListShowsThisComputersUnitsAndStoresThePickedName)
{
    FakeSystemd systemd({{"ssh.service", {"loaded", "active", "running", "running", "OpenBSD Secure Shell server"}},
                         {"cron.service", {"loaded", "active", "running", "running", "Regular background jobs"}}});
    ASSERT_TRUE(systemd.ready()) << systemd.why();
    fresh(11);
    auto* box = c<QComboBox>("cmbSSName");
    c<QToolButton>("tiSSRefresh")->click();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{"cron.service [Regular background jobs]", "ssh.service [OpenBSD Secure Shell server]"}));
    box->setCurrentIndex(1);
    ASSERT_TRUE(dialog.apply());
    EXPECT_EQ(created->getParam("service"), "ssh.service");
}

TEST_F(MonitorPropTest, EventSourcesAreThoseOfTheChosenLogOnThisComputer)
{
    TempDir dir;
    const long long now = 1700000000;
    const std::string file = writeJournal(
        dir.path(), "events",
        {journalEntry(now, {{"SYSLOG_IDENTIFIER", "webapp"}, {"MESSAGE", "a"}}),
         journalEntry(now + 1, {{"SYSLOG_IDENTIFIER", "backup"}, {"MESSAGE", "b"}}),
         journalEntry(now + 2, {{"SYSLOG_IDENTIFIER", "webapp"}, {"MESSAGE", "c"}}),
         journalEntry(now + 3, {{"_TRANSPORT", "kernel"}, {"SYSLOG_IDENTIFIER", "kernel"}, {"MESSAGE", "d"}})});
    ASSERT_FALSE(file.empty());
    platform::EventJournal::setDefaultLocation({{file}, {}, {}, true});
    fresh(10);
    auto* sources = c<QComboBox>("cmbELSource");
    auto list = [&] {
        QStringList items;
        for (int i = 0; i < sources->count(); ++i)
            items << sources->itemText(i);
        return items;
    };
    c<QComboBox>("cmbELJournal")->setEditText("Application");
    c<QToolButton>("tiELRefresh")->click();
    EXPECT_EQ(list(), (QStringList{"webapp", "backup"}));
    c<QComboBox>("cmbELJournal")->setEditText("System");
    c<QToolButton>("tiELRefresh")->click();
    EXPECT_EQ(list(), (QStringList{"kernel"}));

    // Another computer's logs do not reach us: the list stays.
    LNDevice other(2, nullptr, "other", "192.0.2.7");
    created = dialog.newMonitor(&other);
    dialog.pickKindRow(10);
    c<QToolButton>("tiELRefresh")->click();
    EXPECT_EQ(list(), (QStringList{"kernel"}));
    platform::EventJournal::setDefaultLocation({});
}

} // namespace

namespace {

// ---- Real checks of monitors made in the dialog

class QuietSink final : public LEMessageSink
{
public:
    void post(const LEMessage&) override {}
};

// Waits for a real check's outcome (the peers answer at once).
bool waitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(MonitorPropTest, MonitorsOfLocalPeersGetTheirColourFromRealChecks)
{
    ASSERT_TRUE(ServerProcess::havePythonModule("http.server"));
    TempDir pages;
    { std::ofstream(pages.path() + "/index.html") << "<html>up</html>"; }
    const std::uint16_t httpPort = ServerProcess::freePort();
    ServerProcess http({ServerProcess::python(), "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                        pages.path(), std::to_string(httpPort)},
                       {httpPort}, pages.path() + "/../http.log");
    ASSERT_TRUE(http.ready()) << http.log();
    // A listening TCP port.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const int tcpPort = ntohs(a.sin_port);
    // A service that greets: the TCP check waits for a first answer. Each
    // connection stays open until the next.
    std::thread acceptor([listener] {
        int held = -1;
        for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            if (held >= 0)
                ::close(held);
            held = fd;
            (void)!::write(fd, "ready\r\n", 7);
        }
        if (held >= 0)
            ::close(held);
    });

    struct Made
    {
        int row;
        std::function<void()> fill;
        int colour;
    };
    const std::string present = pages.path() + "/index.html";
    const std::vector<Made> cases = {
        {1, [] {}, ColorGreen},
        {2, [&] { c<QComboBox>("cboServerPortTCP")->setEditText(QString::number(tcpPort)); }, ColorGreen},
        {3, [&] { c<QLineEdit>("edtRequestURLHTTP")->setText(QString("127.0.0.1:%1/index.html").arg(httpPort)); },
         ColorGreen},
        {15, [&] { c<QComboBox>("cmbFEName")->setEditText(QString::fromStdString(present)); }, ColorGreen},
        {15, [&] {
             c<QComboBox>("cmbFEName")->setEditText(QString::fromStdString(present + ".gone"));
             c<QComboBox>("cmbFEWhat")->setCurrentIndex(0);
         },
         ColorRed},
        // Free space below 100 % holds on any disk; below 0 % on none.
        {19, [&] { c<QComboBox>("cmbDSName")->setEditText("/"); c<QSpinBox>("edtDSPercent")->setValue(100); }, ColorGreen},
        {19, [&] {
             c<QComboBox>("cmbDSName")->setEditText("/");
             c<QSpinBox>("edtDSPercent")->setValue(0);
             c<QRadioButton>("radDSPercent")->setChecked(true);
         },
         ColorRed},
        // This test runs as at least one process.
        {13, [&] { c<QComboBox>("cmbSPParameter")->setCurrentIndex(3); c<QSpinBox>("edtSPValue")->setValue(1); },
         ColorGreen},
    };

    void* icmp = ::dlopen(ORV_ICMP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(icmp, nullptr) << ::dlerror();
    std::vector<std::unique_ptr<LNMonitor>> monitors;  // outlive the engine
    QuietSink sink;
    {
        QplAoProxy engine;
        engine.open(&sink, icmp);
        engine.start_scheduler();
        engine.start_engine();
        for (const Made& made : cases) {
            SCOPED_TRACE(made.row);
            monitors.emplace_back(dialog.newMonitor(&device));
            LNMonitor* m = monitors.back().get();
            if (made.row != 1)
                dialog.pickKindRow(made.row);
            made.fill();
            dialog.btnOK->click();
            ASSERT_TRUE(dialog.isApplied()) << (messages.empty() ? "" : messages.back());
            engine.add_handler(m, true);
            ASSERT_TRUE(waitUntil([m] { return m->statistics().countedChecks() >= 1; })) << m->statusText();
            EXPECT_EQ(m->color(), made.colour) << m->statusText() << " port " << m->getParam("serverPort");
        }

        // The HTTP monitor edited to a missing page turns red once the
        // engine has rebuilt its check.
        LNMonitor* web = monitors[2].get();
        ASSERT_EQ(web->color(), ColorGreen);
        dialog.editMonitor(web);
        c<QLineEdit>("edtRequestURLHTTP")->setText(QString("127.0.0.1:%1/missing.html").arg(httpPort));
        dialog.btnOK->click();
        ASSERT_TRUE(dialog.isApplied());
        engine.refresh_handler(web);
        EXPECT_TRUE(waitUntil([web] { return web->color() == ColorRed; })) << web->statusText();
        EXPECT_EQ(web->statusText(), "Page not found.");

        engine.stop_engine();
        engine.stop_scheduler();
    }
    ::dlclose(icmp);
    ::shutdown(listener, SHUT_RDWR);
    acceptor.join();
    ::close(listener);
}

} // namespace
