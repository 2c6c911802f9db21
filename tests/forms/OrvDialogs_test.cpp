/*
 * Checks that five dialogs, each built once and shown twice in a row, open on their first field
 * with its text selected both times. The fixture's owned dialogs supply the group, device and
 * options windows; the find and credentials dialogs are made here. A small tree, the group
 * "Servers" holding the device "Box", gives the group and device dialogs something to edit. At
 * each showing a modal hook checks where the focus opened, then moves it elsewhere and closes with
 * Escape, so the second showing starts from a moved focus.
 */
#include "forms/OrvDialogs.h"

#include "forms/IpAddressEdit.h"
#include "forms/TFrmFindDevice.h"
#include "forms/TFrmWinAuth.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"
#include "support/OwnedDialogs.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace {

// The dialogs are made once and reused: from their second showing they
// opened with the focus where the last showing left it (the device dialog
// in a part of its address, the range dialog likewise). Each opens as a
// fresh one does: on its first field, that field's text selected.
TEST(ReusedDialogs, OpenOnTheirFirstFieldAtEveryShowing)
{
    DialogFixture fx;
    OwnedDialogs owned(fx, &fx.prompts);
    TFrmFindDevice find(&owned.owner, &fx.language);
    TFrmWinAuth auth(&owned.owner, &fx.language);
    // The find dialog made here replaces the fixture's one before setWindows, so findText shows
    // this instance.
    OrvDialogWindows windows = owned.windows();
    windows.find = &find;
    owned.dialogs.setWindows(windows);
    LNTreeInterface facade(nullptr, &fx.options, &fx.language);
    facade.createRoots();
    auto* servers = new LNGroup(0, "Servers");
    // Ownership passes to the facade; the raw pointers are kept only for the open and use steps.
    const auto at = facade.insertGroup(std::unique_ptr<LNGroup>(servers), facade.findById(1));
    auto* box = new LNDevice(0, servers, "Box", "10.1.1.1");
    box->setHostName("box.test");
    // The position insertGroup returned puts "Box" under "Servers".
    facade.insertDevice(std::unique_ptr<LNDevice>(box), at);

    struct Dialog
    {
        const char* name;
        QDialog* dialog;
        QWidget* first;
        std::function<void()> open;
        std::function<void()> use;  // leaves the focus elsewhere and closes
    };
    const Dialog dialogs[] = {
        {"group", &owned.group, owned.group.edtGroupName, [&] { owned.dialogs.editGroup(&facade, servers); },
         [&] {
             QTest::mouseClick(owned.group.findChild<QLineEdit*>("edtGroupDescr"), Qt::LeftButton);
             typeKeys(&owned.group, "rack");
             QTest::keyClick(owned.group.focusWidget(), Qt::Key_Escape);
         }},
        {"device", &owned.device, owned.device.edtDeviceName, [&] { owned.dialogs.editDevice(&facade, box); },
         [&] {
             owned.device.chbStaticIP->setChecked(true);
             QTest::mouseClick(owned.device.edtIPAddress->field(2), Qt::LeftButton);
             typeKeys(&owned.device, "7");
             QTest::keyClick(owned.device.focusWidget(), Qt::Key_Escape);
         }},
        {"find", &find, find.edtDevice, [&] { owned.dialogs.findText(); },
         [&] {
             typeKeys(&find, "router");
             QTest::keyClick(find.focusWidget(), Qt::Key_Escape);
         }},
        {"credentials", &auth, auth.edtUser, [&] { auth.exec(); },
         [&] {
             QTest::mouseClick(auth.edtPasswd, Qt::LeftButton);
             typeKeys(&auth, "pw");
             QTest::keyClick(auth.focusWidget(), Qt::Key_Escape);
         }},
        {"options", &owned.options, owned.options.chbAutoStartup, [&] { owned.dialogs.showOptions(); },
         [&] {
             // Four Tabs move the focus off the first check box without changing any value.
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(owned.options.focusWidget(), Qt::Key_Tab);
             QTest::keyClick(owned.options.focusWidget(), Qt::Key_Escape);
         }},
    };
    for (const Dialog& d : dialogs) {
        for (int showing = 1; showing <= 2; ++showing) {
            SCOPED_TRACE(std::string(d.name) + ", showing " + std::to_string(showing));
            bool opened = false;
            whenModal(d.dialog, [&] {
                opened = true;
                // An empty answer from openedOn is what the check expects for the right field.
                EXPECT_EQ(openedOn(d.first), "");
                d.use();
            });
            // This call blocks in the dialog's modal loop, where the hook runs; opened shows the
            // hook ran at all.
            d.open();
            EXPECT_TRUE(opened);
            // The use step's Escape must have closed the dialog.
            EXPECT_FALSE(d.dialog->isVisible());
        }
    }
}

} // namespace
