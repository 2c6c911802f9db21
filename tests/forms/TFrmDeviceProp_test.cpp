/*
 * Tests the device properties dialog against a tree model and against a resolver namespace filled
 * from kHosts, so forward and reverse lookups give known answers. The fixture builds the roots and
 * one group, then wires the dialog to the tree, a credentials dialog and recorded prompts. Each
 * test prepares a new or existing device, sets fields or types keys, and presses OK, Cancel or a
 * lookup button. It then checks the device, the boxes shown and whether the dialog is still busy.
 * Lookups run on workers counted through the dialog's AddressLookup, and the resolver can hold
 * them blocked, so helpers pump the event loop until a condition holds; teardown releases the
 * resolver and waits for every worker to end.
 */
#include "forms/TFrmDeviceProp.h"

#include "support/DialogFixture.h"
#include "support/ResolverNamespace.h"
#include "qt/UserInput.h"
#include "qt/MnemonicCheck.h"
#include "qt/ScreenText.h"
#include "forms/AddressLookup.h"
#include "forms/IpAddressEdit.h"
#include "forms/TFrmWinAuth.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "model/LNTreeInterface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

namespace {

// Builds a dotted name of exactly length characters from labels of at most 60 'a's. Each pass adds
// a dot once the name is non-empty, then min(60, remaining) letters. For 253 that is four
// 60-letter labels with their dots (244 characters) and a last label of 9.
std::string longName(std::size_t length)
{
    std::string name;
    while (name.size() < length) {
        if (!name.empty())
            name += '.';
        name += std::string(std::min<std::size_t>(60, length - name.size()), 'a');
    }
    return name;
}

// The hosts the namespace answers from. The two long names sit on either side of the 253-character
// limit, and any name not listed here, such as nosuch.test or slow.test, finds no address.
const std::string kHosts = "127.0.0.1 localhost\n"
                           "192.0.2.7 peer.test\n"
                           "192.0.2.9 " + longName(254) + "\n"
                           "192.0.2.10 " + longName(253) + "\n";

// Runs the GUI thread's events until the condition holds (or 10 s pass).
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    // Each pass handles events for at most 10 ms, so the condition is checked often. The last
    // done() reports the state itself, not whether the clock ran out.
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Calls `act` from the event loop as soon as `when` holds.
void whenever(const std::function<bool()>& when, const std::function<void()>& act)
{
    // The timer has no parent and lives on the heap, so it outlives this call. It polls every 5 ms
    // until the condition holds, then deletes itself through deleteLater.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, when, act] {
        if (!when())
            return;
        // Stopping before act() keeps a nested event loop inside act, such as a click that waits
        // for a lookup, from firing this timer and running act a second time.
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start(5);
}

struct DeviceDialog : ::testing::Test
{
    // The namespace is entered once for the whole suite; SetUp skips each test when it is not
    // ready.
    static void SetUpTestSuite() { resolver = &ResolverNamespace::enter(kHosts); }

    // fx is declared before facade, dialog and auth, so its options, language and prompts already
    // exist when they are passed to these constructors.
    DeviceDialog() : facade(nullptr, &fx.options, &fx.language), dialog(nullptr, &fx.language), auth(nullptr, &fx.language)
    {
        // The roots must exist before findById can give the parent for the group. The tree takes
        // ownership of the group, and the raw pointer is kept for later inserts.
        facade.createRoots();
        group = new LNGroup(0, "Servers");
        facade.insertGroup(std::unique_ptr<LNGroup>(group), facade.findById(1));
        facade.tree();
        dialog.setTreeInterface(&facade);
        dialog.setCredentialsDialog(&auth);
        dialog.setPrompts(&fx.prompts);
    }
    ~DeviceDialog() override
    {
        // Releasing first lets any worker still held in the resolver finish; otherwise the wait
        // would run its full 10 s and workers would outlive the dialog.
        resolver->release();
        waitFor([this] { return lookupWorkers() == 0; });
    }

    void SetUp() override
    {
        if (!resolver->ready())
            GTEST_SKIP() << "no resolver namespace: " << resolver->why();
    }

    // The new device is owned by newDevices rather than the tree, so it stays valid after the
    // dialog closes. The host name is set last, after the static box and the address, so it is the
    // final edit the dialog sees.
    LNDevice* prepareNew(const std::string& name, const std::string& host, bool staticIp, const std::string& ip = "")
    {
        // A type of -1 leaves the type box open with its default, Workstation, as
        // PreparationsShowTheTypeAndDefaults checks.
        newDevices.push_back(dialog.newDevice(0, group, -1));
        LNDevice* device = newDevices.back().get();
        dialog.show();
        dialog.edtDeviceName->setText(QString::fromStdString(name));
        dialog.chbStaticIP->setChecked(staticIp);
        if (!ip.empty())
            dialog.edtIPAddress->setText(QString::fromStdString(ip));
        dialog.edtHostName->setText(QString::fromStdString(host));
        return device;
    }

    LNDevice* deviceInTree(const std::string& host, const std::string& ip)
    {
        // A device named Box with type 3, a description and auto resolve on is placed in the
        // group. Tests that need a static address turn auto resolve off afterwards.
        auto* device = new LNDevice(0, group, "Box", ip);
        device->setHostName(host);
        device->setAutoResolve(true);
        device->setDevType(3);
        device->setDescription("rack 2");
        facade.insertDevice(std::unique_ptr<LNDevice>(device), facade.find(group));
        return device;
    }

    // The texts of the boxes shown since the last call.
    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const auto& shown : fx.prompts.shown("message"))
            texts.push_back(shown.text);
        // Clearing after reading makes each call return only the boxes shown since the previous
        // call, so an empty result proves the steps in between showed none.
        fx.prompts.clear();
        return texts;
    }

    // The dialog's AddressLookup child is found by type. Its count includes workers whose answer
    // the dialog has already dropped.
    int lookupWorkers() const { return dialog.findChild<AddressLookup*>()->pendingWorkers(); }

    static ResolverNamespace* resolver;
    DialogFixture fx;
    LNTreeInterface facade;
    LNGroup* group = nullptr;
    TFrmDeviceProp dialog;
    TFrmWinAuth auth;
    std::vector<std::unique_ptr<LNDevice>> newDevices;
};

ResolverNamespace* DeviceDialog::resolver = nullptr;

TEST_F(DeviceDialog, ANewDeviceByNameStoresTheFoundAddressAndResolvesFromThenOn)
{
    LNDevice* device = prepareNew("Peer", "peer.test", false);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(device->ipAddress(), "192.0.2.7");
    EXPECT_EQ(device->hostName(), "peer.test");
    EXPECT_TRUE(device->autoResolve());
    EXPECT_EQ(device->name(), "Peer");
    EXPECT_TRUE(dialog.isModified());
}

TEST_F(DeviceDialog, AStaticAddressGetsItsNameByReverseLookup)
{
    LNDevice* device = prepareNew("Self", "", true, "127.0.0.1");
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(device->hostName(), "localhost");
    EXPECT_EQ(device->ipAddress(), "127.0.0.1");
    EXPECT_FALSE(device->autoResolve());
}

TEST_F(DeviceDialog, AStaticAddressWithoutNameTakesTheAddressAsNameOnTheSecondOk)
{
    LNDevice* device = prepareNew("Nameless", "", true, "192.0.2.200");
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.edtHostName->text(), "192.0.2.200");
    EXPECT_TRUE(device->name().empty());
    // It says why, and what the second OK saves.
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "No host name was found for the address 192.0.2.200; the address itself stands as "
                              "the host name. Press OK again to save the device with the host name \"192.0.2.200\" "
                              "and the address 192.0.2.200."});
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(device->hostName(), "192.0.2.200");
}

TEST_F(DeviceDialog, AStaticAddressWithANameNeedsNoLookup)
{
    LNDevice* device = prepareNew("Fixed", "nosuch.test", true, "10.9.8.7");
    // The query count before and after OK shows that a static address with a typed host name is
    // saved with no lookup at all, even when the name could not be resolved.
    const int before = resolver->queries();
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(resolver->queries(), before);
    EXPECT_EQ(device->ipAddress(), "10.9.8.7");
    EXPECT_EQ(device->hostName(), "nosuch.test");
}

// The first OK did nothing and said nothing; the second saved the address
// shown, 0.0.0.0 for a new device.
TEST_F(DeviceDialog, AnUnknownNameKeepsTheDialogOpenSaysWhyAndASecondOkKeepsTheAddressShown)
{
    // An existing device with auto resolve on. Changing its host name to one missing from kHosts
    // makes OK look the name up and fail.
    LNDevice* device = deviceInTree("peer.test", "10.1.1.1");
    dialog.editDevice(device);
    dialog.show();
    dialog.edtHostName->setText("nosuch.test");
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(device->hostName(), "peer.test");
    EXPECT_EQ(dialog.edtIPAddress->text(), "10.1.1.1");
    EXPECT_FALSE(dialog.isBusy());
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "The host name \"nosuch.test\" could not be resolved to an IPv4 address; the address "
                              "was left as it was. Press OK again to save the device with the host name "
                              "\"nosuch.test\" and the address 10.1.1.1."});

    // With nothing changed since the failure, the second OK saves what is shown, so the device
    // keeps its old address 10.1.1.1.
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(device->hostName(), "nosuch.test");
    EXPECT_EQ(device->ipAddress(), "10.1.1.1");
    EXPECT_TRUE(messages().empty());

    // A new device, typed and confirmed in the dialog's own loop.
    newDevices.push_back(dialog.newDevice(0, group, -1));
    LNDevice* fresh = newDevices.back().get();
    // The lambda runs inside the dialog's own exec loop, and the loop's result is returned. The
    // first keys replace the default device name, which is why fresh->name() is "Lost".
    const int shown = execDriven(&dialog, [&] {
        typeKeys(&dialog, "Lost");
        QTest::mouseClick(dialog.edtHostName, Qt::LeftButton);
        typeKeys(&dialog, "gone.test");
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(messages(), std::vector<std::string>{
                                  "The host name \"gone.test\" could not be resolved to an IPv4 address; the "
                                  "address was left as it was. Press OK again to save the device with the host "
                                  "name \"gone.test\" and the address 0.0.0.0."});
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(shown, QDialog::Accepted);
    EXPECT_EQ(fresh->name(), "Lost");
    EXPECT_EQ(fresh->ipAddress(), "0.0.0.0");
    EXPECT_TRUE(fresh->autoResolve());

    // The lookup buttons say it too, without the second OK.
    dialog.editDevice(device);
    dialog.show();
    // With the static box on, each lookup button acts at once and reports its failure without the
    // sentence about pressing OK again.
    dialog.chbStaticIP->setChecked(true);
    dialog.edtHostName->setText("nosuch.test");
    dialog.tiHostNameToIpAddress->click();
    EXPECT_EQ(messages(), std::vector<std::string>{"The host name \"nosuch.test\" could not be resolved to an IPv4 "
                                                   "address; the address was left as it was."});
    dialog.edtIPAddress->setText("192.0.2.201");
    dialog.tiIpAddressToHostName->click();
    EXPECT_EQ(messages(), std::vector<std::string>{"No host name was found for the address 192.0.2.201; the address "
                                                   "itself stands as the host name."});
    dialog.btnCancel->click();
}

TEST_F(DeviceDialog, CancelAfterAFailedOkLeavesTheDeviceUnchanged)
{
    LNDevice* device = deviceInTree("peer.test", "10.1.1.1");
    dialog.editDevice(device);
    dialog.show();
    dialog.edtDeviceName->setText("Renamed");
    dialog.edtDescription->setText("moved");
    dialog.cboDeviceType->setCurrentIndex(9);
    dialog.edtHostName->setText("nosuch.test");
    // The failed lookup keeps the dialog open. The name, description and type edited before it
    // must not reach the device when Cancel follows.
    dialog.btnOK->click();
    ASSERT_TRUE(dialog.isVisible());
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(device->name(), "Box");
    EXPECT_EQ(device->description(), "rack 2");
    EXPECT_EQ(device->devType(), 3);
    EXPECT_EQ(device->hostName(), "peer.test");
    EXPECT_FALSE(dialog.isModified());
}

TEST_F(DeviceDialog, CancelDuringABlockedLookupLeavesItIdleAndDropsTheLateAnswer)
{
    LNDevice* device = prepareNew("Slow", "slow.test", false);
    // hold() blocks lookups inside the resolver, so OK starts a worker that cannot finish. The
    // rising query count proves the query reached the resolver before Cancel is clicked.
    resolver->hold();
    const int before = resolver->queries();
    whenever([&] { return dialog.isBusy() && resolver->queries() > before; },
             [&] {
                 EXPECT_TRUE(dialog.imgProgress->isVisible());
                 EXPECT_FALSE(dialog.btnOK->isEnabled());
                 dialog.btnCancel->click();
             });
    dialog.btnOK->click();  // returns once the cancel ended the wait
    EXPECT_FALSE(dialog.isBusy());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.imgProgress->isVisible());
    EXPECT_EQ(lookupWorkers(), 1);  // still blocked in the resolver
    EXPECT_TRUE(messages().empty());  // the user cancelled: nothing to explain

    // Once released, the worker ends, but the dialog drops its late answer: the device stays
    // unnamed and the address field keeps 0.0.0.0.
    resolver->release();
    ASSERT_TRUE(waitFor([&] { return lookupWorkers() == 0; }));
    EXPECT_TRUE(device->name().empty());
    EXPECT_EQ(dialog.edtIPAddress->text(), "0.0.0.0");
    EXPECT_TRUE(dialog.isVisible());
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The form jumped by the sign's row when the busy sign appeared, and the sign
// stood still.
TEST_F(DeviceDialog, TheBusySignTurnsAndTheFormStaysInPlace)
{
    prepareNew("Slow", "slow.test", false);
    // Pending layout requests are flushed first, so the idle positions are those after layout and
    // not before it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const QPoint idle = dialog.edtDeviceName->mapTo(&dialog, QPoint(0, 0));
    const QPoint ok = dialog.btnOK->mapTo(&dialog, QPoint(0, 0));
    resolver->hold();
    const int before = resolver->queries();
    bool turned = false;
    QPoint busy;
    QPoint busyOk;
    whenever([&] { return dialog.isBusy() && resolver->queries() > before; },
             [&] {
                 EXPECT_TRUE(dialog.imgProgress->isVisible());
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                 busy = dialog.edtDeviceName->mapTo(&dialog, QPoint(0, 0));
                 busyOk = dialog.btnOK->mapTo(&dialog, QPoint(0, 0));
                 // A change in busyAngle proves the sign turns while the lookup is pending, not
                 // merely that it is shown.
                 const int start = dialog.busyAngle();
                 // start is captured by value because it is a local of the outer lambda, which has
                 // returned by the time the inner one runs.
                 whenever([&, start] { return dialog.busyAngle() != start; },
                          [&] {
                              turned = true;
                              dialog.btnCancel->click();
                          });
             });
    dialog.btnOK->click();  // returns once the cancel ended the wait
    EXPECT_TRUE(turned);
    // The name field and the OK button must keep the same place while busy as when idle, and the
    // name field again after the sign hides.
    EXPECT_EQ(busy, idle);
    EXPECT_EQ(busyOk, ok);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(dialog.edtDeviceName->mapTo(&dialog, QPoint(0, 0)), idle);
    resolver->release();
    ASSERT_TRUE(waitFor([&] { return lookupWorkers() == 0; }));
    dialog.btnCancel->click();
}

TEST_F(DeviceDialog, QuittingDuringALookupFailsItAndStillEndsTheMainLoop)
{
    // quit() closes the windows first; exit() only ends the loops.
    const std::pair<const char*, void (*)()> ways[] = {
        {"quit", [] { QCoreApplication::quit(); }},
        {"exit", [] { QCoreApplication::exit(0); }},
    };
    for (const auto& [name, stop] : ways) {
        SCOPED_TRACE(name);
        LNDevice* device = prepareNew("Slow", "slow.test", false);
        resolver->hold();
        const int before = resolver->queries();
        whenever([&] { return dialog.isBusy() && resolver->queries() > before; }, stop);
        // The click is queued to run in the application's main loop, so stop() ends a loop that is
        // actually running. The watchdog exits with 1 after 10 s, so a loop that never ends fails
        // the test instead of hanging.
        QTimer::singleShot(0, &dialog, [&] { dialog.btnOK->click(); });
        bool timedOut = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(10000);
        // The loop returns 0 only through stop(); a return of 1 means the watchdog fired.
        EXPECT_EQ(QCoreApplication::exec(), 0);
        watchdog.stop();
        EXPECT_FALSE(timedOut);
        EXPECT_FALSE(dialog.isBusy());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(device->name().empty());
        EXPECT_TRUE(messages().empty());
        // The held worker is released and awaited before the next way is tried, so each way starts
        // with no pending lookup.
        resolver->release();
        ASSERT_TRUE(waitFor([&] { return lookupWorkers() == 0; }));
    }
}

TEST_F(DeviceDialog, NamesLongerThanDnsAllowsFail)
{
    EXPECT_EQ(AddressLookup::resolve(AddressLookup::Direction::HostToIp, longName(253)), "192.0.2.10");
    EXPECT_EQ(AddressLookup::resolve(AddressLookup::Direction::HostToIp, longName(254)), "0.0.0.0");
    EXPECT_EQ(AddressLookup::resolve(AddressLookup::Direction::IpToHost, "192.0.2.9"), "<unknown>");
    EXPECT_EQ(AddressLookup::resolve(AddressLookup::Direction::IpToHost, "not an address"), "<unknown>");
    EXPECT_EQ(AddressLookup::resolve(AddressLookup::Direction::IpToHost, "192.0.2.7"), "peer.test");
}

TEST_F(DeviceDialog, TheCredentialsResetReachesOnlyRemoteCheckKindsAndOnlyOnOk)
{
    LNDevice* device = deviceInTree("peer.test", "10.1.1.1");
    // The kinds lie on both sides of the band from 10 to 21. Kinds 1, 2, 8 and 100 must keep the
    // old user, while 10, 13, 15 and 21 take the new credentials after OK.
    const int kinds[] = {1, 2, 8, 10, 13, 15, 21, 100};
    std::vector<LNMonitor*> monitors;
    for (int kind : kinds) {
        auto* monitor = new LNMonitor(0, device, "m" + std::to_string(kind), kind, 60);
        monitor->setParam("user", "old");
        facade.insertMonitor(std::unique_ptr<LNMonitor>(monitor), facade.find(device), false);
        monitors.push_back(monitor);
    }
    // tiAuth's click opens the credentials dialog, so whenever fills it in once it is visible;
    // reset sets its reset box.
    const auto confirmCredentials = [&](bool reset) {
        whenever([&] { return auth.isVisible(); },
                 [&, reset] {
                     auth.edtUser->setText("admin");
                     auth.edtPasswd->setText("pw");
                     auth.chbReset->setChecked(reset);
                     auth.btnOK->click();
                 });
        dialog.tiAuth->click();
    };

    // Cancel runs before OK, so the device still has no credentials when the OK pass checks what
    // it stored.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        dialog.editDevice(device);
        dialog.show();
        // A static address with a host name lets OK save without a lookup that could keep the
        // dialog open.
        dialog.chbStaticIP->setChecked(true);
        confirmCredentials(true);
        (ok ? dialog.btnOK : dialog.btnCancel)->click();
        EXPECT_EQ(device->user(), ok ? "admin" : "");
        EXPECT_EQ(device->password(), ok ? "pw" : "");
        for (LNMonitor* monitor : monitors) {
            const int kind = monitor->monitorKind();
            SCOPED_TRACE(kind);
            const bool reached = ok && kind >= 10 && kind <= 21;
            EXPECT_EQ(monitor->getParam("user"), reached ? "admin" : "old");
            EXPECT_EQ(monitor->getParam("x_passwd"), reached ? "pw" : "");
        }
    }

    // Without the reset box only the device takes them.
    device->setUser("");
    dialog.editDevice(device);
    dialog.show();
    confirmCredentials(false);
    EXPECT_EQ(dialog.result(), 0);
    dialog.chbStaticIP->setChecked(true);
    // monitors[3] is kind 10, inside the band. Its user surviving OK shows that an unchecked reset
    // box keeps the credentials off the monitors.
    monitors[3]->setParam("user", "kept");
    dialog.btnOK->click();
    EXPECT_EQ(device->user(), "admin");
    EXPECT_EQ(monitors[3]->getParam("user"), "kept");
}

// An address the four fields cannot show used to be written back as
// "0.0.0.0" by an OK that changed nothing.
TEST_F(DeviceDialog, AnIpv6AddressIsKeptUnlessEdited)
{
    // An IPv6 address cannot fit the four parts, so it is shown in otherLine. With auto resolve
    // off, an OK with no edits must save it unchanged.
    LNDevice* device = deviceInTree("nosuch6.test", "2001:db8::10");
    device->setAutoResolve(false);
    dialog.editDevice(device);
    dialog.show();
    QLineEdit* shown = dialog.edtIPAddress->otherLine();
    ASSERT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(), "2001:db8::10");
    // The line must be wide enough to show the whole address, not just its tail.
    EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()));
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(device->ipAddress(), "2001:db8::10");
}

// A stored address the parts cannot show went into the one-line form, which
// took any text: OK saved "not an address" and the check went black with
// no reason. The one-line form holds an address, or OK says why.
TEST_F(DeviceDialog, TheOneLineAddressHoldsAnAddressOrOkRefusesIt)
{
    // Both plain text and a dotted address with a part over 255 land in the one-line form.
    for (const char* stored : {"not an address", "10.0.0.300"}) {
        SCOPED_TRACE(stored);
        LNDevice* device = deviceInTree("box.test", stored);
        device->setAutoResolve(false);
        dialog.editDevice(device);
        dialog.show();
        QLineEdit* shown = dialog.edtIPAddress->otherLine();
        ASSERT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->text().toStdString(), stored);
        dialog.btnOK->click();
        EXPECT_EQ(messages(), std::vector<std::string>{std::string("The text \"") + stored +
                                                       "\" is not an IP address."});
        EXPECT_TRUE(dialog.isVisible());
        // After the refusal, focus returns to the line so the user can correct it.
        EXPECT_EQ(dialog.focusWidget(), shown);
        EXPECT_EQ(device->ipAddress(), stored);
        // A valid IPv6 address in the same line is then accepted by OK with no box.
        shown->setText("2001:db8::7");
        dialog.btnOK->click();
        EXPECT_EQ(messages(), std::vector<std::string>{});
        EXPECT_EQ(device->ipAddress(), "2001:db8::7");
    }
}

// A host name of 5,000 characters went to the lookup, whose failure box
// quoted it whole and grew taller than the screen. No lookup can find a
// name past 253 characters: OK and the lookup button say so in a line.
TEST_F(DeviceDialog, AHostNameLongerThanAnyLookupFindsIsRefusedInALine)
{
    // The box counts the characters instead of quoting the name, so its length stays the same
    // whatever the input.
    const std::string said = "The host name has 5000 characters: a host name has at most 253.";
    for (bool atOk : {true, false}) {
        SCOPED_TRACE(atOk ? "OK" : "lookup button");
        // The address is static and valid, so only the length of the host name can stop OK or the
        // lookup.
        LNDevice* device = prepareNew("Box", std::string(5000, 'n'), true, "192.0.2.10");
        if (atOk)
            dialog.btnOK->click();
        else
            dialog.tiHostNameToIpAddress->click();
        EXPECT_EQ(messages(), std::vector<std::string>{said});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), dialog.edtHostName);
        EXPECT_EQ(device->hostName(), "");
        // Hiding lets the next pass start again from prepareNew's show().
        dialog.hide();
    }
}

// "192.168.10.25" typed after a click on the first part was stored as
// "19.2.168.102"; after a click on the third part, as 0.0.192.168.
TEST_F(DeviceDialog, AStaticAddressTypedByTheUserIsStoredAsTyped)
{
    // Typing starts in the clicked part; whichever part that is, the whole typed address must be
    // stored.
    for (int clicked : {0, 2, 3}) {
        SCOPED_TRACE(clicked);
        newDevices.push_back(dialog.newDevice(0, group, -1));
        LNDevice* device = newDevices.back().get();
        const int shown = execDriven(&dialog, [&] {
            QTest::mouseClick(dialog.edtHostName, Qt::LeftButton);
            typeKeys(&dialog, "box.test");
            QTest::mouseClick(dialog.chbStaticIP, Qt::LeftButton, {}, QPoint(6, dialog.chbStaticIP->height() / 2));
            ASSERT_TRUE(dialog.chbStaticIP->isChecked());
            QTest::mouseClick(dialog.edtIPAddress->field(clicked), Qt::LeftButton);
            typeKeys(&dialog, "192.168.10.25");
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        EXPECT_EQ(shown, QDialog::Accepted);
        EXPECT_EQ(device->ipAddress(), "192.168.10.25");
        EXPECT_EQ(device->hostName(), "box.test");
    }
}

// A "." past the last part, or a key no part takes, was refused while
// typed, yet OK took the address the parts showed. What the parts refused
// stays refused: OK names it on its part, whether clicked or reached by
// Enter, until the user changes the address.
TEST_F(DeviceDialog, AnAddressThePartsRefusedIsRefusedAgainByOk)
{
    struct Case
    {
        int clicked;
        const char* typed;
        const char* reason;
    };
    // The cases are a dot after the last part, a fifth dot after a full address, a part over 255,
    // and a letter.
    const Case cases[] = {
        {3, "7.", "\"7.\" is not an IPv4 address"},
        {0, "192.168.10.26.", "\"192.168.10.26.\" is not an IPv4 address"},
        {3, "2555", "2555 is not a part of an IPv4 address"},
        {1, "16x", "\"x\" has no place in an IPv4 address"},
    };
    for (const Case& c : cases) {
        for (bool byEnter : {false, true}) {
            SCOPED_TRACE(std::string(c.typed) + (byEnter ? " then Enter" : " then OK"));
            LNDevice* device = deviceInTree("box.test", "192.168.10.25");
            device->setAutoResolve(false);
            dialog.editDevice(device);
            std::vector<std::string> refusals;
            QWidget* focusAfter = nullptr;
            const int shown = execDriven(&dialog, [&] {
                QTest::mouseClick(dialog.edtIPAddress->field(c.clicked), Qt::LeftButton);
                typeKeys(&dialog, c.typed);
                // Return goes to whichever part has focus, in place of the OK click.
                if (byEnter)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                else
                    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
                refusals = messages();
                focusAfter = dialog.focusWidget();
                // A second OK says it again.
                QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
                for (const std::string& text : messages())
                    refusals.push_back(text);
                ASSERT_TRUE(dialog.isVisible());
                // Changed by the user, the address is taken as shown.
                QTest::mouseClick(dialog.edtIPAddress->field(3), Qt::LeftButton);
                typeKeys(&dialog, "30");
                QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
                // Left open, the dialog would hold the test.
                if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000))
                    dialog.reject();
            });
            EXPECT_EQ(shown, QDialog::Accepted);
            ASSERT_GE(refusals.size(), 2u);
            // The last two are OK's, each naming what was typed.
            for (std::size_t i = refusals.size() - 2; i < refusals.size(); ++i)
                EXPECT_NE(refusals[i].find(c.reason), std::string::npos) << refusals[i];
            // Focus lands on the part that refused the input. For the extra dot typed from part 0,
            // that is part 3.
            EXPECT_EQ(focusAfter, dialog.edtIPAddress->field(c.clicked == 0 ? 3 : c.clicked));
            EXPECT_EQ(messages(), std::vector<std::string>{});
            const std::string stored = device->ipAddress();
            // Only the last part is checked: typing 30 into part 3 has to become the stored last
            // part, whatever the refused text did to the rest.
            EXPECT_EQ(stored.substr(stored.rfind('.')), ".30");
        }
    }
}

// The host name a reverse lookup put in (the name found, or the address
// standing in for one) stayed when the user then changed the address: a
// second OK saved the host name "192.0.2.200" with the address 192.0.2.7.
// A name the user typed over it stays.
TEST_F(DeviceDialog, AnAddressChangedAfterALookupIsLookedUpAgain)
{
    struct Case
    {
        const char* first;      // the address given first
        const char* typedHost;  // typed after the lookup; empty: none
        const char* host;       // what the second address is saved with
    };
    const Case cases[] = {
        {"192.0.2.200", "", "peer.test"},
        {"127.0.0.1", "", "peer.test"},
        {"192.0.2.200", "box.test", "box.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.typedHost);
        newDevices.push_back(dialog.newDevice(0, group, -1));
        LNDevice* device = newDevices.back().get();
        const int shown = execDriven(&dialog, [&] {
            typeKeys(&dialog, "Box");
            QTest::mouseClick(dialog.chbStaticIP, Qt::LeftButton, {}, QPoint(6, dialog.chbStaticIP->height() / 2));
            QTest::mouseClick(dialog.edtIPAddress->field(0), Qt::LeftButton);
            typeKeys(&dialog, c.first);
            // The lookup: the name found, or the address standing in.
            dialog.tiIpAddressToHostName->click();
            // The reverse lookup may answer later, so the test waits until the host name field is
            // filled.
            ASSERT_TRUE(waitFor([&] { return !dialog.edtHostName->text().isEmpty(); }));
            if (*c.typedHost != 0) {
                QTest::mouseClick(dialog.edtHostName, Qt::LeftButton);
                // Select-all makes the typed name replace the one the lookup filled in.
                QTest::keyClick(dialog.edtHostName, Qt::Key_A, Qt::ControlModifier);
                typeKeys(&dialog, c.typedHost);
            }
            QTest::mouseClick(dialog.edtIPAddress->field(0), Qt::LeftButton);
            typeKeys(&dialog, "192.0.2.7");
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        });
        EXPECT_EQ(shown, QDialog::Accepted);
        EXPECT_EQ(device->ipAddress(), "192.0.2.7");
        // Without a typed name, the changed address is looked up again and saved with peer.test; a
        // typed name is kept.
        EXPECT_EQ(device->hostName(), c.host);
        messages();
    }
}

// The dialog was 293 px wide: a long host name showed only its tail.
TEST_F(DeviceDialog, ALongHostNameShowsWhole)
{
    newDevices.push_back(dialog.newDevice(0, group, -1));
    dialog.show();
    // Sixty-six characters: a host, a site and a domain as networks name
    // them.
    const QString name = "mail-gateway-02.branch-office-munich.north-region.corp.example.org";
    QTest::mouseClick(dialog.edtHostName, Qt::LeftButton);
    typeKeys(&dialog, name);
    ASSERT_EQ(dialog.edtHostName->text(), name);
    // textRoom must hold the whole name's width, and cutTexts must find no clipped text anywhere
    // on the dialog.
    EXPECT_GE(ScreenText::textRoom(dialog.edtHostName), dialog.edtHostName->fontMetrics().horizontalAdvance(name));
    EXPECT_TRUE(ScreenText::cutTexts(&dialog).empty()) << ::testing::PrintToString(ScreenText::cutTexts(&dialog));
}

TEST_F(DeviceDialog, WithoutAStaticAddressTheAddressFieldsAreHeld)
{
    prepareNew("Box", "", true, "10.0.0.5");
    for (int i = 0; i < 4; ++i) {
        // With a static address, each part spans 0 to 255.
        EXPECT_EQ(dialog.edtIPAddress->fieldMinimum(i), 0);
        EXPECT_EQ(dialog.edtIPAddress->fieldMaximum(i), 255);
    }
    EXPECT_TRUE(dialog.tiIpAddressToHostName->isEnabled());
    dialog.chbStaticIP->setChecked(false);
    const int values[] = {10, 0, 0, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.edtIPAddress->fieldMinimum(i), values[i]);
        EXPECT_EQ(dialog.edtIPAddress->fieldMaximum(i), values[i]);
    }
    QTest::mouseClick(dialog.edtIPAddress->field(3), Qt::LeftButton);
    QTest::keyClicks(dialog.edtIPAddress->field(3), "77");
    EXPECT_EQ(dialog.edtIPAddress->text(), "10.0.0.5");
    EXPECT_FALSE(dialog.tiIpAddressToHostName->isEnabled());
    EXPECT_FALSE(dialog.tiHostNameToIpAddress->isEnabled());
    EXPECT_FALSE(dialog.lblIPAddress->isEnabled());
}

TEST_F(DeviceDialog, OkNeedsANameAndAHostNameOrAStaticAddress)
{
    struct Case
    {
        const char* name;
        const char* host;
        bool staticIp;
        bool ok;
    };
    // OK needs a device name together with either a host name or a static address. The
    // host-to-address button needs both the static box and a host name.
    const Case cases[] = {
        {"", "peer.test", true, false},  {"Box", "", false, false}, {"Box", "", true, true},
        {"Box", "peer.test", false, true}, {"", "", true, false},
    };
    prepareNew("x", "", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.host + "|" + (c.staticIp ? "static" : "dynamic"));
        dialog.edtDeviceName->setText(c.name);
        dialog.edtHostName->setText(c.host);
        dialog.chbStaticIP->setChecked(c.staticIp);
        EXPECT_EQ(dialog.btnOK->isEnabled(), c.ok);
        EXPECT_EQ(dialog.tiHostNameToIpAddress->isEnabled(), c.staticIp && std::string(c.host) != "");
    }
    // Right after a lookup the rule still holds.
    dialog.edtDeviceName->setText("Box");
    dialog.chbStaticIP->setChecked(true);
    dialog.edtHostName->setText("peer.test");
    // Clearing the name after the lookup has filled the address must still turn OK off.
    dialog.tiHostNameToIpAddress->click();
    EXPECT_EQ(dialog.edtIPAddress->text(), "192.0.2.7");
    dialog.edtDeviceName->clear();
    EXPECT_FALSE(dialog.btnOK->isEnabled());
}

TEST_F(DeviceDialog, PreparationsShowTheTypeAndDefaults)
{
    LNDevice* existing = deviceInTree("peer.test", "10.1.1.1");
    dialog.editDevice(existing);
    EXPECT_EQ(dialog.cboDeviceType->currentIndex(), 3);
    EXPECT_EQ(dialog.edtDescription->text(), "rack 2");
    EXPECT_FALSE(dialog.chbStaticIP->isChecked());

    // Type 9 is fixed for this new device: the box shows Printer and cannot be changed.
    newDevices.push_back(dialog.newDevice(0, group, 9));
    LNDevice* fixed = newDevices.back().get();
    EXPECT_EQ(dialog.cboDeviceType->currentText(), "Printer");
    EXPECT_FALSE(dialog.cboDeviceType->isEnabled());
    EXPECT_EQ(dialog.edtDeviceName->text(), "New Device");
    EXPECT_EQ(dialog.edtIPAddress->text(), "0.0.0.0");
    EXPECT_TRUE(dialog.edtDescription->text().isEmpty());
    EXPECT_TRUE(dialog.edtHostName->text().isEmpty());
    EXPECT_EQ(dialog.lblWhat->text().toStdString(), fx.language.getText("DevicePropWhatNew"));
    EXPECT_EQ(fixed->parentGroup(), group);

    newDevices.push_back(dialog.newDevice(0, group, -1));
    ASSERT_NE(newDevices.back(), nullptr);
    EXPECT_EQ(dialog.cboDeviceType->currentText(), "Workstation");
    EXPECT_TRUE(dialog.cboDeviceType->isEnabled());
    // Fourteen types are offered, and Satellite is the last.
    EXPECT_EQ(dialog.cboDeviceType->count(), 14);
    EXPECT_EQ(dialog.cboDeviceType->itemText(13), "Satellite");

    dialog.btnHelp->click();
    ASSERT_EQ(fx.helpShown().size(), 1u);
    // Help opens tree.html at anchor2.
    EXPECT_NE(fx.helpShown()[0].first.find("tree.html"), std::string::npos);
    EXPECT_EQ(fx.helpShown()[0].second, "anchor2");
}

} // namespace
