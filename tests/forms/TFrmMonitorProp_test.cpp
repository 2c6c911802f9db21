#include "forms/TFrmMonitorProp.h"

#include "support/DialogFixture.h"
#include "model/LNDevice.h"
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
#include <QTimeEdit>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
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
    }
    ~MonitorPropTest() override { delete created; }

    LNMonitor* fresh(int row)
    {
        delete created;
        created = dialog.newMonitor(&device);
        if (row != 1)
            dialog.pickKindRow(row);
        dialog.edtMonitorName->setText("m");
        return created;
    }
    template <class T>
    T* c(const char* name) { return dialog.control<T>(name); }

    DialogFixture fixture;
    TFrmMonitorProp dialog{nullptr, &fixture.language};
    LNDevice device;
    LNMonitor* created = nullptr;
    std::vector<std::string> messages;
};

TEST_F(MonitorPropTest, NewMonitorStartsAsOneMinuteIcmpAndOkWritesIt)
{
    LNMonitor* m = dialog.newMonitor(&device);
    created = m;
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

// Each kind filled on its page, applied; the parameters equal the golden
// table, and reopening then OK writes nothing.
struct KindCase
{
    int row;
    std::function<void(MonitorPropTest&)> fill;
    Params golden;
};

class MonitorPropKinds : public MonitorPropTest
{
};

TEST_F(MonitorPropKinds, EachKindWritesItsGoldenParametersAndReopensUnchanged)
{
    auto cb = [](MonitorPropTest& t, const char* n) { return t.dialog.control<QComboBox>(n); };
    auto ed = [](MonitorPropTest& t, const char* n) { return t.dialog.control<QLineEdit>(n); };
    auto sp = [](MonitorPropTest& t, const char* n) { return t.dialog.control<QSpinBox>(n); };
    auto ck = [](MonitorPropTest& t, const char* n) { return t.dialog.control<QAbstractButton>(n); };
    const Params cred = {{"user", "u"}, {"x_passwd", "p"}};
    auto withCred = [&](Params p) { p.insert(cred.begin(), cred.end()); return p; };
    const std::vector<KindCase> cases = {
        {2, [&](MonitorPropTest& t) { cb(t, "cboServerPortTCP")->setCurrentIndex(7); }, {{"serverPort", "80"}}},
        {2, [&](MonitorPropTest& t) { cb(t, "cboServerPortTCP")->setEditText("8080 alt"); }, {{"serverPort", "8080"}}},
        {3, [&](MonitorPropTest& t) {
             ed(t, "edtRequestURLHTTP")->setText("/x");
             t.dialog.control<QPlainTextEdit>("edtSearchHTTP")->setPlainText("a\nb");
             cb(t, "cmbAllHTTP")->setCurrentIndex(1);
         },
         {{"serverPort", "80"}, {"request", "/x"}, {"searchString", "a\r\nb"}, {"contain", "true"}, {"all", "false"}}},
        {4, [&](MonitorPropTest& t) { ed(t, "edtUserNameFTP")->setText("f"); ed(t, "edtUserPasswordFTP")->setText("s"); },
         {{"serverPort", "21"}, {"usrName", "f"}, {"x_usrPassword", "s"}, {"usrPassword", ""}}},
        {7, [](MonitorPropTest&) {}, {{"serverPort", "143"}, {"login", ""}, {"password", ""}}},
        {11, [&](MonitorPropTest& t) { cb(t, "cmbSSName")->setEditText("ssh.service [Secure Shell]"); },
         withCred({{"status", "up"}, {"service", "ssh.service"}, {"state", "running"}})},
        {12, [&](MonitorPropTest& t) {
             ed(t, "edtRSSubkey")->setText("S"); ed(t, "edtRSField")->setText("F");
             cb(t, "cmbRSRule")->setCurrentIndex(5); ck(t, "tiRSDown")->setChecked(true);
         },
         withCred({{"status", "down"}, {"key", "HKEY_CLASSES_ROOT"}, {"subkey", "S"}, {"field", "F"},
                   {"rule", "all_words"}, {"value", ""}})},
        {13, [&](MonitorPropTest& t) { cb(t, "cmbSPParameter")->setCurrentIndex(3); sp(t, "edtSPValue")->setValue(500); },
         withCred({{"status", "up"}, {"what", "process"}, {"index", "3"}, {"rule", "more"}, {"value", "500"}})},
        {16, [&](MonitorPropTest& t) {
             cb(t, "cmbFSName")->setEditText("data/f"); ck(t, "chbFSMore")->setChecked(true);
             sp(t, "edtFSMore")->setValue(100);
         },
         withCred({{"name", "data/f"}, {"status", "up"}, {"less", "0"}, {"more", "100"}})},
        {17, [&](MonitorPropTest& t) {
             cb(t, "cmbFNName")->setEditText("data"); ck(t, "chbFNLook")->setChecked(true);
             ck(t, "chbFNSubfolders")->setChecked(true); cb(t, "cmbFNWhat")->setCurrentIndex(3);
         },
         withCred({{"name", "data"}, {"status", "up"}, {"rule", "not_equal"}, {"count", "0"}, {"look", "set"},
                   {"subfolders", "set"}})},
        {19, [&](MonitorPropTest& t) { cb(t, "cmbDSName")->setEditText("data"); sp(t, "edtDSValue")->setValue(700); },
         withCred({{"name", "data"}, {"status", "up"}, {"what", "less"}, {"size", "value"}, {"value", "700"}})},
        {20, [&](MonitorPropTest& t) {
             cb(t, "cmbCRCName")->setEditText("data/f"); cb(t, "cmbCRCWhat")->setCurrentIndex(1);
             ed(t, "edtCRCValue")->setText("7426DA8B");
         },
         withCred({{"name", "data/f"}, {"status", "up"}, {"what", "equal"}, {"value", "7426DA8B"}, {"crc32", ""}})},
        {21, [&](MonitorPropTest& t) {
             cb(t, "cmbFRName")->setEditText("data/log"); ed(t, "edtFRPattern")->setText("a|b");
             ck(t, "chbFRUseRegExpr")->setChecked(true);
         },
         withCred({{"name", "data/log"}, {"status", "up"}, {"rule", "more"}, {"value", "0"}, {"pattern", "a|b"},
                   {"use", "true"}})},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        LNMonitor* m = fresh(k.row);
        dialog.edtAuthUser->setText("u");
        dialog.edtAuthPassword->setText("p");
        k.fill(*this);
        ASSERT_TRUE(dialog.apply()) << (messages.empty() ? "" : messages.back());
        EXPECT_EQ(m->monitorKind(), k.row);
        EXPECT_EQ(m->params(), k.golden);
        dialog.editMonitor(m);
        EXPECT_FALSE(dialog.cboProbeType->isEnabled());
        dialog.btnOK->click();
        EXPECT_FALSE(dialog.isApplied());
        EXPECT_EQ(m->params(), k.golden);
        // Apply after loading writes what was loaded.
        ASSERT_TRUE(dialog.apply());
        EXPECT_EQ(m->params(), k.golden);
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
