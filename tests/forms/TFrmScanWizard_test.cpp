#include "forms/TFrmScanWizard.h"
#include "forms/ScanWizardEvents.h"

#include "ScriptedProbes.h"
#include "discovery/LSIPRange.h"
#include "discovery/LSThreadPool.h"
#include "forms/DialogRows.h"
#include "forms/IpAddressEdit.h"
#include "forms/NumberSpin.h"
#include "forms/TFrmAddRange.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"
#include "support/DialogFixture.h"
#include "support/ProjectDocument.h"

#include "qt/MnemonicCheck.h"
#include "qt/ScreenText.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QToolButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

std::uint32_t ip(const std::string& text)
{
    std::uint32_t value = 0;
    EXPECT_TRUE(LSAddress::parse(text, value)) << text;
    return value;
}

// Delivers the scan's posted events until the condition holds.
bool pumpUntil(const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct ScanWizard : ::testing::Test
{
    ScanWizard() : document(fx.options, fx.language), range(nullptr, &fx.language)
    {
        fx.options.loadOptions();  // the defaults, as the program starts with
        wizard = std::make_unique<TFrmScanWizard>(nullptr, &fx.language, &fx.options);
        wizard->setTreeInterface(&document.facade);
        wizard->setPrompts(&fx.prompts);
        wizard->setRangeDialog(&range);
        wizard->setProbes(&probes);
    }

    std::vector<std::string> rows(QTreeWidget* list, int column) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.push_back(list->topLevelItem(i)->text(column).toStdString());
        return texts;
    }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& shown : fx.prompts.shown("message"))
            texts.push_back(shown.text);
        return texts;
    }

    bool shownText(const char* key) const
    {
        const std::string wanted = fx.language.getText(key);
        for (const auto& text : messages())
            if (text == wanted)
                return true;
        return false;
    }

    // A wizard made as the program makes it after "config.ini" was written
    // with `config`, on the fixture's project, prompts and probes.
    std::unique_ptr<TFrmScanWizard> wizardOn(const std::string& config)
    {
        fx.dir.write("config.ini", config);
        fx.options.loadOptions();
        fx.prompts.clear();
        auto made = std::make_unique<TFrmScanWizard>(nullptr, &fx.language, &fx.options);
        made->setTreeInterface(&document.facade);
        made->setPrompts(&fx.prompts);
        made->setProbes(&probes);
        return made;
    }

    // Starts a scan of the ranges and waits until it has ended by itself.
    void scanToEnd()
    {
        wizard->btnNext->click();
        ASSERT_EQ(wizard->pages->currentWidget(), wizard->page2_Scan);
        ASSERT_TRUE(pumpUntil([&] { return !wizard->scanning(); }));
    }

    DialogFixture fx;
    ProjectDocument document;
    TFrmAddRange range;
    ScriptedProbes probes;
    std::unique_ptr<TFrmScanWizard> wizard;
};

TEST_F(ScanWizard, RangeTableRefusesCollisionsTooManyAddressesAndReversedEnds)
{
    // The refusal names the rule the range broke (one text used to cover all).
    struct Case { const char* name; std::vector<std::pair<std::string, std::string>> stored; std::string start;
                  std::string end; bool added; const char* refusal; };
    std::vector<std::pair<std::string, std::string>> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.emplace_back(LSAddress::text(ip("10.9.0.1") + i * 2), LSAddress::text(ip("10.9.0.1") + i * 2));
    const Case cases[] = {
        {"overlap", {{"192.168.1.100", "192.168.1.200"}}, "192.168.1.1", "192.168.1.254", false, "ScanWizardRangeOverlaps"},
        {"510 in all", {{"192.168.1.0", "192.168.1.255"}}, "192.168.2.0", "192.168.2.255", true, ""},
        {"5000 addresses", {}, "10.0.0.1", LSAddress::text(ip("10.0.0.1") + 4999), true, ""},
        {"5001 addresses", {}, "10.0.0.1", LSAddress::text(ip("10.0.0.1") + 5000), false, "ScanWizardTooManyAddresses"},
        {"5001 over two ranges", {{"10.0.0.1", "10.0.0.100"}}, "10.0.1.0", LSAddress::text(ip("10.0.1.0") + 4900), false,
         "ScanWizardTooManyAddresses"},
        {"end below start", {}, "10.0.0.9", "10.0.0.1", false, "ScanWizardBadEndAddress"},
        {"no address", {}, "10.0.0.9", "2001:db8::1", false, "ScanWizardBadAddress"},
        {"a hundred and first range", hundred, "10.8.0.1", "10.8.0.1", false, "ScanWizardTooManyRanges"},
        {"shares an end", {{"10.1.2.0", "10.1.2.3"}}, "10.1.2.3", "10.1.2.6", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wizard->tiRangeClearClick();
        fx.prompts.clear();
        for (const auto& [s, e] : c.stored)
            ASSERT_TRUE(wizard->addRange(s, e));
        EXPECT_EQ(wizard->addRange(c.start, c.end), c.added);
        EXPECT_EQ(wizard->lstRanges->topLevelItemCount(), static_cast<int>(c.stored.size()) + (c.added ? 1 : 0));
        if (c.added) {
            EXPECT_TRUE(messages().empty());
            EXPECT_TRUE(wizard->btnNext->isEnabled());
        } else {
            ASSERT_EQ(fx.prompts.shown("message").size(), 1u);
            EXPECT_EQ(fx.prompts.shown("message")[0].icon, UserPrompts::Icon::Critical);
            EXPECT_EQ(fx.prompts.shown("message")[0].title, "Orvanta");
            EXPECT_TRUE(shownText(c.refusal));
            EXPECT_EQ(fx.prompts.shown("message")[0].text, fx.language.getText(c.refusal));
        }
    }
    // Five texts, each its own.
    std::set<std::string> texts;
    for (const char* key : {"ScanWizardRangeOverlaps", "ScanWizardTooManyAddresses", "ScanWizardBadEndAddress",
                            "ScanWizardBadAddress", "ScanWizardTooManyRanges"})
        texts.insert(fx.language.getText(key));
    EXPECT_EQ(texts.size(), 5u);
}

TEST_F(ScanWizard, NextNeedsACheckedRangeAndStartsTheScanWithItsSettingsSaved)
{
    EXPECT_FALSE(wizard->btnNext->isEnabled());
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.4"));
    EXPECT_TRUE(wizard->btnNext->isEnabled());
    wizard->lstRanges->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(wizard->btnNext->isEnabled());
    wizard->lstRanges->topLevelItem(0)->setCheckState(0, Qt::Checked);
    wizard->rdbARPPing->setChecked(true);
    wizard->chkResolveNames->setChecked(false);

    scanToEnd();
    const std::string config = fx.file("config.ini");
    EXPECT_EQ(configValue(config, "scan", "ranges"), "1");
    EXPECT_EQ(configValue(config, "scan", "start_1"), "10.0.0.1");
    EXPECT_EQ(configValue(config, "scan", "end_1"), "10.0.0.4");
    EXPECT_EQ(configValue(config, "scan", "check_1"), "1");
    EXPECT_EQ(configValue(config, "scan", "arp_ping"), "1");
    EXPECT_EQ(configValue(config, "scan", "icmp_ping"), "0");
    EXPECT_EQ(configValue(config, "scan", "resolve_names"), "0");
    EXPECT_EQ(configValue(config, "scan", "ping_timeout"), "1000");
    EXPECT_EQ(configValue(config, "scan", "ping_retry_count"), "1");
    // Nothing answered: the box, and Next stays off.
    EXPECT_TRUE(shownText("ScanWizardNoResults"));
    EXPECT_FALSE(wizard->btnNext->isEnabled());
    EXPECT_TRUE(wizard->btnBack->isEnabled());

    // A new wizard starts from the stored settings; "both methods" is never stored.
    TFrmScanWizard again(nullptr, &fx.language, &fx.options);
    EXPECT_EQ(again.lstRanges->topLevelItemCount(), 1);
    EXPECT_TRUE(again.rdbARPPing->isChecked());
    EXPECT_TRUE(again.chkPing->isChecked());
    EXPECT_FALSE(again.chkResolveNames->isChecked());
}

TEST_F(ScanWizard, FinishAddsTheFoundDevicesToWorkgroupWithAnIcmpMonitorEach)
{
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.10"));
    probes.echoLostBefore[ip("10.0.0.10")] = 0;  // the last address answers
    probes.names[ip("10.0.0.10")] = "printer.lan";
    probes.arpAnswers[ip("10.0.0.10")] = "02:00:00:00:00:0A";
    probes.arpAnswers[ip("10.0.0.7")] = "02:00:00:00:00:07";
    scanToEnd();
    EXPECT_EQ(wizard->lblStatus->text().toStdString(), fx.language.getText("ScanWinardScanFinished"));
    EXPECT_FALSE(shownText("ScanWizardNoResults"));
    EXPECT_TRUE(wizard->btnNext->isEnabled());
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanAddress), (std::vector<std::string>{"10.0.0.7", "10.0.0.10"}));
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanPingType), (std::vector<std::string>{"ARP-ping", "ICMP-ping"}));
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanMac),
              (std::vector<std::string>{"02:00:00:00:00:07", "02:00:00:00:00:0A"}));

    wizard->btnNext->click();
    ASSERT_EQ(wizard->pages->currentWidget(), wizard->page3_Results);
    EXPECT_EQ(wizard->edtGroupName->text().toStdString(), "Workgroup");
    EXPECT_EQ(rows(wizard->lstDevices, TFrmScanWizard::DeviceHostName),
              (std::vector<std::string>{"10.0.0.7", "printer.lan"}));
    wizard->btnFinish->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);

    const std::string path = fx.file("scan.xml");
    ASSERT_TRUE(document.saveAs(path));
    ProjectDocument reopened(fx.options, fx.language);
    ASSERT_TRUE(reopened.open(path)) << reopened.warnings;
    LNTreeInterface& tree = reopened.facade;
    const auto group = tree.findGroupByName("Workgroup");
    ASSERT_NE(group, LNTreeInterface::iterator());
    EXPECT_EQ(tree.parentOf(*group), tree.elementById(1));
    std::vector<std::string> names;
    for (auto d = tree.tree()->child_begin(group); d != tree.tree()->child_end(group); ++d) {
        ASSERT_EQ((*d)->kind(), ElementDevice);
        const auto* device = static_cast<LNDevice*>(*d);
        names.push_back(device->name());
        const auto at = tree.find(device);
        int monitors = 0;
        for (auto m = tree.tree()->child_begin(at); m != tree.tree()->child_end(at); ++m) {
            const auto* monitor = static_cast<LNMonitor*>(*m);
            ++monitors;
            EXPECT_EQ(monitor->name(), "ICMP");
            EXPECT_EQ(monitor->monitorKind(), MonitorIcmp);
            EXPECT_EQ(monitor->interval(), 60);
            EXPECT_EQ(monitor->timeout(), 1);
            EXPECT_EQ(const_cast<LNMonitor*>(monitor)->getParam("retryCount"), "2");
            EXPECT_EQ(const_cast<LNMonitor*>(monitor)->getParam("ttl"), "64");
            EXPECT_EQ(const_cast<LNMonitor*>(monitor)->getParam("packetSize"), "32");
            EXPECT_EQ(monitor->runState(), RunStopped);
        }
        EXPECT_EQ(monitors, 1);
    }
    // A device without a host name is named by its address.
    EXPECT_EQ(names, (std::vector<std::string>{"10.0.0.7", "printer.lan"}));
    EXPECT_EQ(static_cast<LNDevice*>(tree.findDeviceByIp("10.0.0.7"))->macAddress(), "02:00:00:00:00:07");
}

// MAC addresses were cut even at 900 px; "Select all" stayed ticked with a
// row unticked.
TEST_F(ScanWizard, ColumnsShowTheirTextsAndSelectAllFollowsTheRows)
{
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.3"));
    for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        probes.arpAnswers[ip(a)] = "02:00:5E:10:00:0" + std::string(1, a[7]);
        probes.names[ip(a)] = std::string("a-rather-long-host-name-") + a[7] + ".office.lan";
    }
    wizard->resize(900, 600);
    wizard->show();
    scanToEnd();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const QFontMetrics fm(wizard->lstScan->font());
    for (int column : {TFrmScanWizard::ScanAddress, TFrmScanWizard::ScanHostName, TFrmScanWizard::ScanMac})
        for (int row = 0; row < wizard->lstScan->topLevelItemCount(); ++row) {
            const QString text = wizard->lstScan->topLevelItem(row)->text(column);
            EXPECT_GE(wizard->lstScan->columnWidth(column), fm.horizontalAdvance(text)) << text.toStdString();
        }
    EXPECT_TRUE(ScreenText::cutTexts(wizard.get()).empty()) << ::testing::PrintToString(ScreenText::cutTexts(wizard.get()));

    wizard->btnNext->click();
    ASSERT_EQ(wizard->lstDevices->topLevelItemCount(), 3);
    EXPECT_TRUE(wizard->chkSelectAllDevices->isChecked());
    wizard->lstDevices->topLevelItem(1)->setCheckState(TFrmScanWizard::DeviceCheck, Qt::Unchecked);
    EXPECT_FALSE(wizard->chkSelectAllDevices->isChecked());
    wizard->lstDevices->topLevelItem(1)->setCheckState(TFrmScanWizard::DeviceCheck, Qt::Checked);
    EXPECT_TRUE(wizard->chkSelectAllDevices->isChecked());
    wizard->chkSelectAllDevices->click();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(wizard->lstDevices->topLevelItem(row)->checkState(TFrmScanWizard::DeviceCheck), Qt::Unchecked);
}

TEST_F(ScanWizard, StopMidScanEndsWithStopAndTheWizardGoesCleanly)
{
    ASSERT_TRUE(wizard->addRange("10.0.1.1", "10.0.1.200"));
    probes.echoLostBefore[ip("10.0.1.5")] = 0;
    probes.neverHeld = {ip("10.0.1.5")};
    probes.hold();  // never released: the stop alone ends the tests in hand
    wizard->btnNext->click();
    ASSERT_TRUE(wizard->scanning());
    EXPECT_EQ(wizard->btnNext->text().toStdString(), fx.language.getText("ScanWizardStop"));
    EXPECT_FALSE(wizard->btnCancel->isEnabled());
    ASSERT_TRUE(probes.waitUntilHeld(LSThreadPool::kWorkers));
    // The address being scanned stands apart from its caption ("Scanning:10.0.1.1" before).
    // A worker's report of an address, as the first scan of the wizard sends it.
    const std::string scanning = fx.language.getText("ScanWinardScanningIp");
    QCoreApplication::postEvent(wizard.get(), new ScanProgressEvent("10.0.1.77", 0, 1));
    ASSERT_TRUE(pumpUntil([&] { return wizard->lblStatus->text().toStdString().rfind(scanning, 0) == 0; }));
    EXPECT_EQ(wizard->lblStatus->text().toStdString(), scanning + " 10.0.1.77");
    // Esc and the close box do nothing while scanning.
    wizard->reject();
    EXPECT_TRUE(wizard->scanning());
    EXPECT_FALSE(wizard->close());

    // The answer of 10.0.1.5 came in before the stop.
    ASSERT_TRUE(pumpUntil([&] { return rows(wizard->lstScan, TFrmScanWizard::ScanAddress).size() == 1; }));
    wizard->btnNext->click();  // Stop: returns at once, with 20 tests in hand
    EXPECT_FALSE(wizard->scanning());
    ASSERT_TRUE(pumpUntil([&] {
        return wizard->lblStatus->text().toStdString() == fx.language.getText("ScanWinardScanStoped");
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard->lblStatus->text().toStdString(), fx.language.getText("ScanWinardScanStoped"));
    // Only rows with an answer stay.
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanAddress), (std::vector<std::string>{"10.0.1.5"}));
    EXPECT_TRUE(wizard->btnNext->isEnabled());
    EXPECT_TRUE(wizard->btnBack->isEnabled());
    EXPECT_FALSE(shownText("ScanWizardNoResults"));
    wizard.reset();
}

// A stopped scan showed a full bar, and the rows whose names were still
// being looked up kept saying so long after. The bar stays where the scan
// got to; a row cut short shows its address for a name and says why.
TEST_F(ScanWizard, AStoppedScanShowsHowFarItGotAndNoRowIsLeftResolving)
{
    ASSERT_TRUE(wizard->addRange("10.0.2.1", "10.0.2.10"));
    const std::vector<std::string> answering = {"10.0.2.2", "10.0.2.3"};
    for (const std::string& a : answering) {
        probes.echoLostBefore[ip(a)] = 0;
        probes.names[ip(a)] = "name-of-" + a;
    }
    // Every echo returns at once; the answering addresses' names never come
    // before the stop.
    probes.heldTest = "name";
    probes.hold();
    wizard->chkPing->setChecked(false);
    wizard->chkResolveNames->setChecked(true);
    wizard->resize(900, 600);
    auto* bar = wizard->findChild<QProgressBar*>("prbScan");
    ASSERT_NE(bar, nullptr);
    const std::string resolving = fx.language.getText("ScanWizardResolveName");
    const std::string cutShort = fx.language.getText("ScanWizardResolveStopped");
    ASSERT_FALSE(cutShort.empty());

    std::string barBefore;
    std::string barAfter;
    std::vector<std::string> namesAfter;
    std::vector<std::string> infoAfter;
    std::vector<std::string> cut;
    const int result = execDriven(wizard.get(), [&] {
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        EXPECT_TRUE(probes.waitUntilHeld(static_cast<int>(answering.size())));
        // The eight silent addresses are done, the two answering ones wait
        // for their names.
        EXPECT_TRUE(pumpUntil([&] {
            return bar->value() == 8 && rows(wizard->lstScan, TFrmScanWizard::ScanInfo) ==
                                            std::vector<std::string>(answering.size(), resolving);
        }));
        barBefore = bar->text().toStdString();
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);  // Stop
        EXPECT_TRUE(pumpUntil([&] {
            return wizard->lblStatus->text().toStdString() == fx.language.getText("ScanWinardScanStoped");
        }));
        QCoreApplication::processEvents();
        barAfter = bar->text().toStdString();
        namesAfter = rows(wizard->lstScan, TFrmScanWizard::ScanHostName);
        infoAfter = rows(wizard->lstScan, TFrmScanWizard::ScanInfo);
        cut = ScreenText::cutTexts(wizard.get());
        QTest::keyClick(wizard->windowHandle(), Qt::Key_Escape);
    });
    probes.release();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(barBefore, "80%");
    EXPECT_EQ(barAfter, "80%");
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanAddress), answering);
    EXPECT_EQ(namesAfter, answering);
    EXPECT_EQ(infoAfter, std::vector<std::string>(answering.size(), cutShort));
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

// Ranges kept in "config.ini" were loaded as they stood: a /16 and a range
// overlapping it came in ticked and a scan went over 65,536 addresses.
// Each stored range passes the typed ranges' checks in its turn; one they
// refuse is left out, and the wizard, once shown, says which and why.
TEST_F(ScanWizard, StoredRangesPassTheChecksOfTypedOnes)
{
    struct Stored
    {
        std::string start;
        std::string end;
        bool checked = true;
    };
    struct Case
    {
        const char* name;
        std::vector<Stored> stored;
        std::vector<std::string> loaded;  // "start-end", ticked ones marked "+"
        std::vector<const char*> refusals;  // of the left-out ranges, in order
    };
    std::vector<Stored> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({LSAddress::text(ip("10.9.0.1") + i * 2), LSAddress::text(ip("10.9.0.1") + i * 2)});
    std::vector<std::string> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back("+" + many[i].start + "-" + many[i].end);
    std::vector<const char*> tooMany(10, "ScanWizardTooManyRanges");
    const Case cases[] = {
        {"a /16, then a range inside it",
         {{"10.1.0.0", "10.1.255.255"}, {"10.1.0.10", "10.1.0.20"}},
         {"+10.1.0.10-10.1.0.20"},
         {"ScanWizardTooManyAddresses"}},
        {"a range, then one overlapping it",
         {{"192.168.1.100", "192.168.1.200", false}, {"192.168.1.1", "192.168.1.254"}},
         {"192.168.1.100-192.168.1.200"},
         {"ScanWizardRangeOverlaps"}},
        {"5000 in all, then one more address",
         {{"10.0.0.1", "10.0.0.100"}, {"10.0.1.0", LSAddress::text(ip("10.0.1.0") + 4899)}, {"10.3.0.1", "10.3.0.1"}},
         {"+10.0.0.1-10.0.0.100", "+10.0.1.0-" + LSAddress::text(ip("10.0.1.0") + 4899)},
         {"ScanWizardTooManyAddresses"}},
        {"reversed, no address, missing",
         {{"10.0.0.9", "10.0.0.1"}, {"10.0.0.1", "ten"}, {"", ""}, {"10.0.0.1", "10.0.0.3"}},
         {"+10.0.0.1-10.0.0.3"},
         {"ScanWizardBadEndAddress", "ScanWizardBadAddress", "ScanWizardBadAddress"}},
        {"150 ranges", many, hundred, tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string config = "[scan]\nranges=" + std::to_string(c.stored.size()) + "\n";
        for (std::size_t n = 0; n < c.stored.size(); ++n) {
            const std::string num = std::to_string(n + 1);
            config += "start_" + num + "=" + c.stored[n].start + "\nend_" + num + "=" + c.stored[n].end + "\ncheck_" +
                      num + "=" + (c.stored[n].checked ? "1" : "0") + "\n";
        }
        const std::unique_ptr<TFrmScanWizard> opened = wizardOn(config);
        TFrmScanWizard& stored = *opened;
        std::vector<std::string> said;
        const int result = execDriven(&stored, [&] {
            // The box comes once the window stands.
            EXPECT_TRUE(pumpUntil([&] { return !fx.prompts.shown("message").empty(); }));
            for (const auto& shown : fx.prompts.shown("message"))
                said.push_back(shown.text);
            QTest::keyClick(stored.windowHandle(), Qt::Key_Escape);
        });
        EXPECT_EQ(result, QDialog::Rejected);

        std::vector<std::string> loaded;
        for (int i = 0; i < stored.lstRanges->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = stored.lstRanges->topLevelItem(i);
            loaded.push_back(std::string(row->checkState(0) == Qt::Checked ? "+" : "") + row->text(0).toStdString() +
                             "-" + row->text(1).toStdString());
        }
        EXPECT_EQ(loaded, c.loaded);
        // One box: every range left out with the reason typing it would get.
        ASSERT_EQ(said.size(), 1u);
        std::string expected = fx.language.getText("ScanWizardStoredRangesLeftOut");
        std::size_t listed = 0;
        for (std::size_t n = 0, refused = 0; n < c.stored.size() && listed < c.refusals.size() && listed < 10; ++n) {
            const std::string row = c.stored[n].start + "-" + c.stored[n].end;
            if (std::find(loaded.begin(), loaded.end(), row) != loaded.end() ||
                std::find(loaded.begin(), loaded.end(), "+" + row) != loaded.end())
                continue;
            expected += "\n" + c.stored[n].start + " - " + c.stored[n].end + ": " + fx.language.getText(c.refusals[refused++]);
            ++listed;
        }
        const std::size_t more = c.stored.size() - c.loaded.size() - listed;
        if (more > 0)
            expected += "\n... " + std::to_string(more) + " more.";
        EXPECT_EQ(said[0], expected);
        // Typed in the same order, the ranges get the same answers.
        stored.tiRangeClearClick();
        fx.prompts.clear();
        std::vector<std::string> typed;
        for (const Stored& range : c.stored)
            if (stored.addRange(range.start, range.end))
                typed.push_back(range.start + "-" + range.end);
        std::vector<std::string> typedRefusals;
        for (const auto& shown : fx.prompts.shown("message"))
            typedRefusals.push_back(shown.text);
        std::vector<std::string> loadedRanges;
        for (const std::string& row : loaded)
            loadedRanges.push_back(row[0] == '+' ? row.substr(1) : row);
        EXPECT_EQ(typed, loadedRanges);
        std::vector<std::string> storedRefusals;
        for (const char* key : c.refusals)
            storedRefusals.push_back(fx.language.getText(key));
        typedRefusals.resize(std::min(typedRefusals.size(), storedRefusals.size()));
        EXPECT_EQ(typedRefusals, storedRefusals);
    }
}

// A range's tick in "config.ini" was read by a reader of its own: a word
// ("maybe", even "false") came in ticked and was written back as "1". Read
// by the rule of every yes/no option, a tick that is neither shows half
// ticked, Next refuses it on the list with the file's text, the file keeps
// it, and Space on the row decides it.
TEST_F(ScanWizard, AStoredTickThatIsNeitherYesNorNoIsShownHalfTickedAndRefusedAtNext)
{
    struct Case
    {
        const char* stored;
        Qt::CheckState shown;
        int spaces;          // pressed on the row after the refusal
        const char* written;  // check_2 after the scan
    };
    const Case cases[] = {
        {"maybe", Qt::PartiallyChecked, 1, "1"},
        {"2x", Qt::PartiallyChecked, 2, "0"},
        {"", Qt::PartiallyChecked, 1, "1"},
        {"false", Qt::Unchecked, 0, "0"},
        {"TRUE", Qt::Checked, 0, "1"},
        {"0", Qt::Unchecked, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("check_2=\"") + c.stored + "\"");
        const std::unique_ptr<TFrmScanWizard> opened =
            wizardOn(std::string("[scan]\nranges=2\nstart_1=10.0.0.1\nend_1=10.0.0.2\ncheck_1=1\n"
                                 "start_2=10.0.0.5\nend_2=10.0.0.6\ncheck_2=") +
                     c.stored + "\n");
        TFrmScanWizard& w = *opened;
        const bool unread = c.shown == Qt::PartiallyChecked;
        const std::string notice = fx.options.unreadValuesNotice();
        EXPECT_EQ(notice.find("check_2 [scan]") != std::string::npos, unread) << notice;
        const std::string config = fx.file("config.ini");
        std::vector<std::string> refusals;
        Qt::CheckState shown = Qt::Unchecked;
        Qt::CheckState decided = Qt::Unchecked;
        bool scanned = false;
        execDriven(&w, [&] {
            ASSERT_EQ(w.lstRanges->topLevelItemCount(), 2);
            QTreeWidgetItem* row = w.lstRanges->topLevelItem(1);
            shown = row->checkState(0);
            EXPECT_EQ(w.lstRanges->topLevelItem(0)->checkState(0), Qt::Checked);
            fx.prompts.clear();
            if (unread) {
                QTest::mouseClick(w.btnNext, Qt::LeftButton);
                refusals = messages();
                EXPECT_EQ(w.pages->currentWidget(), w.page1_Start);
                EXPECT_FALSE(w.scanning());
                EXPECT_EQ(QApplication::focusWidget(), w.lstRanges);
                EXPECT_EQ(w.lstRanges->currentItem(), row);
                // Saved meanwhile (the program saves its options at exit),
                // the file keeps its own text.
                EXPECT_EQ(fx.options.saveOptions(), 0);
                EXPECT_EQ(configValue(config, "scan", "check_2"), c.stored);
                for (int i = 0; i < c.spaces; ++i)
                    QTest::keyClick(w.lstRanges, Qt::Key_Space);
            }
            decided = row->checkState(0);
            fx.prompts.clear();
            QTest::mouseClick(w.btnNext, Qt::LeftButton);
            EXPECT_EQ(w.pages->currentWidget(), w.page2_Scan);
            scanned = pumpUntil([&] { return !w.scanning(); });
            w.reject();
        });
        EXPECT_EQ(shown, c.shown);
        if (unread) {
            ASSERT_EQ(refusals.size(), 1u);
            EXPECT_NE(refusals[0].find(std::string("\"") + c.stored + "\""), std::string::npos) << refusals[0];
            EXPECT_NE(refusals[0].find("10.0.0.5 - 10.0.0.6"), std::string::npos) << refusals[0];
            EXPECT_EQ(decided, std::string(c.written) == "1" ? Qt::Checked : Qt::Unchecked);
        }
        EXPECT_TRUE(scanned);
        EXPECT_EQ(configValue(config, "scan", "check_1"), "1");
        EXPECT_EQ(configValue(config, "scan", "check_2"), c.written);
    }
}

// A count of ranges that is no whole number reads no range: the wizard
// says so, with the file's text, and the file keeps it until a scan.
TEST_F(ScanWizard, AStoredCountOfRangesThatIsNoNumberIsSaid)
{
    const std::unique_ptr<TFrmScanWizard> opened =
        wizardOn("[scan]\nranges=2,0\nstart_1=10.0.0.1\nend_1=10.0.0.2\ncheck_1=1\n");
    TFrmScanWizard& w = *opened;
    std::vector<std::string> said;
    execDriven(&w, [&] {
        EXPECT_TRUE(pumpUntil([&] { return !fx.prompts.shown("message").empty(); }));
        said = messages();
        w.reject();
    });
    EXPECT_EQ(w.lstRanges->topLevelItemCount(), 0);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("\"2,0\" for ranges [scan]"), std::string::npos) << said[0];
    EXPECT_EQ(fx.options.saveOptions(), 0);
    EXPECT_EQ(configValue(fx.file("config.ini"), "scan", "ranges"), "2,0");
}

// A stored number the wizard's field cannot take ("ping_retry_count=50"
// for a field of 1 to 20, a time-out of 700 off its steps of 500) showed as
// another and was written back so. Every number field of the first page,
// found by walking the page, shows what was stored; Enter and Next refuse
// it on the field with the reason and leave the file as it was, and a
// value typed over it is taken and stored.
TEST_F(ScanWizard, AStoredNumberIsShownAsStoredAndRefusedAtNextOnItsField)
{
    // The fields as the wizard fills them from the file.
    std::vector<std::pair<std::string, QAbstractSpinBox*>> fields;
    for (QAbstractSpinBox* field : wizard->page1_Start->findChildren<QAbstractSpinBox*>()) {
        const std::string key = optionKeyOf(field);
        EXPECT_FALSE(key.empty()) << field->objectName().toStdString() << " reads no stored value";
        fields.emplace_back(key, field);
    }
    ASSERT_GE(fields.size(), 2u);
    int refusedCases = 0;
    for (const auto& [key, found] : fields) {
        const QString name = found->objectName();
        auto* spin = qobject_cast<QSpinBox*>(found);
        ASSERT_NE(spin, nullptr) << key;
        // Values the field's own range (and steps) refuse, and one it takes.
        // (A text that is no number at all reads as the key's default, as
        // every integer of the file does.)
        std::vector<std::string> refused = {std::to_string(spin->maximum() + 30), std::to_string(spin->minimum() - 1)};
        const auto* number = qobject_cast<NumberSpin*>(spin);
        ASSERT_NE(number, nullptr) << key << ": a plain spin box puts another value over a stored one";
        if (number->wholeSteps() && spin->singleStep() > 1)
            refused.push_back(std::to_string(spin->minimum() + spin->singleStep() * 2 / 5));
        const std::string good = std::to_string(spin->minimum() + spin->singleStep());
        for (const std::string& stored : refused) {
            SCOPED_TRACE(key + "=" + stored);
            const std::unique_ptr<TFrmScanWizard> opened =
                wizardOn("[scan]\nranges=1\nstart_1=10.0.0.1\nend_1=10.0.0.2\ncheck_1=1\n" + key + "=" + stored + "\n");
            TFrmScanWizard& w = *opened;
            auto* field = w.page1_Start->findChild<QSpinBox*>(name);
            ASSERT_NE(field, nullptr);
            const std::string config = fx.file("config.ini");
            bool scanned = false;
            const auto drive = [&] {
                EXPECT_EQ(field->text().toStdString(), stored);
                // Enter in the field and a click on Next: each refused on it.
                for (int route = 0; route < 2; ++route) {
                    fx.prompts.clear();
                    if (route == 0) {
                        QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    } else {
                        QTest::mouseClick(w.btnNext, Qt::LeftButton);
                    }
                    const std::vector<std::string> said = messages();
                    ASSERT_EQ(said.size(), 1u) << route;
                    EXPECT_NE(said[0].find("\"" + stored + "\""), std::string::npos) << said[0];
                    EXPECT_NE(said[0].find(std::to_string(spin->maximum())), std::string::npos) << said[0];
                    EXPECT_EQ(w.pages->currentWidget(), w.page1_Start);
                    EXPECT_FALSE(w.scanning());
                    QWidget* focus = QApplication::focusWidget();
                    EXPECT_TRUE(focus == field || field->isAncestorOf(focus)) << route;
                    EXPECT_EQ(field->text().toStdString(), stored);
                    EXPECT_EQ(configValue(config, "scan", key), stored);
                }
                // Typed over, it is taken: the scan starts with it stored.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                typeKeys(&w, QString::fromStdString(good));
                fx.prompts.clear();
                QTest::mouseClick(w.btnNext, Qt::LeftButton);
                EXPECT_EQ(w.pages->currentWidget(), w.page2_Scan);
                scanned = pumpUntil([&] { return !w.scanning(); });
                EXPECT_EQ(configValue(config, "scan", key), good);
            };
            execDriven(&w, [&] {
                drive();
                w.reject();
            });
            EXPECT_TRUE(scanned);
            ++refusedCases;
        }
    }
    EXPECT_GE(refusedCases, 5);
}

// The time-out takes whole steps of 500 ms from 500 to 5000. Up, Down and
// the wheel on a stored value off its steps went from the field's last good
// value instead: now a value off the steps goes to the step beside it the
// way pressed, one past the range to its nearest bound.
TEST_F(ScanWizard, TheTimeOutStepsToTheWholeStepBesideWhatItShows)
{
    struct Case { const char* stored; int key; int notches; const char* shown; };
    const Case cases[] = {
        {"1234", Qt::Key_Up, 0, "1500"},   {"1234", Qt::Key_Down, 0, "1000"},
        {"1234", 0, 1, "1500"},            {"1234", 0, -1, "1000"},
        {"1234", Qt::Key_PageUp, 0, "5000"}, {"4900", Qt::Key_Up, 0, "5000"},
        {"700", Qt::Key_Down, 0, "500"},   {"7000", Qt::Key_Down, 0, "5000"},
        {"7000", Qt::Key_Up, 0, "5000"},   {"100", Qt::Key_Up, 0, "500"},
        {"1500", Qt::Key_Up, 0, "2000"},   {"1500", Qt::Key_Down, 0, "1000"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.stored) + " key " + std::to_string(k.key) + " wheel " + std::to_string(k.notches));
        const std::unique_ptr<TFrmScanWizard> opened = wizardOn(std::string("[scan]\nping_timeout=") + k.stored + "\n");
        TFrmScanWizard& w = *opened;
        auto* field = w.page1_Start->findChild<QSpinBox*>("edtTimeout");
        ASSERT_NE(field, nullptr);
        std::string shown;
        execDriven(&w, [&] {
            EXPECT_EQ(field->text().toStdString(), k.stored);
            QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
            if (k.key) {
                QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(k.key));
            } else {
                const QPointF at = QPointF(field->rect().center());
                QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, 120 * k.notches), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(field, &wheel);
            }
            shown = field->text().toStdString();
            w.reject();
        });
        EXPECT_EQ(shown, k.shown);
    }
}

// At 5,000 addresses the window laid out a row for every address before the
// first answer, sought each answer's row through all of them, and Stop took
// up to a minute. Rows come with the answers, the window answers while the
// scan runs, and Stop ends it though no test in hand ever returns.
TEST_F(ScanWizard, StopEndsALargeScanWhileTheWindowAnswers)
{
    const std::uint32_t first = ip("10.4.0.1");
    const std::uint32_t count = 5000;
    ASSERT_TRUE(wizard->addRange(LSAddress::text(first), LSAddress::text(first + count - 1)));
    // The first 2000 addresses are answered at once, every third of them;
    // the tests of the rest wait for a release that never comes.
    std::vector<std::string> answering;
    for (std::uint32_t a = first; a < first + 2000; ++a) {
        probes.neverHeld.insert(a);
        if ((a - first) % 3 == 0 && !LSAddress::isNetworkOrBroadcast(a)) {
            probes.echoLostBefore[a] = 0;
            // Named against the address order, so sorting by name shows.
            const std::string number = std::to_string(9999 - (a - first));
            probes.names[a] = "n" + std::string(4 - number.size(), '0') + number;
            answering.push_back(LSAddress::text(a));
        }
    }
    probes.hold();
    wizard->chkPing->setChecked(false);
    wizard->resize(900, 600);

    std::vector<std::string> rowsAtFirstAnswer;
    std::vector<std::string> sortedWhileScanning;
    bool stoppedWhileHeld = false;
    const int result = execDriven(wizard.get(), [&] {
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        EXPECT_TRUE(wizard->scanning());
        // Before any answer the list is empty: nothing laid out ahead.
        EXPECT_TRUE(pumpUntil([&] { return wizard->lstScan->topLevelItemCount() > 0; }));
        rowsAtFirstAnswer = rows(wizard->lstScan, TFrmScanWizard::ScanAddress);
        // Every quick address has been reported and the workers hold the next.
        EXPECT_TRUE(probes.waitUntilHeld(LSThreadPool::kWorkers));
        EXPECT_TRUE(pumpUntil([&] {
            return wizard->lstScan->topLevelItemCount() == static_cast<int>(answering.size());
        }));
        EXPECT_TRUE(wizard->scanning());
        // The window answers: a click on a column's header sorts the list.
        QHeaderView* header = wizard->lstScan->header();
        const int x = header->sectionViewportPosition(TFrmScanWizard::ScanHostName) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        sortedWhileScanning = rows(wizard->lstScan, TFrmScanWizard::ScanHostName);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);  // Stop
        EXPECT_TRUE(pumpUntil([&] {
            return wizard->lblStatus->text().toStdString() == fx.language.getText("ScanWinardScanStoped") &&
                   wizard->btnNext->isEnabled();
        }));
        stoppedWhileHeld = probes.cancels() == LSThreadPool::kWorkers && !wizard->scanning();
        QTest::keyClick(wizard->windowHandle(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(stoppedWhileHeld);
    // Only answering addresses ever had a row.
    ASSERT_FALSE(rowsAtFirstAnswer.empty());
    for (const std::string& row : rowsAtFirstAnswer)
        EXPECT_NE(std::find(answering.begin(), answering.end(), row), answering.end()) << row;
    std::vector<std::string> names;
    for (const std::string& a : answering)
        names.push_back(probes.names[ip(a)]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(sortedWhileScanning, names);
    // After the stop the list holds exactly the answers, by host name still.
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanHostName), names);
}

TEST_F(ScanWizard, WithoutEchoPermissionTheBoxSaysWhyAndNeverNoDevice)
{
    probes.icmpAllowed = false;
    probes.arpAnswers[ip("10.0.0.3")] = "02:00:00:00:00:03";
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.4"));
    wizard->chkPing->setChecked(false);  // echo only
    wizard->btnNext->click();
    EXPECT_EQ(wizard->pages->currentWidget(), wizard->page1_Start);
    EXPECT_TRUE(shownText("ScanWizardNoIcmp"));
    EXPECT_FALSE(shownText("ScanWizardNoResults"));
    EXPECT_TRUE(wizard->btnNext->isEnabled());

    fx.prompts.clear();
    wizard->chkPing->setChecked(true);
    scanToEnd();
    EXPECT_EQ(fx.prompts.shown("message").size(), 1u);
    EXPECT_TRUE(shownText("ScanWizardNoIcmp"));
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanPingType), (std::vector<std::string>{"ARP-ping"}));
}

TEST_F(ScanWizard, GroupThatCannotTakeDevicesKeepsTheWizardOnPageThree)
{
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.2"));
    probes.echoLostBefore[ip("10.0.0.2")] = 0;
    scanToEnd();
    wizard->btnNext->click();
    const std::string rootName = static_cast<LNGroup*>(*document.facade.findById(1))->name();
    for (const std::string& name : {rootName, std::string("Green monitors")}) {
        SCOPED_TRACE(name);
        fx.prompts.clear();
        wizard->edtGroupName->setText(QString::fromStdString(name));
        wizard->btnFinish->click();
        EXPECT_TRUE(shownText("ScanWizardBadGroup"));
        EXPECT_EQ(wizard->pages->currentWidget(), wizard->page3_Results);
        EXPECT_EQ(document.facade.deviceCount(), 0);
    }
    wizard->edtGroupName->clear();
    EXPECT_FALSE(wizard->btnFinish->isEnabled());
}

// Step 3 took a group of blanks, devices named "" or "   ", and a group
// "  Edge  " beside "Edge". Names are taken as every dialog takes them: the
// blanks around them go, blanks alone and line breaks are refused at Finish.
TEST_F(ScanWizard, StepThreeTakesNamesAsTheDialogsDo)
{
    auto* edge = new LNGroup(0, "Edge");
    document.facade.insertGroup(std::unique_ptr<LNGroup>(edge), document.facade.findById(1));
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.2"));
    probes.echoLostBefore[ip("10.0.0.2")] = 0;
    scanToEnd();
    wizard->btnNext->click();
    ASSERT_EQ(wizard->lstDevices->topLevelItemCount(), 1);
    wizard->lstDevices->setCurrentItem(wizard->lstDevices->topLevelItem(0));

    wizard->edtGroupName->setText("   ");
    EXPECT_FALSE(wizard->btnFinish->isEnabled());

    wizard->edtGroupName->setText("  Edge  ");
    struct Case { const char* name; const char* said; };
    const Case refused[] = {
        {"", "Device 10.0.0.2: Please enter a name: blanks alone name nothing."},
        {"   ", "Device 10.0.0.2: Please enter a name: blanks alone name nothing."},
        {"core\nrouter", "Device 10.0.0.2: The name \"core router\" holds a line break: a name takes one line."},
        {"D\u0085E", "Device 10.0.0.2: The name \"D E\" holds a line break: a name takes one line."},
        {"core\u2028router", "Device 10.0.0.2: The name \"core router\" holds a line break: a name takes one line."},
        {"core\u2029router", "Device 10.0.0.2: The name \"core router\" holds a line break: a name takes one line."},
        {"core\vrouter", "Device 10.0.0.2: The name \"core router\" holds a line break: a name takes one line."},
        {"core\frouter", "Device 10.0.0.2: The name \"core router\" holds a line break: a name takes one line."},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        fx.prompts.clear();
        wizard->edtDeviceName->setText(QString::fromUtf8(c.name));
        wizard->btnFinish->click();
        EXPECT_EQ(messages(), std::vector<std::string>{c.said});
        EXPECT_EQ(wizard->pages->currentWidget(), wizard->page3_Results);
        EXPECT_EQ(document.facade.deviceCount(), 0);
        EXPECT_FALSE(document.facade.isGroupNameUsed("  Edge  "));
    }

    fx.prompts.clear();
    wizard->edtDeviceName->setText("  router  ");
    wizard->btnFinish->click();
    EXPECT_EQ(messages(), std::vector<std::string>{});
    ASSERT_EQ(document.facade.deviceCount(), 1);
    EXPECT_FALSE(document.facade.isGroupNameUsed("  Edge  "));
    LNElement* added = document.facade.firstChild(edge);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->kind(), ElementDevice);
    EXPECT_EQ(static_cast<LNDevice*>(added)->name(), "router");
}

// Found devices meant for a group on the nesting limit's last level were
// refused one by one without a word, and the wizard closed as if they had
// been added. Finish is refused in the limit's words; the wizard stays.
TEST_F(ScanWizard, AGroupOnTheLastLevelIsRefusedInTheNestingLimitsWords)
{
    LNTreeInterface& tree = document.facade;
    LNTreeInterface::iterator at = tree.findById(1);
    for (int level = 1; level <= 100; ++level) {
        at = tree.insertGroup(std::make_unique<LNGroup>(0, level == 100 ? "Deep" : "g" + std::to_string(level)), at);
        ASSERT_NE(at, LNTreeInterface::iterator()) << level;
    }
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.2"));
    probes.echoLostBefore[ip("10.0.0.2")] = 0;
    scanToEnd();
    wizard->btnNext->click();
    wizard->edtGroupName->setText("Deep");
    wizard->btnFinish->click();
    EXPECT_EQ(messages(), std::vector<std::string>{"Error. This adds a device on level 101: groups and devices nest at "
                                                   "most 100 levels deep, and so do the elements inside a monitor."});
    EXPECT_EQ(wizard->pages->currentWidget(), wizard->page3_Results);
    EXPECT_NE(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(tree.deviceCount(), 0);
}

TEST_F(ScanWizard, EditsOfProjectDevicesWaitForFinish)
{
    auto* office = new LNGroup(0, "Office");
    const auto at = document.facade.insertGroup(std::unique_ptr<LNGroup>(office), document.facade.findById(1));
    auto* known = new LNDevice(0, office, "old name", "10.0.0.2");
    document.facade.insertDevice(std::unique_ptr<LNDevice>(known), at);
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.3"));
    probes.echoLostBefore[ip("10.0.0.2")] = 0;
    probes.echoLostBefore[ip("10.0.0.3")] = 0;

    for (const bool finish : {false, true}) {
        SCOPED_TRACE(finish ? "Finish" : "Back");
        scanToEnd();
        wizard->btnNext->click();
        ASSERT_EQ(wizard->lstDevices->topLevelItemCount(), 2);
        EXPECT_EQ(wizard->lstDevices->topLevelItem(0)->text(TFrmScanWizard::DeviceExists).toStdString(), "Exists");
        wizard->lstDevices->setCurrentItem(wizard->lstDevices->topLevelItem(0));
        EXPECT_TRUE(wizard->grpDeviceParams->isEnabled());
        EXPECT_EQ(wizard->edtDeviceName->text().toStdString(), "old name");
        wizard->edtDeviceName->setText("new name");
        wizard->lstDevices->setCurrentItem(wizard->lstDevices->topLevelItem(1));
        EXPECT_EQ(known->name(), "old name");
        if (finish) {
            wizard->lstDevices->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
            wizard->btnFinish->click();
            EXPECT_EQ(known->name(), "new name");
            EXPECT_EQ(document.facade.deviceCount(), 1);  // only the known one
        } else {
            wizard->btnBack->click();
            EXPECT_EQ(wizard->pages->currentWidget(), wizard->page1_Start);
            EXPECT_EQ(known->name(), "old name");
        }
    }
}

// The page offered "Add to: My Network Places" (the root is another name)
// and a column "Existense" of "Exist".
TEST_F(ScanWizard, TheFoundDevicesPageNamesTheRootAndSpellsItsWords)
{
    const auto root = document.facade.findById(1);
    EXPECT_EQ(static_cast<LNGroup*>(*root)->name(), fx.language.getText("MainMyNetworkPlace"));
    static_cast<LNGroup*>(*root)->setName("Lab network");
    auto* known = new LNDevice(0, nullptr, "old name", "10.0.0.2");
    auto* office = new LNGroup(0, "Office");
    const auto at = document.facade.insertGroup(std::unique_ptr<LNGroup>(office), root);
    known->setParentGroup(office);
    document.facade.insertDevice(std::unique_ptr<LNDevice>(known), at);
    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.3"));
    probes.echoLostBefore[ip("10.0.0.2")] = 0;
    probes.echoLostBefore[ip("10.0.0.3")] = 0;
    wizard->show();
    scanToEnd();
    wizard->btnNext->click();
    ASSERT_EQ(wizard->pages->currentWidget(), wizard->page3_Results);
    auto* toGroup = wizard->findChild<QLineEdit*>("edtToGroup");
    ASSERT_NE(toGroup, nullptr);
    EXPECT_EQ(toGroup->text().toStdString(), "Lab network");
    EXPECT_EQ(ScreenText::textOf(ScreenText::captionBeside(wizard->page3_Results, toGroup)), "Add to:");
    EXPECT_EQ(wizard->lstDevices->headerItem()->text(TFrmScanWizard::DeviceExists).toStdString(), "Existence");
    EXPECT_EQ(rows(wizard->lstDevices, TFrmScanWizard::DeviceExists), (std::vector<std::string>{"Exists", ""}));
    auto* update = wizard->findChild<QCheckBox*>("chkPrevDevUpdate");
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->text().remove(QLatin1Char('&')).toStdString(), "Update properties of previously found devices");

    // The boxes the user cannot edit do not look editable: drawn on the
    // button face, where the editable ones are white.
    wizard->lstDevices->setCurrentItem(wizard->lstDevices->topLevelItem(1));
    const auto inside = [](QLineEdit* line) {
        const QImage shot = line->grab().toImage();
        return shot.pixelColor(shot.width() - 6, shot.height() / 2);
    };
    auto* description = wizard->findChild<QLineEdit*>("edtDescription");
    ASSERT_NE(description, nullptr);
    const QColor editable = inside(description);
    for (const char* name : {"edtToGroup", "edtHostName", "edtMACAddress"}) {
        SCOPED_TRACE(name);
        auto* line = wizard->findChild<QLineEdit*>(name);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->isReadOnly());
        EXPECT_NE(inside(line), editable);
        EXPECT_EQ(inside(line), line->palette().color(QPalette::Button));
    }
    // The new devices' monitors are added stopped, and the page says so.
    auto* note = wizard->findChild<QLabel*>("lblMonitorsStopped");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(ScreenText::textOf(note), "Each new device gets an ICMP monitor, added stopped (grey): start it with "
                                        "Check now or Check all in the Monitor menu.");
    EXPECT_TRUE(ScreenText::cutTexts(wizard->page3_Results).empty())
        << ::testing::PrintToString(ScreenText::cutTexts(wizard->page3_Results));
}

// The range dialog is made once and reused: from its second showing it
// opened with the focus in the part last typed into, so 10.0.0.0 typed at
// once after 127.0.0.0 added 127.0.0.100-127.0.0.255, checked and ready to
// scan. Every showing opens as the first does.
TEST_F(ScanWizard, TheRangeDialogOpensAsFreshAtEveryShowing)
{
    wizard->show();
    auto* add = wizard->findChild<QToolButton*>("tiRangeAdd");
    auto* clear = wizard->findChild<QToolButton*>("tiRangeClear");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(clear, nullptr);
    struct Showing { const char* typed; const char* start; const char* end; };
    const Showing showings[] = {
        {"127.0.0.0", "127.0.0.0", "127.0.0.255"},
        {"10.0.0.0", "10.0.0.0", "10.0.0.255"},
        {"192.168.1.7", "192.168.1.7", "192.168.1.255"},
    };
    for (const Showing& s : showings) {
        SCOPED_TRACE(s.typed);
        bool driven = false;
        whenModal(&range, [&] {
            driven = true;
            EXPECT_EQ(openedOn(range.edtStartIP), "");
            EXPECT_EQ(range.startText(), "0.0.0.0");
            EXPECT_EQ(range.endText(), "0.0.0.0");
            // Keys only, as a keyboard user adds a range.
            typeKeys(&range, s.typed);
            QTest::keyClick(range.focusWidget(), Qt::Key_Return);
        });
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_TRUE(driven);
        ASSERT_EQ(wizard->lstRanges->topLevelItemCount(), 1);
        EXPECT_EQ(wizard->lstRanges->topLevelItem(0)->text(0).toStdString(), s.start);
        EXPECT_EQ(wizard->lstRanges->topLevelItem(0)->text(1).toStdString(), s.end);
        QTest::mouseClick(clear, Qt::LeftButton);
    }
}

TEST_F(ScanWizard, AddressColumnSortsAsNumbersOtherColumnsAsText)
{
    for (const char* a : {"192.168.0.10", "10.0.0.9", "192.168.0.1", "192.168.0.2"}) {
        ASSERT_TRUE(wizard->addRange(a, a));
        probes.echoLostBefore[ip(a)] = 0;
    }
    probes.names[ip("10.0.0.9")] = "zeta";
    probes.names[ip("192.168.0.10")] = "alpha";
    scanToEnd();
    TFrmScanWizard::sortByColumn(wizard->lstScan, TFrmScanWizard::ScanHostName);
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanAddress).front(), "192.168.0.1");
    TFrmScanWizard::sortByColumn(wizard->lstScan, TFrmScanWizard::ScanAddress);
    EXPECT_EQ(rows(wizard->lstScan, TFrmScanWizard::ScanAddress),
              (std::vector<std::string>{"10.0.0.9", "192.168.0.1", "192.168.0.2", "192.168.0.10"}));
}

TEST_F(ScanWizard, HelpOpensTheWizardTopicAtThePagesAnchor)
{
    wizard->btnHelp->click();
    ASSERT_EQ(fx.helpShown().size(), 1u);
    EXPECT_NE(fx.helpShown()[0].first.find("wizard"), std::string::npos);
    EXPECT_EQ(fx.helpShown()[0].second, "anchor1");
}

// The row of Help, Back, Next, Finish and Cancel was laid out by hand in
// one fixed order, and Enter did nothing. It is the platform's button box,
// each button in the role that places it, and the keys work the wizard:
// Enter goes on through the pages to Finish, Escape cancels.
TEST_F(ScanWizard, TheButtonRowIsThePlatformsButtonBoxAndEnterGoesOn)
{
    auto* box = wizard->findChild<QDialogButtonBox*>("bbxButtons");
    ASSERT_NE(box, nullptr);
    const struct
    {
        QPushButton* button;
        QDialogButtonBox::ButtonRole role;
    } roles[] = {{wizard->btnHelp, QDialogButtonBox::HelpRole},
                 {wizard->btnBack, QDialogButtonBox::ActionRole},
                 {wizard->btnNext, QDialogButtonBox::ActionRole},
                 {wizard->btnFinish, QDialogButtonBox::ActionRole},
                 {wizard->btnCancel, QDialogButtonBox::RejectRole}};
    for (const auto& r : roles) {
        SCOPED_TRACE(r.button->objectName().toStdString());
        EXPECT_EQ(box->buttonRole(r.button), r.role);
    }

    ASSERT_TRUE(wizard->addRange("10.0.0.1", "10.0.0.3"));
    probes.echoLostBefore[ip("10.0.0.2")] = 0;
    std::vector<QWidget*> pagesReached;
    const auto enterThrough = [&] {
        QWindow* window = wizard->windowHandle();
        // The order a wizard reads in, whatever the desktop's layout puts
        // first: Finish came before Back where OK leads the row.
        EXPECT_LT(wizard->btnBack->x(), wizard->btnNext->x());
        EXPECT_LT(wizard->btnNext->x(), wizard->btnFinish->x());
        QTest::keyClick(window, Qt::Key_Return);
        pagesReached.push_back(wizard->pages->currentWidget());
        ASSERT_TRUE(pumpUntil([&] { return !wizard->scanning() && wizard->btnNext->isEnabled(); }));
        QTest::keyClick(window, Qt::Key_Return);
        pagesReached.push_back(wizard->pages->currentWidget());
        QTest::keyClick(window, Qt::Key_Return);
    };
    const int result = execDriven(wizard.get(), [&] {
        enterThrough();
        // Where the keys did not end it, the wizard must not be left open.
        if (wizard->isVisible())
            wizard->done(-1);
    });
    EXPECT_EQ(pagesReached, (std::vector<QWidget*>{wizard->page2_Scan, wizard->page3_Results}));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_NE(document.facade.findGroupByName("Workgroup"), LNTreeInterface::iterator());

    // A new wizard, and Escape on its first page.
    TFrmScanWizard again(nullptr, &fx.language, &fx.options);
    again.setTreeInterface(&document.facade);
    again.setPrompts(&fx.prompts);
    again.setProbes(&probes);
    EXPECT_EQ(execDriven(&again, [&] { QTest::keyClick(again.windowHandle(), Qt::Key_Escape); }), QDialog::Rejected);
}

} // namespace
