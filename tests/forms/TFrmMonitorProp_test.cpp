#include "forms/TFrmMonitorProp.h"

#include "support/DialogFixture.h"
#include "ChildProcess.h"
#include "FakeSystemd.h"
#include "HeldServiceList.h"
#include "support/HeldListDriver.h"
#include "PrivateBus.h"
#include "ScopedEnv.h"
#include "JournalFixture.h"
#include "SambaServer.h"
#include "ServerProcess.h"
#include "ScriptedPeer.h"
#include "TempDir.h"
#include "qt/ScreenText.h"
#include "qt/ScriptedDialogs.h"
#include "qt/UserInput.h"
#include "forms/UserPrompts.h"
#include "model/LEMessageSink.h"
#include "model/LNAction.h"
#include "model/LNEnums.h"
#include "common/Cryptography.h"
#include "common/LCXmlDocument.h"
#include "common/LCXmlElement.h"
#include "common/LCMaintainLog.h"
#include "common/LCOptions.h"
#include "monitoring/LCRemoteResource.h"
#include "monitoring/LEKindTable.h"
#include "monitoring/LEParamRules.h"
#include "monitoring/QplAoProxy.h"
#include "platform/EventJournal.h"
#include "project/LNActionFactory.h"
#include "support/ProjectDocument.h"
#include "project/LNMonitorXml.h"
#include "model/LNTreeInterface.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QScreen>
#include <QTest>
#include <QTimeEdit>
#include <QAction>
#include <QApplication>
#include <QStackedWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QDateTimeEdit>
#include <QPalette>
#include <QHeaderView>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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

    // A refresh button pressed; the list is read on a worker: waits until
    // the button is back.
    void refresh(const char* name)
    {
        auto* button = c<QToolButton>(name);
        button->click();
        ASSERT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, 60000)) << name;
    }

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
        {1, [=](MonitorPropTest& t) { sp(t, "edtTTL")->setValue(128); },
         {{"retryCount", "2"}, {"ttl", "128"}, {"packetSize", "32"}}},
        {2, [=](MonitorPropTest& t) { cb(t, "cboServerPortTCP")->setCurrentIndex(7); }, {{"serverPort", "80"}}},
        {2, [=](MonitorPropTest& t) { cb(t, "cboServerPortTCP")->setEditText("8080"); }, {{"serverPort", "8080"}}},
        {3, [=](MonitorPropTest& t) {
             ed(t, "edtRequestURLHTTP")->setText("/x");
             t.dialog.control<QPlainTextEdit>("edtSearchHTTP")->setPlainText("a\nb");
             cb(t, "cmbAllHTTP")->setCurrentIndex(1);
         },
         {{"serverPort", "80"}, {"request", "/x"}, {"searchString", "a\r\nb"}, {"contain", "true"}, {"all", "false"}}},
        {4, [=](MonitorPropTest& t) { ed(t, "edtUserNameFTP")->setText("f"); ed(t, "edtUserPasswordFTP")->setText("s"); },
         {{"serverPort", "21"}, {"usrName", "f"}, {"usrPassword", "s"}}},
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
        {18, [=](MonitorPropTest& t) {
             cb(t, "cmbFCFirst")->setEditText("data/a"); cb(t, "cmbFCSecond")->setEditText("data/b");
             ck(t, "tiFCDown")->setChecked(true);
         },
         withCred({{"first", "data/a"}, {"second", "data/b"}, {"status", "down"}, {"content", "unset"}, {"what", "equal"}})},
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
        {2, [this] { c<QComboBox>("cboServerPortTCP")->setEditText("none"); }, "The port \"none\" is not a whole number."},
        {2, [this] { c<QComboBox>("cboServerPortTCP")->setEditText("70000"); },
         "The port \"70000\" is not a whole number from 1 to 65535."},
        {2, [this] { c<QComboBox>("cboServerPortTCP")->setEditText("8080 alt"); },
         "The port \"8080 alt\" is not a whole number."},
        {2, [this] { c<QComboBox>("cboServerPortTCP")->setEditText(""); }, "MonitorPropBadPort"},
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
        for (const char* bad : {"99999", "abc", "0", "", " 2323", "+25", "025"}) {
            SCOPED_TRACE(std::to_string(row) + " " + bad);
            LNMonitor* m = fresh(row);
            if (name)
                c<QLineEdit>(name)->setText(bad);
            else
                c<QComboBox>("cboServerPortTCP")->setEditText(bad);
            messages.clear();
            dialog.btnOK->click();
            // The TCP list says it in the check's words, which quote it.
            std::string said = "MonitorPropBadPort";
            if (!name && *bad)
                said = std::string("The port \"") + bad + "\" is not a whole number" +
                       (LEParamRules::writtenNumber(bad) ? " from 1 to 65535." : ".");
            EXPECT_EQ(messages, std::vector<std::string>{said});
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

// A project file may lack any parameter: opened on a monitor that lacks
// them all, every kind's page shows for each what the monitor's check reads
// for it, and loading adds nothing.
TEST_F(MonitorPropTest, AMissingParameterShowsWhatTheCheckReads)
{
    int compared = 0;
    for (const LEKind& kind : le_kinds()) {
        SCOPED_TRACE(kind.code);
        LNMonitor bare(900 + kind.code, &device, "bare", kind.code, 60);
        dialog.editMonitor(&bare);
        for (const auto& [key, shown] : dialog.shownParams()) {
            SCOPED_TRACE(key);
            EXPECT_EQ(shown, bare.getParam(key));
            ++compared;
        }
        EXPECT_TRUE(bare.params().empty());
        dialog.btnCancel->click();
    }
    EXPECT_GT(compared, 0);
}

// The up and down items say which way the check goes: a file-compare
// monitor without "status" shows "up", as its check of two equal files is
// green; one stored "down" shows "down".
TEST_F(MonitorPropTest, TheUpAndDownItemsShowTheStoredOrMissingStatus)
{
    struct StatusCase { const char* stored; bool up; };
    const StatusCase cases[] = {{nullptr, true}, {"", true}, {"up", true}, {"down", false}};
    for (const StatusCase& k : cases) {
        SCOPED_TRACE(k.stored ? k.stored : "(missing)");
        LNMonitor m(990, &device, "cmp", MonitorFileCompare, 60);
        m.setParam("first", "a");
        m.setParam("second", "b");
        if (k.stored)
            m.setParam("status", k.stored);
        dialog.editMonitor(&m);
        dialog.show();
        dialog.tiProbe->click();
        auto* up = c<QRadioButton>("tiFCUp");
        auto* down = c<QRadioButton>("tiFCDown");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(up->isVisible());
        EXPECT_EQ(up->isChecked(), k.up);
        EXPECT_EQ(down->isChecked(), !k.up);
        dialog.btnCancel->click();
    }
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

// Words that did not read: "if selected file Exist / Not exist", "Not
// exists", a service monitor's hint "...service to restart", "WINDOWS
// probes" over kinds that read the journal, systemd and /proc here, no word
// on the registry page that a Linux device goes black; and the port boxes
// of the mail and Telnet pages stood about 200 px from their captions.
TEST_F(MonitorPropActions, WordsReadAsTheyMeanAndPortsSitByTheirCaptions)
{
    created = dialog.newMonitor(&device);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.cboProbeType->itemText(TFrmMonitorProp::WindowsRow).toStdString(), "SYSTEM probes");

    dialog.pickKindRow(MonitorFileExists);
    QWidget* page = shownPage(dialog, dialog.tiProbe);
    auto* what = c<QComboBox>("cmbFEWhat");
    QWidget* before = ScreenText::captionBeside(page, what);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(ScreenText::textOf(before), "if the file");
    EXPECT_EQ(what->itemText(0).toStdString(), "exists");
    EXPECT_EQ(what->itemText(1).toStdString(), "does not exist");

    dialog.pickKindRow(MonitorRegistry);
    page = shownPage(dialog, dialog.tiProbe);
    EXPECT_EQ(c<QComboBox>("cmbRSRule")->itemText(1).toStdString(), "Does not exist");
    auto* note = c<QLabel>("lblRSNoRegistry");
    ASSERT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "Only a Windows computer has a registry: on a Linux device, this computer "
                                          "included, the check ends black.");
    EXPECT_EQ(ScreenText::cutTexts(page), std::vector<std::string>{});

    dialog.pickKindRow(MonitorServiceState);
    shownPage(dialog, dialog.tiProbe);
    EXPECT_EQ(c<QComboBox>("cmbSSName")->lineEdit()->placeholderText().toStdString(),
              "Select or enter the name of the service");

    for (const auto& [row, suffix] : {std::pair{MonitorSmtp, "SMTP"}, std::pair{MonitorPop3, "POP"},
                                      std::pair{MonitorImap, "IMAP"}, std::pair{MonitorTelnet, "Telnet"}}) {
        SCOPED_TRACE(suffix);
        dialog.pickKindRow(row);
        page = shownPage(dialog, dialog.tiProbe);
        QWidget* caption = c<QWidget>((std::string("lblServerPort") + suffix).c_str());
        QWidget* port = c<QWidget>((std::string("edtServerPort") + suffix).c_str());
        ASSERT_TRUE(besideOnItsRight(page, caption, port));
        const int gap = port->mapTo(page, QPoint(0, 0)).x() - caption->mapTo(page, QPoint(caption->width(), 0)).x();
        EXPECT_LE(gap, 2 * page->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing) + 12) << gap;
    }
}

// Short numbers had boxes as wide as the page, "Packet Size" no unit, the
// sizes "kb" and "mb", the count of lines no "lines", the two compared
// files boxes of two widths, and the CRC value stayed open for "Changes".
TEST_F(MonitorPropActions, NumbersFitTheirBoxesAndUnitsAndOpenFieldsFollowTheChoice)
{
    created = dialog.newMonitor(&device);
    dialog.resize(700, dialog.height());
    dialog.show();
    struct Narrow { int row; const char* field; const char* widest; const char* unit; const char* unitText; };
    const Narrow narrow[] = {
        {MonitorIcmp, "edtRetryCountICMP", "999", nullptr, nullptr},
        {MonitorIcmp, "edtTTL", "255", nullptr, nullptr},
        {MonitorIcmp, "edtPacketSize", "65500", "edtPacketSizeUnit", "bytes"},
        {MonitorSmtp, "edtServerPortSMTP", "65535", nullptr, nullptr},
        {MonitorPop3, "edtServerPortPOP", "65535", nullptr, nullptr},
        {MonitorImap, "edtServerPortIMAP", "65535", nullptr, nullptr},
        {MonitorTelnet, "edtServerPortTelnet", "65535", nullptr, nullptr},
        {MonitorFileSize, "edtFSMore", nullptr, "lblFSMoreUnit", "KB"},
        {MonitorFileSize, "edtFSLess", nullptr, "lblFSLessUnit", "KB"},
        {MonitorDiskSpace, "edtDSValue", nullptr, "lblDSValueUnit", "MB"},
        {MonitorFileContent, "edtFRValue", nullptr, "lblFRValueUnit", "lines"},
    };
    for (const Narrow& n : narrow) {
        SCOPED_TRACE(n.field);
        dialog.pickKindRow(n.row);
        QWidget* page = shownPage(dialog, dialog.tiProbe);
        auto* field = c<QWidget>(n.field);
        ASSERT_NE(field, nullptr);
        if (n.widest) {
            // A number field is a line edit or a spin field around one.
            auto* edit = qobject_cast<QLineEdit*>(field);
            if (!edit)
                edit = field->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, n.widest);
            // The whole number shows (the box need not scroll to its end), in
            // a box that leaves the line's room.
            EXPECT_GE(ScreenText::textRoom(edit), edit->fontMetrics().horizontalAdvance(n.widest));
            EXPECT_LT(field->width(), page->width() / 3);
        }
        if (n.unit) {
            auto* unit = c<QLabel>(n.unit);
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->text().toStdString(), n.unitText);
            EXPECT_TRUE(besideOnItsRight(page, field, unit));
        }
        EXPECT_TRUE(ScreenText::cutTexts(&dialog).empty()) << ::testing::PrintToString(ScreenText::cutTexts(&dialog));
    }

    dialog.pickKindRow(MonitorFileCompare);
    shownPage(dialog, dialog.tiProbe);
    EXPECT_EQ(c<QWidget>("cmbFCFirst")->width(), c<QWidget>("cmbFCSecond")->width());
    EXPECT_EQ(c<QWidget>("cmbFCFirst")->x(), c<QWidget>("cmbFCSecond")->x());

    dialog.pickKindRow(MonitorFileCrc);
    shownPage(dialog, dialog.tiProbe);
    auto* what = c<QComboBox>("cmbCRCWhat");
    auto* value = c<QLineEdit>("edtCRCValue");
    const std::pair<const char*, bool> choices[] = {{"Equal to", true}, {"Changes", false}, {"Not equal to", true}};
    for (const auto& [choice, open] : choices) {
        SCOPED_TRACE(choice);
        what->setCurrentIndex(what->findText(choice));
        EXPECT_EQ(value->isEnabled(), open);
    }
    // A stored "change" opens the dialog with the value closed.
    LNMonitor stored(41, &device, "crc", MonitorFileCrc, 60);
    stored.setParam("what", "change");
    dialog.editMonitor(&stored);
    EXPECT_EQ(what->currentText(), "Changes");
    EXPECT_FALSE(value->isEnabled());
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

// Test ran the action with the dialog's texts whatever they held: a name
// pasted with a line break went into the log on two lines, a number field's
// "12x" passed. Test reads the fields as OK does: what OK would refuse is
// refused on its field with the reason and nothing runs; put right, Test
// runs with the name as OK stores it.
TEST_F(MonitorPropActions, TestRefusesOnItsFieldWhatOkWouldRefuse)
{
    struct Case
    {
        const char* field;
        bool onProbePage;
        const char* refused;  // pasted
        const char* good;     // typed over it
        const char* logged;   // the log's line
        int kind = MonitorIcmp;
        const char* said = nullptr;  // in the refusal; the pasted text if none
    };
    const Case cases[] = {
        {"edtMonitorName", false, "disk\nbis", "  disk2 ", "disk2 went"},
        {"edtTTL", true, "12x", "64", "disk went"},
        // A rule of the kind's own, which the field alone lets through.
        {"edtRequestURLHTTP", true, "http://127.0.0.1:99999/", "http://127.0.0.1:8080/", "disk went", MonitorHttp,
         "names the port \"99999\", which is not a port from 1 to 65535."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.field) + " \"" + k.refused + "\"");
        TempDir dir;
        const std::string log = dir.file("test.log");
        LNMonitor m(44, &device, "disk", k.kind, 60);
        m.addAction(fileAction(&m, "note", log));
        dialog.editMonitor(&m);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* field = c<QWidget>(k.field);
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(k.onProbePage ? dialog.tiProbe : dialog.tiCommon, Qt::LeftButton);
        QWidget* typed = qobject_cast<QLineEdit*>(field) ? field : field->findChild<QLineEdit*>();
        QTest::mouseClick(typed, Qt::LeftButton);
        QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(k.refused));
        QTest::keyClick(typed, Qt::Key_V, Qt::ControlModifier);
        const auto test = [&] {
            QTest::mouseClick(dialog.tiActions, Qt::LeftButton);
            QTreeWidgetItem* row = dialog.lstActions->topLevelItem(0);
            QTest::mouseClick(dialog.lstActions->viewport(), Qt::LeftButton, Qt::NoModifier,
                              dialog.lstActions->visualItemRect(row).center());
            messages.clear();
            QTest::mouseClick(dialog.tiActionTest, Qt::LeftButton);
        };
        test();
        ASSERT_EQ(messages.size(), 1u);
        const std::string said = k.said ? k.said : QString::fromUtf8(k.refused).replace('\n', ' ').toStdString();
        EXPECT_NE(messages[0].find(said), std::string::npos) << messages[0];
        EXPECT_FALSE(dialog.lblActionTest->text().startsWith("Test"));
        QWidget* focus = dialog.focusWidget();
        EXPECT_TRUE(focus == field || field->isAncestorOf(focus));
        EXPECT_TRUE(field->isVisible());
        EXPECT_FALSE(std::filesystem::exists(log));

        // Put right, Test runs.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(&dialog, QString::fromLatin1(k.good));
        test();
        EXPECT_TRUE(messages.empty()) << messages.front();
        LNAction* action = m.actionList().front();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.lblActionTest->text().startsWith("Test of"); }, 30000));
        EXPECT_FALSE(action->running());
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(k.logged), std::string::npos) << text;
        // One record, on one line.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(text.find("  disk2"), std::string::npos) << text;
        dialog.hide();
    }
}

// Test gave no answer in the dialog: the outcome went only to the action
// log behind it. An e-mail action tested against a scripted mail server on
// loopback says it was sent and to whom; with no mail server in the options
// it says that none is set.
TEST_F(MonitorPropActions, TestShowsWhatTheActionDidInTheDialog)
{
    using Step = ScriptedPeer;
    ScriptedPeer smtp({Step::send("220 peer.test ESMTP\r\n"), Step::expect("HELO "), Step::send("250 hello\r\n"),
                       Step::expect("MAIL FROM: <orv@orv.test>\r\n"), Step::send("250 ok\r\n"),
                       Step::expect("RCPT TO: <bob@orv.test>\r\n"), Step::send("250 ok\r\n"),
                       Step::expect("DATA\r\n"), Step::send("354 go on\r\n"), Step::expect("\r\n.\r\n"),
                       Step::send("250 queued\r\n"), Step::expect("QUIT\r\n"), Step::send("221 bye\r\n"),
                       Step::close()});
    LCOptions& options = *LCOptions::instance();
    options.setString("mail_smtp", "127.0.0.1");
    options.setInt("mail_port", smtp.port());
    options.setBool("mail_auth", false);

    LNMonitor m(43, &device, "web", MonitorHttp, 60);
    LNAction* mail = LNActionFactory::create(ActionMsgEmail, &m);
    mail->setName("mail bob");
    for (const auto& [key, value] : Params{{"from", "orv@orv.test"}, {"to", "bob@orv.test"}, {"transport", "options"},
                                           {"subject", "%MONITOR_NAME% is %MONITOR_COLOR%"}, {"message", "look"}})
        mail->setParam(key, value);
    m.addAction(mail);
    dialog.editMonitor(&m);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.tiActions, Qt::LeftButton);
    auto test = [&] {
        QTreeWidgetItem* row = dialog.lstActions->topLevelItem(0);
        QTest::mouseClick(dialog.lstActions->viewport(), Qt::LeftButton, Qt::NoModifier,
                          dialog.lstActions->visualItemRect(row).center());
        QTest::mouseClick(dialog.tiActionTest, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.lblActionTest->text().startsWith("Testing"); }, 30000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(dialog.lblActionTest->isVisible());
        const std::vector<std::string> cut = ScreenText::cutTexts(dialog.pgcMonitor->currentWidget());
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
        return dialog.lblActionTest->text().toStdString();
    };
    EXPECT_EQ(test(), "Test of \"mail bob\" done: Mail sent to bob@orv.test.");
    EXPECT_TRUE(smtp.waitForReceived(0, "QUIT\r\n"));
    EXPECT_NE(smtp.received(0).find("Subject: web is "), std::string::npos) << smtp.received(0);

    options.setString("mail_smtp", "");
    EXPECT_EQ(test(), "Test of \"mail bob\" failed: No mail server is set in the options.");
    options.setString("mail_port", "");
    options.setString("mail_auth", "");
    EXPECT_EQ(smtp.connections(), 1);
    dialog.hide();
}

// An action named without spaces: the test's outcome shows the name whole,
// wrapped within the page rather than cut at its edge.
TEST_F(MonitorPropActions, TheTestsOutcomeShowsALongNameWhole)
{
    TempDir dir;
    created = dialog.newMonitor(&device);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const std::string name(200, 'n');
    ASSERT_TRUE(created->addAction(fileAction(created.get(), name, dir.file("test.log"))));
    dialog.fillActionList();
    QTest::mouseClick(dialog.tiActions, Qt::LeftButton);
    QTreeWidgetItem* row = dialog.lstActions->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(dialog.lstActions->viewport(), Qt::LeftButton, Qt::NoModifier,
                      dialog.lstActions->visualItemRect(row).center());
    QTest::mouseClick(dialog.tiActionTest, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.lblActionTest->text().startsWith("Test of"); }, 30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The list's row shows what fits of the name; the outcome shows it whole.
    const std::vector<std::string> cut = ScreenText::cutTexts(dialog.lblActionTest);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    // Within the page and the dialog within the screen, not widened off it.
    const QRect label(dialog.lblActionTest->mapTo(&dialog, QPoint(0, 0)), dialog.lblActionTest->size());
    EXPECT_TRUE(dialog.rect().contains(label));
    EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    EXPECT_TRUE(dialog.lblActionTest->text().remove(QChar(0x200B)).contains(QString::fromStdString(name)));
}

// An action whose name reads like markup and runs without spaces: the
// outcome shows the name as typed, and what the user selects in it with the
// mouse and copies (Ctrl+C, the X selection) is the text as shown, without
// the places to break the line that only the label needs.
TEST_F(MonitorPropActions, TheTestsOutcomeShowsAndCopiesANameAsTyped)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    TempDir dir;
    created = dialog.newMonitor(&device);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.tiActions, Qt::LeftButton);
    QLabel* outcome = dialog.lblActionTest;
    for (const std::string& name : {std::string("<b>x</b>&amp;"), "<i>y</i>&lt;" + std::string(150, 'n')}) {
        SCOPED_TRACE(name);
        for (LNAction* old : created->actionList())
            created->removeAction(old);
        ASSERT_TRUE(created->addAction(fileAction(created.get(), name, dir.file("test.log"))));
        dialog.fillActionList();
        QTreeWidgetItem* row = dialog.lstActions->topLevelItem(0);
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(dialog.lstActions->viewport(), Qt::LeftButton, Qt::NoModifier,
                          dialog.lstActions->visualItemRect(row).center());
        QTest::mouseClick(dialog.tiActionTest, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->text().startsWith("Test of"); }, 30000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // As typed: markup shown as its characters, not read.
        const QString shown = outcome->text().remove(QChar(0x200B));
        EXPECT_TRUE(shown.startsWith(QString("Test of \"%1\" done").arg(QString::fromStdString(name))))
            << shown.toStdString();
        // Drag over the whole outcome, from its top left corner to its bottom right one.
        clipboard->clear();
        const QPoint end(outcome->width() - 1, outcome->height() - 1);
        QTest::mousePress(outcome, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QMouseEvent drag(QEvent::MouseMove, QPointF(end), outcome->mapToGlobal(QPointF(end)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(outcome, &drag);
        QTest::mouseRelease(outcome, Qt::LeftButton, Qt::NoModifier, end);
        ASSERT_TRUE(outcome->hasSelectedText());
        EXPECT_EQ(outcome->selectedText().remove(QChar(0x200B)), shown);
        QTest::keyClick(outcome, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), shown);
        if (clipboard->supportsSelection()) {
            EXPECT_EQ(clipboard->text(QClipboard::Selection), shown);
        }
    }
    dialog.hide();
}

// Test on an action of a monitor not yet applied ran with the monitor's
// empty name and no colour ("Subject:  on localhost is "): it runs with the
// name the dialog shows and, without a colour yet, the first colour the
// action fires on. It ran with the last applied port too: it runs with the
// port the kind's page shows.
TEST_F(MonitorPropActions, TestRunsWithWhatTheDialogShows)
{
    TempDir dir;
    const std::string file = dir.file("test.log");
    created = dialog.newMonitor(&device);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The kind first: choosing one names the monitor after it.
    dialog.pickKindRow(MonitorSmtp);
    QTest::mouseClick(dialog.tiProbe, Qt::LeftButton);
    auto* port = c<QLineEdit>("edtServerPortSMTP");
    port->setFocus();
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(port, "9090");
    QTest::mouseClick(dialog.tiCommon, Qt::LeftButton);
    dialog.edtMonitorName->setFocus();
    QTest::keyClick(dialog.edtMonitorName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.edtMonitorName, "Web front");
    LNAction* note = fileAction(created.get(), "note", file);
    note->setParam("message", "%MONITOR_NAME% went %MONITOR_COLOR% on %PORT%");
    ASSERT_TRUE(created->addAction(note));
    dialog.fillActionList();
    QTest::mouseClick(dialog.tiActions, Qt::LeftButton);
    QTreeWidgetItem* row = rowNamed("note");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(dialog.lstActions->viewport(), Qt::LeftButton, Qt::NoModifier,
                      dialog.lstActions->visualItemRect(row).center());
    QTest::mouseClick(dialog.tiActionTest, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.lblActionTest->text().startsWith("Test of"); }, 30000));
    EXPECT_EQ(dialog.lblActionTest->text().toStdString().rfind("Test of \"note\" done", 0), 0u)
        << dialog.lblActionTest->text().toStdString();
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find("Web front went RED on 9090"), std::string::npos) << written;
    // Nothing was applied by the Test.
    EXPECT_EQ(created->name(), "");
    dialog.hide();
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

    // An account without a password is checked as it is: this one has one,
    // and the server's refusal is shown in red.
    dialog.edtAuthPassword->clear();
    dialog.tiAuthCheck->click();
    const std::string refused = dialog.lblAuthCorrectness->text().toStdString();
    EXPECT_NE(refused, fixture.language.getText("MonitorPropPressToCheck"));
    EXPECT_NE(refused, fixture.language.getText("MonitorPropAuthOk"));
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(labelColour(), QColor(223, 0, 0));
}

TEST_F(MonitorPropSamba, SharesFillTheFileBoxesOfTheKindShown)
{
    fresh(18);
    dialog.edtAuthUser->setText(SambaServer::user());
    dialog.edtAuthPassword->setText(SambaServer::password());
    c<QComboBox>("cmbFEName")->setEditText("kept");
    refresh("tiFCRefresh");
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
    refresh("tiFCRefresh");
    EXPECT_EQ(c<QComboBox>("cmbFCSecond")->currentText(), "typed");
}

namespace {

// Picks `file` (or `folder`) in the file chooser that comes up next, inside
// its own loop: the file picked, or the folder opened, then the chooser's
// accept button clicked as a user clicks it. `done`
// tells when it has; `folderMode` what the chooser asked for.
struct ChooserDriver
{
    explicit ChooserDriver(const QString& file, const QString& folder)
    {
        QObject::connect(&poll, &QTimer::timeout, [this, file, folder] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            // The chooser's own accept button, as a user clicks it.
            QPushButton* accept = fileDialogAccept(chooser);
            if (!accept) {
                poll.stop();
                chooser->reject();
                return;
            }
            // The path typed into the chooser's name box, as a user types
            // it: the chooser takes a typed path whatever its listing of
            // the folder holds yet.
            folderMode = chooser->fileMode() == QFileDialog::Directory;
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            if (!name) {
                poll.stop();
                chooser->reject();
                return;
            }
            poll.stop();
            name->setText(folderMode ? folder : file);
            QTest::keyClick(name, Qt::Key_Return);
            if (!chooser->isVisible()) {
                done = true;
                return;
            }
            QTest::mouseClick(accept, Qt::LeftButton);
            done = !chooser->isVisible();
            if (!done)
                chooser->reject();  // the check below then says it failed
        });
        poll.start(5);
    }
    QTimer poll;
    bool done = false;
    bool folderMode = false;
};

} // namespace

// Refresh beside a local file name asked the device for its shares and
// replaced the name with them, and no button picked a local file. Every
// file name box of every kind, found by walking the dialog's pages for
// their browse buttons, takes a file (or folder) picked in Qt's chooser,
// Refresh then stands aside, and OK stores the path picked.
TEST_F(MonitorPropTest, EveryFileNameBoxBrowsesThisComputerAndRefreshLeavesALocalPathAlone)
{
    TempDir dir;
    QtUserPrompts chooser;
    // Nothing listens for shares on this loopback address.
    LNDevice far(2, nullptr, "far", "127.0.0.2");
    // A file and a folder of its own for each box of a page, so each stored
    // name tells which box it came from. Made before any chooser lists the
    // folder: a listing the chooser keeps learns of later files only when
    // the system tells it, which a busy test run may not.
    constexpr int kBoxesAtMost = 4;
    for (int i = 0; i < kBoxesAtMost; ++i) {
        dir.write("probe" + std::to_string(i) + ".txt", "x");
        std::filesystem::create_directories(dir.path() + "/sub" + std::to_string(i));
    }
    int pages = 0;
    for (int row = 1; row < TFrmMonitorProp::kKindRows; ++row) {
        created = dialog.newMonitor(&far);
        dialog.pickKindRow(row);
        if (dialog.cboProbeType->currentIndex() != row)
            continue;  // a family's heading
        dialog.edtMonitorName->setText("m");
        dialog.show();
        dialog.tiProbe->click();
        std::vector<QToolButton*> browse;
        for (QToolButton* b : dialog.findChildren<QToolButton*>())
            if (b->isVisible() && b->objectName().contains("Browse"))
                browse.push_back(b);
        if (browse.empty())
            continue;
        SCOPED_TRACE(dialog.cboProbeType->currentText().toStdString());
        ++pages;
        dialog.setPrompts(&chooser);
        std::vector<QString> picked;
        for (QToolButton* b : browse) {
            ASSERT_LT(picked.size(), static_cast<std::size_t>(kBoxesAtMost));
            const std::string own = std::to_string(picked.size());
            const QString file = QString::fromStdString(dir.file("probe" + own + ".txt"));
            const QString folder = QString::fromStdString(dir.path() + "/sub" + own);
            ChooserDriver driver(file, folder);
            QTest::mouseClick(b, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return driver.done && !qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); }));
            const QString path = driver.folderMode ? folder : file;
            picked.push_back(path);
            // The box on the button's line shows the path.
            bool shown = false;
            for (QComboBox* box : dialog.findChildren<QComboBox*>())
                shown = shown || (box->isVisible() && box->isEditable() && box->currentText() == path &&
                                  std::abs(box->geometry().center().y() - b->geometry().center().y()) < b->height());
            EXPECT_TRUE(shown) << path.toStdString();
        }
        // Every box holds a local path: its Refresh has nothing to list.
        dialog.setPrompts(&fixture.prompts);
        for (QToolButton* b : dialog.findChildren<QToolButton*>())
            if (b->isVisible() && b->objectName().endsWith("Refresh")) {
                EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
                QTest::mouseClick(b, Qt::LeftButton);
            }
        QApplication::processEvents();
        EXPECT_TRUE(fixture.prompts.shown("message").empty());
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << ::testing::PrintToString(messages);
        std::multiset<std::string> stored;
        for (const auto& [key, value] : created->params())
            stored.insert(value);
        for (const QString& path : picked)
            EXPECT_EQ(stored.count(path.toStdString()), 1u) << path.toStdString();
    }
    EXPECT_GT(pages, 0);
}

// Refresh stays for share paths: with one in the box it asks the device,
// and says why when the device does not answer; a local path in another
// box is kept.
TEST_F(MonitorPropTest, RefreshAsksForSharesOnlyForASharePath)
{
    LNDevice far(2, nullptr, "far", "127.0.0.2");
    created = dialog.newMonitor(&far);
    dialog.pickKindRow(MonitorFileCompare);
    dialog.show();
    dialog.tiProbe->click();
    auto* first = c<QComboBox>("cmbFCFirst");
    auto* second = c<QComboBox>("cmbFCSecond");
    auto* refresh = c<QToolButton>("tiFCRefresh");
    QTest::keyClicks(first->lineEdit(), "/var/log/syslog");
    QTest::keyClicks(second->lineEdit(), "/var/log/messages");
    EXPECT_FALSE(refresh->isEnabled());
    second->lineEdit()->clear();
    QTest::keyClicks(second->lineEdit(), "data\\log.txt");
    ASSERT_TRUE(refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_FALSE(refresh->isEnabled()) << "the shares are being read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.prompts.shown("message").empty(); }, 60000));
    EXPECT_NE(fixture.prompts.shown("message").front().text.find("127.0.0.2"), std::string::npos);
    EXPECT_EQ(first->currentText(), "/var/log/syslog");
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }));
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
    refresh("tiFERefresh");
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
    refresh("tiFERefresh");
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
    auto* refresh = c<QToolButton>("tiSSRefresh");
    refresh->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }, 30000));
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{"cron.service [Regular background jobs]", "ssh.service [OpenBSD Secure Shell server]"}));
    box->setCurrentIndex(1);
    ASSERT_TRUE(dialog.apply());
    EXPECT_EQ(created->getParam("service"), "ssh.service");
}

// The list came back empty, without a word, when the system bus could not
// be reached, and the window froze while it was read.
TEST_F(MonitorPropTest, AServiceListThatCannotBeReadSaysWhy)
{
    TempDir dir;
    PrivateBus withoutSystemd;
    ASSERT_FALSE(withoutSystemd.address().empty());
    struct Case { const char* name; std::string bus; const char* reason; };
    const Case cases[] = {
        {"no bus", "unix:path=" + dir.file("no-bus"), "The system bus cannot be reached: No such file or directory"},
        {"no systemd", withoutSystemd.address(), "systemd cannot list the services: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", c.bus);
        fixture.prompts.clear();
        fresh(11);
        dialog.show();
        auto* refresh = this->c<QToolButton>("tiSSRefresh");
        QTest::mouseClick(refresh, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.prompts.shown("message").empty(); }, 30000));
        const auto boxes = fixture.prompts.shown("message");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, UserPrompts::Icon::Warning);
        EXPECT_EQ(boxes[0].text.rfind("The services of 127.0.0.1 cannot be listed: ", 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.reason), std::string::npos) << boxes[0].text;
        EXPECT_EQ(this->c<QComboBox>("cmbSSName")->count(), 0);
        EXPECT_TRUE(refresh->isEnabled());
        dialog.hide();
    }
}

TEST_F(MonitorPropTest, TheWindowAnswersWhileTheServiceListIsRead)
{
    HeldServiceList systemd("ssh.service", "OpenBSD Secure Shell server");
    fresh(11);
    dialog.show();
    refreshWhileHeld(systemd, c<QToolButton>("tiSSRefresh"), c<QComboBox>("cmbSSName"));
    EXPECT_TRUE(fixture.prompts.shown("message").empty());
}

// "Please enter the registry key." for an empty "Subkey:", and a bare
// "Connection refused" from the credentials check: the words name the
// field, and what could not be reached.
TEST(MonitorPropWords, RefusalsNameTheFieldAndWhatCouldNotBeReached)
{
    DialogFixture fixture;
    TFrmMonitorProp dialog{nullptr, &fixture.language};
    dialog.setPrompts(&fixture.prompts);
    // Nothing listens for shares on this loopback address.
    LNDevice far(1, nullptr, "far", "127.0.0.2");
    std::unique_ptr<LNMonitor> created = dialog.newMonitor(&far);
    dialog.pickKindRow(12);
    dialog.show();
    QTest::keyClicks(dialog.control<QLineEdit>("edtRSField"), "Version");
    NextMessageBox box;
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_TRUE(box.text().contains("subkey")) << box.text().toStdString();

    QTest::mouseClick(dialog.tiAuth, Qt::LeftButton);
    QTest::keyClicks(dialog.edtAuthUser, "admin");
    QTest::keyClicks(dialog.edtAuthPassword, "secret");
    QTest::mouseClick(dialog.tiAuthCheck, Qt::LeftButton);
    const std::string shown = dialog.lblAuthCorrectness->text().toStdString();
    EXPECT_EQ(shown.rfind("Cannot connect to \\\\127.0.0.2\\admin$: ", 0), 0u) << shown;
    EXPECT_GT(shown.size(), std::string("Cannot connect to \\\\127.0.0.2\\admin$: ").size());
    EXPECT_TRUE(ScreenText::cutTexts(&dialog).empty()) << ::testing::PrintToString(ScreenText::cutTexts(&dialog));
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
    refresh("tiELRefresh");
    EXPECT_EQ(list(), (QStringList{"webapp", "backup"}));
    c<QComboBox>("cmbELJournal")->setEditText("System");
    refresh("tiELRefresh");
    EXPECT_EQ(list(), (QStringList{"kernel"}));

    // Another computer's logs do not reach us: a new monitor of it starts
    // without this computer's sources, and its refresh lists none.
    LNDevice other(2, nullptr, "other", "192.0.2.7");
    created = dialog.newMonitor(&other);
    dialog.pickKindRow(10);
    EXPECT_EQ(list(), QStringList{});
    refresh("tiELRefresh");
    EXPECT_EQ(list(), QStringList{});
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

namespace {

// The dialog shown as a user sees it, driven by keys and clicks only.
struct MonitorPropUser : MonitorPropTest
{
    // Opens a new monitor and picks `row` in the kind list with the keyboard.
    LNMonitor* open(int row)
    {
        created = dialog.newMonitor(&device);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        chooseKind(row);
        return created.get();
    }
    void chooseKind(int row)
    {
        QComboBox* kinds = dialog.cboProbeType;
        kinds->setFocus();
        for (int guard = 0; kinds->currentIndex() != row && guard < TFrmMonitorProp::kKindRows; ++guard)
            QTest::keyClick(kinds, kinds->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(kinds->currentIndex(), row);
    }
    // A check box or radio button is clicked on its mark.
    void click(QWidget* w)
    {
        const bool marked = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, marked ? QPoint(6, w->height() / 2) : w->rect().center());
    }
    // Selects what the field holds and types over it.
    void type(const char* name, const QString& text)
    {
        QWidget* field = c<QWidget>(name);
        ASSERT_NE(field, nullptr) << name;
        ASSERT_TRUE(field->isVisible()) << name;
        auto* box = qobject_cast<QComboBox*>(field);
        QWidget* target = box && box->lineEdit() ? box->lineEdit() : field;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(target, Qt::Key_Delete);
        else
            QTest::keyClicks(target, text);
    }
    // Runs `steps`, reading every message box that comes up meanwhile and
    // closing it with Enter as the user would; the boxes' texts in turn.
    static std::vector<std::string> readingBoxes(const std::function<void()>& steps)
    {
        std::vector<std::string> boxes;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text().toStdString());
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        poll.start(10);
        steps();
        return boxes;
    }
    // A list entry picked with the keyboard.
    void pick(const char* name, int entry)
    {
        auto* box = c<QComboBox>(name);
        box->setFocus();
        while (box->currentIndex() != entry)
            QTest::keyClick(box, box->currentIndex() < entry ? Qt::Key_Down : Qt::Key_Up);
    }
    bool focusIsIn(const char* name)
    {
        QWidget* field = c<QWidget>(name);
        QWidget* focus = dialog.focusWidget();
        return focus && (focus == field || field->isAncestorOf(focus));
    }
};

// OK took what the check then refused: a retry count of "abc", a TTL of
// 999, a packet size of -5, a CRC of "zzz", an open group in a pattern, a
// comparison of one file. Each is refused at OK with the check's own text,
// from the Common page too, and the kind's page comes up with the focus in
// the field at fault; nothing is written.
TEST_F(MonitorPropUser, OkRefusesWhatTheCheckWouldRefuseAndShowsTheField)
{
    struct Case
    {
        int row;
        std::function<void()> fill;
        const char* field;
        std::string text;
    };
    const Case cases[] = {
        {MonitorIcmp, [this] { type("edtRetryCountICMP", "abc"); }, "edtRetryCountICMP",
         "The retry count \"abc\" is not a whole number."},
        {MonitorIcmp, [this] { type("edtRetryCountICMP", "0"); }, "edtRetryCountICMP",
         "The retry count must be at least 1."},
        {MonitorIcmp, [this] { type("edtTTL", "999"); }, "edtTTL", "The TTL must be between 1 and 255."},
        {MonitorIcmp, [this] { type("edtPacketSize", "-5"); }, "edtPacketSize",
         "The packet size must be between 0 and 8191 bytes."},
        {MonitorFileCrc, [this] { type("cmbCRCName", "data/f"); pick("cmbCRCWhat", 1); type("edtCRCValue", "zzz"); },
         "edtCRCValue", "The CRC32 value \"zzz\" is not a hexadecimal number of 1 to 8 digits."},
        {MonitorFileContent,
         [this] { type("cmbFRName", "data/log"); type("edtFRPattern", "ERROR("); click(c<QWidget>("chbFRUseRegExpr")); },
         "edtFRPattern", "Regular expression: missing closing parenthesis at offset 6."},
        {MonitorFileCompare, [this] { type("cmbFCSecond", "data/b"); }, "cmbFCFirst", "The first file is not named."},
        {MonitorFileCompare, [this] { type("cmbFCFirst", "data/a"); }, "cmbFCSecond", "The second file is not named."},
        // A number the check reads is refused in the check's words; a
        // field narrower than the check's rule holds numbers of its range.
        {MonitorFileCount, [this] { type("cmbFNName", "data"); type("edtFNCount", "many"); }, "edtFNCount",
         "The number of files \"many\" is not a whole number."},
        {MonitorFileSize, [this] { type("cmbFSName", "data/f"); click(c<QWidget>("chbFSLess")); type("edtFSLess", "+5"); },
         "edtFSLess", "The size \"+5\" is not a whole number."},
        {MonitorPerformance, [this] { type("edtSPValue", "500"); }, "edtSPValue",
         "The value \"500\" is not a whole number from 0 to 100."},
        // Refusals of the dialog's own show their field as well.
        {MonitorTelnet, [this] { type("edtServerPortTelnet", "abc"); }, "edtServerPortTelnet", "MonitorPropBadPort"},
        {MonitorRegistry, [this] { type("edtRSSubkey", "Software"); }, "edtRSField", "MonitorPropNoRegistryField"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        LNMonitor* m = open(k.row);
        click(dialog.tiProbe);
        k.fill();
        click(dialog.tiCommon);
        messages.clear();
        click(dialog.btnOK);
        EXPECT_EQ(messages, std::vector<std::string>{k.text});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m->monitorKind(), -1);
        EXPECT_TRUE(m->params().empty());
        EXPECT_EQ(dialog.currentPage(), TFrmMonitorProp::kFirstKindPage + k.row);
        EXPECT_TRUE(dialog.tiProbe->isChecked());
        EXPECT_TRUE(c<QWidget>(k.field)->isVisible());
        EXPECT_TRUE(focusIsIn(k.field)) << (dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "");
        dialog.reject();
    }
}

// A value a hand-edited or older file stored that the rules refuse showed
// as another, valid one (a retry count of "abc" as 1, -5 as 0), and an OK
// after changing only the description wrote that over it. It is shown as
// stored, and OK refuses it with the check's reason until it is changed.
TEST_F(MonitorPropUser, AStoredValueTheRulesRefuseIsShownAsStoredAndRefusedUntilChanged)
{
    struct Case { const char* key; const char* stored; const char* field; std::string text; };
    const Case cases[] = {
        {"retryCount", "abc", "edtRetryCountICMP", "The retry count \"abc\" is not a whole number."},
        {"retryCount", "-5", "edtRetryCountICMP", "The retry count must be at least 1."},
        {"retryCount", "99999999999", "edtRetryCountICMP",
         "The retry count \"99999999999\" is not a whole number from 1 to 2147483647."},
        {"ttl", "300", "edtTTL", "The TTL must be between 1 and 255."},
        {"packetSize", "12x", "edtPacketSize", "The packet size \"12x\" is not a whole number."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        LNMonitor m(0, &device, "stored", MonitorIcmp, 60);
        for (const auto& [key, value] : Params{{"retryCount", "2"}, {"ttl", "64"}, {"packetSize", "32"}})
            m.setParam(key, value);
        m.setParam(k.key, k.stored);
        dialog.editMonitor(&m);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        click(dialog.tiProbe);
        EXPECT_EQ(c<QSpinBox>(k.field)->text().toStdString(), k.stored);
        click(dialog.tiCommon);
        type("edtDescription", "changed only here");
        messages.clear();
        click(dialog.btnOK);
        EXPECT_EQ(messages, std::vector<std::string>{k.text});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(focusIsIn(k.field));
        EXPECT_EQ(m.getParam(k.key), k.stored);
        EXPECT_EQ(m.description(), "");
        // Changed, it is taken.
        type(k.field, "3");
        messages.clear();
        click(dialog.btnOK);
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(m.getParam(k.key), "3");
        EXPECT_EQ(m.description(), "changed only here");
    }
}

// An OK that changed only the description replaced stored values the page
// shows otherwise: an event type of no item became "error", the
// performance figure followed the list's row ("user" became "cpu"), a row
// number past the list's end was cut to its last. A stored value is kept
// until its field is changed.
TEST_F(MonitorPropUser, StoredValuesThePageShowsOtherwiseAreKeptUntilChanged)
{
    struct Case
    {
        int kind;
        Params stored;
    };
    const Case cases[] = {
        {MonitorEventLog, {{"journal", "System"}, {"rule", "more"}, {"value", "3"}, {"type", "critical"}}},
        {MonitorPerformance, {{"what", "user"}, {"index", "0"}, {"rule", "more"}, {"value", "50"}}},
        {MonitorPerformance, {{"what", "cpu"}, {"index", "9"}, {"rule", "more"}, {"value", "50"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        LNMonitor m(0, &device, "stored", k.kind, 60);
        for (const auto& [key, value] : k.stored)
            m.setParam(key, value);
        dialog.editMonitor(&m);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        click(dialog.tiCommon);
        type("edtDescription", "changed only here");
        messages.clear();
        click(dialog.btnOK);
        EXPECT_EQ(messages, std::vector<std::string>{});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(m.description(), "changed only here");
        for (const auto& [key, value] : k.stored)
            EXPECT_EQ(m.getParam(key), value) << key;
    }
    // Changed by the user, the row writes what it shows.
    LNMonitor m(0, &device, "stored", MonitorPerformance, 60);
    for (const auto& [key, value] : Params{{"what", "user"}, {"index", "0"}, {"rule", "more"}, {"value", "50"}})
        m.setParam(key, value);
    dialog.editMonitor(&m);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click(dialog.tiProbe);
    pick("cmbSPParameter", 3);
    messages.clear();
    click(dialog.btnOK);
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(m.getParam("what"), "process");
    EXPECT_EQ(m.getParam("index"), "3");
}

// OK with nothing changed took a stored value the rules refuse (a retry
// count of "abc" went through while the Options dialog refused the like).
// Every parameter the dialog writes for every kind, found by letting OK
// write a new monitor of the kind, is stored in turn with values some rule
// refuses; OK pressed on the unchanged dialog refuses what the check's
// rules or a number field refuse, on the field that shows it, and never
// changes what the monitor holds.
TEST_F(MonitorPropUser, OkWithNothingChangedRefusesAStoredValueTheRulesRefuse)
{
    const char* const storedValues[] = {"abc", "-5", "99999999999", "a\nb", "a\u2028b", "ERROR(", "   "};
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The fields under `page` that show a text: lines, lists, numbers, memos.
    const auto shownFields = [](QWidget* page) {
        std::vector<std::pair<QWidget*, QString>> shown;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (auto* spin = qobject_cast<QSpinBox*>(w))
                shown.emplace_back(spin, spin->cleanText());
            else if (auto* box = qobject_cast<QComboBox*>(w); box && box->isEditable())
                shown.emplace_back(box, box->currentText());
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
                shown.emplace_back(memo, memo->toPlainText());
            else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) &&
                                                              !qobject_cast<QComboBox*>(edit->parentWidget()))
                shown.emplace_back(edit, edit->text());
        }
        return shown;
    };
    int refusedCases = 0;
    int swept = 0;
    for (int row = 0; row < TFrmMonitorProp::kKindRows; ++row) {
        if (row == TFrmMonitorProp::InternetRow || row == TFrmMonitorProp::WindowsRow || row == TFrmMonitorProp::FileRow)
            continue;
        SCOPED_TRACE("kind " + std::to_string(row));
        // What OK writes for a new monitor of the kind, its empty names filled.
        LNMonitor* made = fresh(row);
        QWidget* kindPage = dialog.pgcMonitor->widget(TFrmMonitorProp::kFirstKindPage + row);
        for (const auto& [field, text] : shownFields(kindPage)) {
            if (!text.isEmpty() || !field->isEnabled())
                continue;
            if (auto* box = qobject_cast<QComboBox*>(field))
                box->setEditText("data");
            else if (auto* edit = qobject_cast<QLineEdit*>(field); edit && !edit->isReadOnly())
                edit->setText("data");
        }
        messages.clear();
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        ASSERT_TRUE(dialog.isApplied()) << (messages.empty() ? "" : messages.front());
        const Params written = made->params();
        ASSERT_FALSE(written.empty());
        dialog.show();
        for (const auto& [key, ignored] : written) {
            for (const char* value : storedValues) {
                SCOPED_TRACE(key + "=\"" + value + "\"");
                LNMonitor m(0, &device, "stored", row, 60);
                for (const auto& [k, v] : written)
                    m.setParam(k, v);
                m.setParam(key, value);
                const Params before = m.params();
                const bool rulesRefuse = LEParamRules::fault(row, [&](const std::string& k) {
                                             const auto it = before.find(k);
                                             return it == before.end() ? std::string() : it->second;
                                         }).has_value();
                dialog.editMonitor(&m);
                // The field that shows the stored value, if one does.
                QWidget* shownIn = nullptr;
                bool numberRefused = false;
                for (QWidget* page : {kindPage, dialog.pgcMonitor->widget(2)})
                    for (const auto& [field, text] : shownFields(page))
                        if (text == QString::fromUtf8(value) && field->isEnabled() && field->isVisibleTo(page)) {
                            shownIn = field;
                            if (auto* spin = qobject_cast<QSpinBox*>(field)) {
                                bool number = false;
                                const long long n = text.toLongLong(&number);
                                numberRefused = !number || n < spin->minimum() || n > spin->maximum();
                            }
                        }
                messages.clear();
                QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
                ++swept;
                const bool refused = dialog.isVisible();
                EXPECT_EQ(m.params(), before) << "OK with nothing changed changed the monitor";
                if (rulesRefuse || numberRefused) {
                    EXPECT_TRUE(refused) << "taken, though refused by the rules";
                }
                if (!refused) {
                    dialog.show();
                    continue;
                }
                ++refusedCases;
                EXPECT_FALSE(messages.empty()) << "refused without a word";
                if (shownIn) {
                    QWidget* focus = dialog.focusWidget();
                    EXPECT_TRUE(focus && (focus == shownIn || shownIn->isAncestorOf(focus)))
                        << (focus ? focus->objectName().toStdString() : "no focus") << ", not "
                        << shownIn->objectName().toStdString() << (messages.empty() ? "" : ": " + messages.front());
                }
            }
        }
    }
    // Every ICMP number alone gives several refusals.
    EXPECT_GT(refusedCases, 20);
    EXPECT_GT(swept, 200);
}

// The same through the dialog's own loop and the real message box: a port
// of "abc" typed on the Probe page, OK pressed from the Common page. The box
// says why; once it is closed, the Probe page is up and the next key goes
// into the port field.
TEST_F(MonitorPropUser, ARefusedOkPutsTheFocusInTheFieldAtFault)
{
    dialog.setMessageSink(nullptr);
    created = dialog.newMonitor(&device);
    std::vector<std::string> boxes;
    bool checked = false;
    QTimer::singleShot(0, &dialog, [&] {
        chooseKind(MonitorSmtp);
        click(dialog.tiProbe);
        type("edtServerPortSMTP", "abc");
        click(dialog.tiCommon);
        // The box runs its own loop inside the click; every box that comes
        // is answered, so a second refusal cannot hang the test.
        boxes = readingBoxes([&] {
            click(dialog.btnOK);
            EXPECT_EQ(dialog.currentPage(), TFrmMonitorProp::kFirstKindPage + MonitorSmtp);
            EXPECT_TRUE(c<QWidget>("edtServerPortSMTP")->isVisible());
            EXPECT_TRUE(focusIsIn("edtServerPortSMTP"));
            // What the user types next replaces the bad port.
            QTest::keyClicks(dialog.focusWidget(), "2525");
            click(dialog.btnOK);
        });
        checked = true;
        if (dialog.isVisible())
            dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(checked);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), fixture.language.getText("MonitorPropBadPort"));
    EXPECT_EQ(created->getParam("serverPort"), "2525");
}

// What OK took, the check read otherwise: an HTTP URL with port 99999 went
// to port 80, "8o80" in the TCP list to port 8, an event ID past the
// check's numbers to ID 0, and names of blanks passed as names. Each is
// typed as a user does and OK pressed inside the dialog's own loop: the
// message box says why, the kind's page comes up with the focus in the
// field, and nothing is written.
TEST_F(MonitorPropUser, OkRefusesWhatTheCheckWouldReadOtherwise)
{
    struct Case
    {
        int row;
        std::function<void()> fill;
        const char* field;
        std::string text;  // a language key, or the check's own words
    };
    const Case cases[] = {
        {MonitorHttp, [this] { type("edtRequestURLHTTP", "http://127.0.0.1:99999/x"); }, "edtRequestURLHTTP",
         "The URL \"http://127.0.0.1:99999/x\" names the port \"99999\", which is not a port from 1 to 65535."},
        {MonitorHttp, [this] { type("edtRequestURLHTTP", "https://srv/x"); }, "edtRequestURLHTTP",
         "The URL \"https://srv/x\" does not begin with http://: the HTTP check speaks plain HTTP only."},
        {MonitorHttp, [this] { type("edtRequestURLHTTP", "http://anna@srv/x"); }, "edtRequestURLHTTP",
         "The URL \"http://anna@srv/x\" names a user: the HTTP check sends no user name or password."},
        {MonitorTcp, [this] { type("cboServerPortTCP", "8o80"); }, "cboServerPortTCP",
         "The port \"8o80\" is not a whole number."},
        {MonitorTcp, [this] { type("cboServerPortTCP", " +080 "); }, "cboServerPortTCP",
         "The port \" +080 \" is not a whole number."},
        {MonitorEventLog, [this] { click(c<QWidget>("chbELId")); type("edtELId", "9999999999"); }, "edtELId",
         "The event ID \"9999999999\" is not a whole number from 0 to 2147483647."},
        // A name of blanks is no name.
        {MonitorFileCompare, [this] { type("cmbFCFirst", "   "); type("cmbFCSecond", "data/b"); }, "cmbFCFirst",
         "The first file is not named."},
        {MonitorFileExists, [this] { type("cmbFEName", "  "); }, "cmbFEName", "MonitorPropNoFileName"},
        {MonitorFileCount, [this] { type("cmbFNName", " "); }, "cmbFNName", "MonitorPropNoDirectoryName"},
        {MonitorServiceState, [this] { type("cmbSSName", "  "); }, "cmbSSName", "MonitorPropNoServiceName"},
        {MonitorRegistry, [this] { type("edtRSSubkey", " "); type("edtRSField", "Version"); }, "edtRSSubkey",
         "MonitorPropNoRegistrySubkey"},
        {MonitorRegistry, [this] { type("edtRSSubkey", "Software"); type("edtRSField", "   "); }, "edtRSField",
         "MonitorPropNoRegistryField"},
    };
    dialog.setMessageSink(nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        created = dialog.newMonitor(&device);
        const std::string expected =
            k.text.rfind("MonitorProp", 0) == 0 ? fixture.language.getText(k.text) : k.text;
        QString boxText;
        int page = -1;
        bool focused = false;
        QTimer::singleShot(0, &dialog, [&] {
            chooseKind(k.row);
            click(dialog.tiProbe);
            k.fill();
            click(dialog.tiCommon);
            NextMessageBox box;
            click(dialog.btnOK);
            boxText = box.text();
            page = dialog.currentPage();
            focused = focusIsIn(k.field);
            dialog.reject();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(boxText.toStdString(), expected);
        EXPECT_EQ(page, TFrmMonitorProp::kFirstKindPage + k.row);
        EXPECT_TRUE(focused);
        EXPECT_EQ(created->monitorKind(), -1);
        EXPECT_TRUE(created->params().empty());
    }
}

// A stored interval "+060" showed as "1 m" and a timeout "1e3" as "1 s",
// and OK stored those without a word. The stored text is shown beside its
// slider as it stands, also where the kind shows no timeout otherwise; OK
// refuses it on its slider in the check's words, and Escape leaves the
// monitor's saved text byte for byte. Moved with a key, the slider's value
// replaces the text and OK stores it.
TEST_F(MonitorPropUser, AStoredIntervalOrTimeoutThatIsNoNumberIsShownAsItStandsAndRefusedAtOk)
{
    struct Case
    {
        int kind;
        const char* interval;
        const char* timeout;
        const char* slider;  // where the refusal lands
        const char* value;   // the label beside it
        const char* stored;  // what it shows
        const char* refusal;
    };
    const Case cases[] = {
        {MonitorIcmp, "+060", "5", "sldInterval", "lblInterval", "+060",
         "The interval \"+060\" is not a whole number of seconds."},
        {MonitorIcmp, "60", "1e3", "sldTimeout", "lblTimeout", "1e3",
         "The timeout \"1e3\" is not a whole number of seconds."},
        {MonitorFileExists, "60", "abc", "sldTimeout", "lblTimeout", "abc",
         "The timeout \"abc\" is not a whole number of seconds."},
        {MonitorHttp, "99999999999", "5", "sldInterval", "lblInterval", "99999999999",
         "The interval \"99999999999\" is not a whole number of seconds from -2147483648 to 2147483647."},
    };
    const ScramblerKey key;
    const auto saved = [&](const LNMonitor& m) {
        LCXmlDocument doc;
        LNMonitorXml::save(m, doc.createRoot("R"), key);
        return doc.toString();
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.interval) + " / " + k.timeout);
        LCXmlDocument file;
        file.parse("<Monitor id='4' name='stored' type='" + LNMonitorXml::kindText(k.kind) + "' interval='" +
                   k.interval + "' timeout='" + k.timeout + "' state='0'><Probe name='/tmp'/></Monitor>");
        LNMonitor stored(4, &device, "", MonitorNone, 0);
        LNMonitorXml::load(stored, file.root(), key);
        const std::string before = saved(stored);

        dialog.editMonitor(&stored);
        QString shown;
        bool visible = false;
        std::vector<std::string> refusals;
        int page = -1;
        bool focused = false;
        bool open = false;
        QTimer::singleShot(0, &dialog, [&] {
            shown = c<QLabel>(k.value)->text();
            visible = c<QWidget>(k.slider)->isVisible();
            // OK from another page brings the field back.
            click(dialog.tiActions);
            messages.clear();
            click(dialog.btnOK);
            refusals = messages;
            page = dialog.currentPage();
            focused = focusIsIn(k.slider);
            open = dialog.isVisible();
            QWidget* focus = dialog.focusWidget();
            QTest::keyClick(focus != nullptr ? focus : &dialog, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(shown.toStdString(), k.stored);
        EXPECT_TRUE(visible);
        EXPECT_EQ(refusals, std::vector<std::string>{k.refusal});
        EXPECT_EQ(page, 0);
        EXPECT_TRUE(focused);
        EXPECT_TRUE(open);
        EXPECT_EQ(saved(stored), before);

        // The slider moved by the user: its value is stored.
        dialog.editMonitor(&stored);
        QString moved;
        QTimer::singleShot(0, &dialog, [&] {
            auto* slider = c<QSlider>(k.slider);
            slider->setFocus();
            QTest::keyClick(slider, Qt::Key_Right);
            moved = c<QLabel>(k.value)->text();
            messages.clear();
            click(dialog.btnOK);
            if (dialog.isVisible())
                dialog.reject();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted) << (messages.empty() ? "" : messages.front());
        EXPECT_NE(moved.toStdString(), k.stored);
        EXPECT_EQ(stored.timingFault(), std::nullopt);
        LCXmlDocument back;
        back.parse(saved(stored));
        const LCXmlElement monitor = back.root().firstChild();
        EXPECT_EQ(monitor.attribute("interval"), std::to_string(stored.interval()));
        EXPECT_EQ(LNMonitor::storedSeconds(monitor.attribute("timeout")).value_or(-1), stored.timeout());
    }
}

// The TCP port list read its text from the first digits: " +080 " typed
// then Enter stored 80, "8080 web" 8080, and a stored "0x10" or " 80" was
// shown as another port. Typed and confirmed with Enter, or stored, a text
// the check's rule refuses is refused on the list in the check's words and
// nothing is written; digits alone are stored as typed; a stored port is
// shown as stored, by its row only when written as the row writes it.
TEST_F(MonitorPropUser, TheTcpPortListTakesAPortAsTheCheckReadsIt)
{
    struct Case
    {
        const char* stored;  // null: a new monitor
        const char* typed;   // null: nothing typed
        const char* shown;   // what the list shows before any typing
        const char* refusal; // null: taken
        const char* written;
    };
    const Case cases[] = {
        {nullptr, " +080 ", "Echo (7)", "The port \" +080 \" is not a whole number.", nullptr},
        {nullptr, "8080 web", "Echo (7)", "The port \"8080 web\" is not a whole number.", nullptr},
        {nullptr, "080", "Echo (7)", "The port \"080\" is not a whole number.", nullptr},
        {nullptr, "8080", "Echo (7)", nullptr, "8080"},
        {"0x10", nullptr, "0x10", "The port \"0x10\" is not a whole number.", nullptr},
        {" 80", nullptr, " 80", "The port \" 80\" is not a whole number.", nullptr},
        {"80", nullptr, "HTTP (80)", nullptr, "80"},
        {"0x10", "443", "0x10", nullptr, "443"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.stored ? k.stored : "new") + " / " + (k.typed ? k.typed : "-"));
        LNMonitor stored(0, &device, "stored", MonitorTcp, 60);
        LNMonitor* m = &stored;
        if (k.stored) {
            stored.setParam("serverPort", k.stored);
            dialog.editMonitor(&stored);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        } else {
            m = open(MonitorTcp);
        }
        const Params before = m->params();
        click(dialog.tiProbe);
        auto* list = c<QComboBox>("cboServerPortTCP");
        EXPECT_EQ(list->currentText().toStdString(), k.shown);
        if (k.typed)
            type("cboServerPortTCP", k.typed);
        messages.clear();
        // Enter in the list is OK, as the user confirms what was typed.
        list->lineEdit()->setFocus();
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        if (k.refusal) {
            EXPECT_EQ(messages, std::vector<std::string>{k.refusal});
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(focusIsIn("cboServerPortTCP"));
            EXPECT_EQ(list->currentText().toStdString(), k.typed ? k.typed : k.stored);
            EXPECT_EQ(m->params(), before);
            // The list kept no row of the refused text.
            EXPECT_EQ(list->count(), 15);
            dialog.reject();
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{});
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(m->getParam("serverPort"), k.written);
        }
    }
}

// Check on the Authorization page did nothing without a user or a
// password. Without a user (blanks are none) it says what is missing, in
// red, with the focus in the user box.
TEST_F(MonitorPropUser, CheckWithoutAUserSaysSo)
{
    open(MonitorFileExists);
    click(dialog.tiAuth);
    ASSERT_EQ(dialog.currentPage(), 2);
    type("edtAuthUser", "  ");
    type("edtAuthPassword", "secret");
    click(dialog.tiAuthCheck);
    EXPECT_EQ(dialog.lblAuthCorrectness->text().toStdString(), fixture.language.getText("MonitorPropAuthNoUser"));
    EXPECT_TRUE(dialog.lblAuthCorrectness->isVisible());
    EXPECT_EQ(dialog.lblAuthCorrectness->palette().color(QPalette::WindowText), QColor(223, 0, 0));
    EXPECT_TRUE(focusIsIn("edtAuthUser"));
    EXPECT_EQ(ScreenText::cutTexts(dialog.pgcMonitor->currentWidget()), std::vector<std::string>{});
    dialog.reject();
}

// What every input of the dialog shows, by object name; the date and time
// pickers show the current time and are left out.
std::map<std::string, std::string> shownInputs(QWidget* dialog)
{
    std::map<std::string, std::string> shown;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const std::string name = w->objectName().toStdString();
        if (name.empty() || name.rfind("qt_", 0) == 0 || qobject_cast<QDateTimeEdit*>(w))
            continue;
        if (auto* box = qobject_cast<QComboBox*>(w))
            shown[name] = std::to_string(box->currentIndex()) + " " + box->currentText().toStdString() + " (" +
                          std::to_string(box->count()) + " entries)";
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
            shown[name] = spin->text().toStdString() + (spin->isEnabled() ? "" : " disabled");
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            shown[name] = edit->text().toStdString() + (edit->isEnabled() ? "" : " disabled");
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            shown[name] = memo->toPlainText().toStdString();
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable() &&
                                                                   !qobject_cast<QToolButton*>(w))
            shown[name] = button->isChecked() ? "checked" : "clear";
    }
    return shown;
}

// A new file monitor showed the last monitor's path, and what was typed
// was added to it. Every field of every kind's page is changed as a user
// would and the monitor made; the next new monitor shows exactly what the
// first one did.
TEST_F(MonitorPropUser, ANewMonitorStartsFromTheDefaultsWhateverTheLastOneHeld)
{
    created = dialog.newMonitor(&device);
    const std::map<std::string, std::string> first = shownInputs(&dialog);
    ASSERT_FALSE(first.empty());
    for (int row = 1; row < TFrmMonitorProp::kKindRows; ++row) {
        if (row == TFrmMonitorProp::WindowsRow || row == TFrmMonitorProp::FileRow)
            continue;
        SCOPED_TRACE(row);
        open(row);
        click(dialog.tiProbe);
        QWidget* page = dialog.pgcMonitor->currentWidget();
        // Ticks first: they open the fields they guard.
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
            if (button->isCheckable() && button->isVisible() && !button->isChecked())
                click(button);
        for (QWidget* input : ScreenText::visibleInputs(page)) {
            if (!input->isEnabled() || qobject_cast<QDateTimeEdit*>(input))
                continue;
            const QByteArray name = input->objectName().toUtf8();
            auto* box = qobject_cast<QComboBox*>(input);
            if (box && !box->isEditable())
                pick(name.constData(), box->count() - 1);
            else if (qobject_cast<QAbstractSpinBox*>(input))
                type(name.constData(), "1");
            else if (auto* memo = qobject_cast<QPlainTextEdit*>(input))
                QTest::keyClicks(memo, "left over");
            else if (qobject_cast<QLineEdit*>(input) || box)
                type(name.constData(), "7left/over");
        }
        click(dialog.btnOK);
        dialog.hide();
        created = dialog.newMonitor(&device);
        const std::map<std::string, std::string> again = shownInputs(&dialog);
        for (const auto& [name, text] : first)
            EXPECT_EQ(again.at(name), text) << name;
    }
}

// An FTP monitor of an old project keeps its password in the clear key
// "usrPassword". The dialog shows it, and OK after an edit keeps it under
// that one name (the file stores it scrambled): the password is not lost.
TEST_F(MonitorPropUser, AnOldFtpMonitorKeepsItsClearPasswordThroughOk)
{
    LNMonitor old(9, &device, "ftp", MonitorFtp, 60);
    old.setParam("serverPort", "21");
    old.setParam("usrName", "anna");
    old.setParam("usrPassword", "s3cret");
    dialog.editMonitor(&old);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    click(dialog.tiProbe);
    // Shown masked, one mark a character.
    EXPECT_EQ(c<QLineEdit>("edtUserPasswordFTP")->displayText().size(), 6);
    type("edtUserNameFTP", "bob");
    click(dialog.btnOK);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(old.getParam("usrName"), "bob");
    EXPECT_EQ(old.params(), (Params{{"serverPort", "21"}, {"usrName", "bob"}, {"usrPassword", "s3cret"}}));
}

// Every monitor in a saved project, as `file` holds it: the name and the
// attributes of its parameters.
std::vector<std::pair<std::string, Params>> savedProbes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    LCXmlDocument doc;
    doc.parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    std::vector<std::pair<std::string, Params>> probes;
    std::function<void(const LCXmlElement&)> walk = [&](const LCXmlElement& e) {
        for (LCXmlElement child = e.firstChild(); child; child = child.nextSibling()) {
            if (child.name() == "Monitor") {
                Params attributes;
                if (LCXmlElement probe = child.firstChild(); probe && probe.name() != "Action")
                    for (const auto& [name, value] : probe.attributes())
                        attributes[name] = value;
                probes.emplace_back(child.attribute("name"), attributes);
            }
            walk(child);
        }
    };
    walk(doc.root());
    return probes;
}

// The monitor named `name` under `tree`'s roots.
LNMonitor* monitorNamed(LNTreeInterface& tree, const std::string& name)
{
    for (auto it = tree.tree()->begin(); it != tree.tree()->end(); ++it)
        if ((*it)->kind() == ElementMonitor && static_cast<LNMonitor*>(*it)->name() == name)
            return static_cast<LNMonitor*>(*it);
    return nullptr;
}

// Save as of an FTP monitor once wrote its password under "x_x_usrPassword"
// beside an empty "x_usrPassword": the dialog held it under its stored name.
// Every secret parameter of every kind (found as the parameters OK writes
// that the file stores scrambled) goes through OK, a save, a load, OK with
// an edit and without, and Save as: each file holds each secret once,
// scrambled under its own stored name, and the last load gives back what
// the first OK wrote.
TEST_F(MonitorPropUser, EverySecretOfEveryKindComesBackOnceThroughOkAndSave)
{
    const ScramblerKey& key = fixture.options.scramblerKey();
    ProjectDocument first(fixture.options, fixture.language);
    auto* group = new LNGroup(0, "Office");
    first.facade.insertGroup(std::unique_ptr<LNGroup>(group), first.facade.findById(1));
    auto* host = new LNDevice(0, group, "host", "127.0.0.1");
    first.facade.insertDevice(std::unique_ptr<LNDevice>(host), first.facade.find(group));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // What each monitor holds after its first OK, and its secrets.
    std::map<std::string, Params> madeParams;
    std::map<std::string, std::set<std::string>> secretsOf;
    // The password fields a user reaches for a monitor of the kind.
    const auto passwordFields = [this](int row) {
        std::vector<QLineEdit*> fields;
        std::vector<QWidget*> pages{dialog.pgcMonitor->widget(TFrmMonitorProp::kFirstKindPage + row)};
        if (dialog.tiAuth->isVisible() && dialog.tiAuth->isEnabled())
            pages.push_back(dialog.pgcMonitor->widget(2));
        for (QWidget* page : pages)
            for (QLineEdit* edit : page->findChildren<QLineEdit*>())
                if (edit->echoMode() == QLineEdit::Password && edit->isEnabled() && edit->isVisibleTo(page))
                    fields.push_back(edit);
        return fields;
    };
    for (int row = 0; row < TFrmMonitorProp::kKindRows; ++row) {
        if (row == TFrmMonitorProp::InternetRow || row == TFrmMonitorProp::WindowsRow || row == TFrmMonitorProp::FileRow)
            continue;
        const std::string name = "kind " + std::to_string(row);
        SCOPED_TRACE(name);
        created = dialog.newMonitor(host);
        dialog.pickKindRow(row);
        dialog.edtMonitorName->setText(QString::fromStdString(name));
        QWidget* kindPage = dialog.pgcMonitor->widget(TFrmMonitorProp::kFirstKindPage + row);
        for (QComboBox* box : kindPage->findChildren<QComboBox*>())
            if (box->isEditable() && box->currentText().isEmpty())
                box->setEditText("data");
        for (QLineEdit* edit : kindPage->findChildren<QLineEdit*>())
            if (edit->text().isEmpty() && !edit->isReadOnly() && edit->echoMode() == QLineEdit::Normal &&
                edit->isVisibleTo(kindPage) &&
                !qobject_cast<QComboBox*>(edit->parentWidget()) && !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                edit->setText("data");
        for (QLineEdit* password : passwordFields(row))
            password->setText(QString::fromStdString("typed " + name + " " + password->objectName().toStdString()));
        messages.clear();
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        ASSERT_TRUE(dialog.isApplied()) << (messages.empty() ? "" : messages.front());
        dialog.show();
        // Secrets of fields a user cannot reach are given here.
        for (const auto& [param, value] : created->params())
            if (LNMonitorXml::isStoredScrambled(param)) {
                if (value.empty())
                    created->setParam(param, "held " + name + " " + param);
                secretsOf[name].insert(created->getParam(param));
            }
        madeParams[name] = created->params();
        first.facade.insertMonitor(std::move(created), first.facade.find(host), false);
    }
    std::size_t secrets = 0;
    for (const auto& [name, values] : secretsOf)
        secrets += values.size();
    // FTP, the mail kinds, the Windows and file kinds at least.
    ASSERT_GE(secrets, 12u);

    // Each secret once in the file, scrambled, under a name with one "x_".
    const auto expectSecretsStoredOnce = [&](const std::string& file) {
        const auto probes = savedProbes(file);
        EXPECT_EQ(probes.size(), madeParams.size());
        for (const auto& [name, attributes] : probes) {
            SCOPED_TRACE(file + ": " + name);
            for (const auto& [attr, value] : attributes) {
                EXPECT_NE(attr.rfind("x_x_", 0), 0u) << attr;
                if (attr.rfind("x_", 0) == 0) {
                    EXPECT_FALSE(decryptPassword(key, value).empty()) << attr << " stored empty";
                }
            }
            for (const std::string& secret : secretsOf[name]) {
                int found = 0;
                for (const auto& [attr, value] : attributes) {
                    EXPECT_NE(value, secret) << attr << " holds a secret in clear";
                    found += attr.rfind("x_", 0) == 0 && decryptPassword(key, value) == secret;
                }
                EXPECT_EQ(found, 1) << secret;
            }
        }
    };
    const std::string fileA = fixture.file("secrets-a.xml");
    ASSERT_TRUE(first.saveAs(fileA));
    expectSecretsStoredOnce(fileA);

    // Loaded, each passes OK with an edit and OK without one.
    ProjectDocument second(fixture.options, fixture.language);
    ASSERT_TRUE(second.open(fileA));
    for (const auto& [name, params] : madeParams) {
        SCOPED_TRACE(name);
        LNMonitor* m = monitorNamed(second.facade, name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->params(), params);
        for (int pass = 0; pass < 2; ++pass) {
            dialog.editMonitor(m);
            dialog.show();
            for (QLineEdit* password : passwordFields(m->monitorKind()))
                EXPECT_EQ(secretsOf[name].count(password->text().toStdString()), 1u)
                    << password->objectName().toStdString() << " shows another text";
            if (pass == 0) {
                click(dialog.tiCommon);
                type("edtDescription", "kept");
            }
            messages.clear();
            click(dialog.btnOK);
            ASSERT_FALSE(dialog.isVisible()) << (messages.empty() ? "" : messages.front());
        }
        EXPECT_EQ(m->params(), params);
    }
    const std::string fileB = fixture.file("secrets-b.xml");
    ASSERT_TRUE(second.saveAs(fileB));
    expectSecretsStoredOnce(fileB);
    ProjectDocument third(fixture.options, fixture.language);
    ASSERT_TRUE(third.open(fileB));
    for (const auto& [name, params] : madeParams) {
        LNMonitor* m = monitorNamed(third.facade, name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->params(), params) << name;
        EXPECT_EQ(m->description(), "kept") << name;
    }

    // A file the older dialog wrote: the FTP password under
    // "x_x_usrPassword", an empty one under "x_usrPassword". It reads as
    // the password, and the next save writes it once.
    const std::string ftp = "kind " + std::to_string(MonitorFtp);
    const std::string password = madeParams[ftp].at("usrPassword");
    std::ifstream in(fileB, std::ios::binary);
    std::string older((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string scrambledPassword;
    for (const auto& [name, attributes] : savedProbes(fileB))
        if (name == ftp)
            scrambledPassword = attributes.at("x_usrPassword");
    const std::string was = "x_usrPassword=\"" + scrambledPassword + "\"";
    const std::size_t at = older.find(was);
    ASSERT_NE(at, std::string::npos);
    older.replace(at, was.size(),
                  "x_x_usrPassword=\"" + scrambledPassword + "\" x_usrPassword=\"" + encryptPassword(key, "") + "\"");
    const std::string fileOld = fixture.file("secrets-older.xml");
    fixture.dir.write("secrets-older.xml", older);
    ProjectDocument fourth(fixture.options, fixture.language);
    ASSERT_TRUE(fourth.open(fileOld));
    LNMonitor* oldFtp = monitorNamed(fourth.facade, ftp);
    ASSERT_NE(oldFtp, nullptr);
    EXPECT_EQ(oldFtp->params(), madeParams[ftp]);
    EXPECT_EQ(oldFtp->getParam("usrPassword"), password);
    const std::string fileC = fixture.file("secrets-c.xml");
    ASSERT_TRUE(fourth.saveAs(fileC));
    expectSecretsStoredOnce(fileC);
}

// A line break pasted into the FTP User field was refused in the check's
// words, which name the parameter's key. OK names the field as the user
// sees it beside the text.
TEST_F(MonitorPropUser, ALineBreakAtOkIsRefusedUnderTheFieldsCaption)
{
    dialog.setMessageSink(nullptr);
    created = dialog.newMonitor(&device);
    std::vector<std::string> boxes;
    QTimer::singleShot(0, &dialog, [&] {
        chooseKind(MonitorFtp);
        click(dialog.tiProbe);
        auto* user = c<QLineEdit>("edtUserNameFTP");
        user->setFocus(Qt::OtherFocusReason);
        QApplication::clipboard()->setText(QStringLiteral("anna\r\nDELE x"));
        QTest::keyClick(user, Qt::Key_V, Qt::ControlModifier);
        boxes = readingBoxes([&] { click(dialog.btnOK); });
        if (dialog.isVisible())
            dialog.reject();
    });
    EXPECT_NE(dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), "The field \"User\" holds a line break.");
}

// A password too long for the project file was taken, and every later
// save and close failed on it. OK, pressed from the Common page inside the
// dialog's own loop, refuses it with the reason; the field's page comes up
// with the focus in it, and the password shortened is taken.
TEST_F(MonitorPropUser, APasswordTooLongToStoreIsRefusedAtOkOnItsPage)
{
    dialog.setMessageSink(nullptr);
    struct Case
    {
        int row;
        QWidget* tab;
        const char* field;
        int page;
        const char* key;
    };
    const Case cases[] = {
        {MonitorFtp, dialog.tiProbe, "edtUserPasswordFTP", TFrmMonitorProp::kFirstKindPage + MonitorFtp, "usrPassword"},
        {MonitorEventLog, dialog.tiAuth, "edtAuthPassword", 2, "x_passwd"},
    };
    const QString tooLong(static_cast<int>(kMaxStoredPassword) + 1, 'p');
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        created = dialog.newMonitor(&device);
        std::vector<std::string> boxes;
        int page = -1;
        bool focused = false;
        QTimer::singleShot(0, &dialog, [&] {
            chooseKind(k.row);
            click(k.tab);
            type(k.field, tooLong);
            click(dialog.tiCommon);
            boxes = readingBoxes([&] {
                click(dialog.btnOK);
                page = dialog.currentPage();
                focused = focusIsIn(k.field);
                QTest::keyClick(dialog.focusWidget(), Qt::Key_End);
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Backspace);
                click(dialog.btnOK);
            });
            if (dialog.isVisible())
                dialog.reject();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(boxes, std::vector<std::string>{unstorablePasswordText()});
        EXPECT_EQ(page, k.page);
        EXPECT_TRUE(focused);
        EXPECT_EQ(created->getParam(k.key), std::string(kMaxStoredPassword, 'p'));
    }
}

} // namespace
