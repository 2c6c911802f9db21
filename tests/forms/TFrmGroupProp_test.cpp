/*
 * Exercises the group-properties dialog against a tree holding two groups, Servers and Routers,
 * both inserted under the element with id 1. A case table drives new and edit sessions through OK
 * and expects a clashing name to be refused with one warning message, and an accepted name and
 * description to be written into the group. Other tests cover the focus after a refusal, the reset
 * for a new group, blank and empty names, help, a save-and-reopen round trip together with the
 * device dialog, and the dialog's height across showings.
 */
#include "forms/TFrmGroupProp.h"

#include "support/DialogFixture.h"
#include "qt/UserInput.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace {

// Each test gets a fresh fixture: the facade gets its roots and both groups before it is handed to
// the dialog, so name checks see both groups.
struct GroupDialog : ::testing::Test
{
    GroupDialog() : facade(nullptr, &fx.options, &fx.language), dialog(nullptr, &fx.language)
    {
        facade.createRoots();
        servers = addGroup("Servers");
        routers = addGroup("Routers");
        dialog.setTreeInterface(&facade);
        dialog.setPrompts(&fx.prompts);
    }

    LNGroup* addGroup(const std::string& name)
    {
        // Ownership passes to the facade; the raw pointer is returned for later checks.
        auto* group = new LNGroup(0, name);
        facade.insertGroup(std::unique_ptr<LNGroup>(group), facade.findById(1));
        return group;
    }

    // The cast is unchecked, so this relies on the element with id 2 being a group after
    // createRoots.
    std::string rootName() const { return static_cast<LNGroup*>(*facade.findById(2))->name(); }

    // Declared first because members are built in declaration order, and facade and dialog take
    // pointers into fx.
    DialogFixture fx;
    LNTreeInterface facade;
    TFrmGroupProp dialog;
    LNGroup* servers = nullptr;
    LNGroup* routers = nullptr;
};

TEST_F(GroupDialog, OnlyANameNoOtherGroupBearsIsAccepted)
{
    // Guards the root-name case: an empty root name would turn it into a test of the empty name.
    ASSERT_FALSE(rootName().empty());
    struct Case
    {
        const char* what;
        bool editServers;  // else a new group
        std::string name;
        // Whether OK should close the dialog as Accepted.
        bool accepted;
    };
    const Case cases[] = {
        {"new, like an existing group", false, "Servers", false},
        {"new, like a root group", false, rootName(), false},
        {"new, other letter case", false, "servers", true},
        // The blanks around a name are no part of it.
        {"new, surrounding blanks", false, " Servers ", false},
        {"new, unused", false, "Printers", true},
        {"edit, keeping its own name", true, "Servers", true},
        {"edit, taking another group's name", true, "Routers", false},
        {"edit, a new name", true, "Web servers", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so the message count below belongs to this case alone.
        fx.prompts.clear();
        std::unique_ptr<LNGroup> created;
        LNGroup* group = servers;
        const std::string before = servers->name();
        if (c.editServers)
            dialog.editGroup(servers);
        else {
            // The new group is owned here and never inserted, so only Servers, Routers and the
            // roots can clash with its name.
            created = dialog.newGroup(0, nullptr);
            group = created.get();
        }
        dialog.show();
        dialog.edtGroupName->setText(QString::fromStdString(c.name));
        dialog.edtGroupDescr->setText("described");
        dialog.btnOK->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        // A refusal keeps the dialog open, so visibility is the inverse of acceptance.
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(group->name(), c.name);
            EXPECT_EQ(group->description(), "described");
            EXPECT_TRUE(fx.prompts.shown().empty());
            EXPECT_TRUE(dialog.isModified());
        } else {
            // A refused new group keeps the empty name newGroup gave it.
            EXPECT_EQ(group->name(), c.editServers ? before : "");
            const auto boxes = fx.prompts.shown("message");
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].icon, UserPrompts::Icon::Warning);
            EXPECT_EQ(boxes[0].title, "Orvanta");
            EXPECT_EQ(boxes[0].text, fx.language.getText("GroupPropEnterUniqueName"));
            // Without this, a missing text key could make the comparison above pass between two
            // empty strings.
            EXPECT_FALSE(boxes[0].text.empty());
            // Closes the still-open dialog before the next case.
            dialog.btnCancel->click();
        }
        // Undoes an accepted rename so later cases still clash with Servers.
        if (c.editServers && c.accepted)
            servers->setName("Servers");
    }
}

// The refusal left the focus on OK, so the next space pressed OK again.
TEST_F(GroupDialog, AfterTheRefusalOfAUsedNameTheNameHasTheFocus)
{
    std::unique_ptr<LNGroup> created = dialog.newGroup(0, nullptr);
    dialog.show();
    QTest::mouseClick(dialog.edtGroupName, Qt::LeftButton);
    dialog.edtGroupName->selectAll();
    typeKeys(&dialog, "Servers");
    // A mouse click, unlike click(), moves the focus to OK as a user's click would.
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    ASSERT_EQ(fx.prompts.shown("message").size(), 1u);
    EXPECT_EQ(dialog.focusWidget(), dialog.edtGroupName);
    // End drops the selection, so " 2" is appended to the refused name.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_End);
    typeKeys(&dialog, " 2");
    EXPECT_EQ(dialog.edtGroupName->text(), "Servers 2");
    EXPECT_EQ(fx.prompts.shown("message").size(), 1u);
    // Return in the focused field confirms the dialog with the corrected name.
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(created->name(), "Servers 2");
}

TEST_F(GroupDialog, ANewGroupStartsFromTheDefaultsWhateverWasShownBefore)
{
    // An edit first, to leave a name, a label and a changed description for newGroup to clear.
    dialog.editGroup(servers);
    EXPECT_EQ(dialog.edtGroupName->text(), "Servers");
    EXPECT_EQ(dialog.lblWhat->text().toStdString(), fx.language.getText("GroupPropWhatView"));
    dialog.edtGroupDescr->setText("old text");

    std::unique_ptr<LNGroup> created(dialog.newGroup(0, servers));
    // The field shows a default name while the group itself stays unnamed until OK.
    EXPECT_EQ(dialog.edtGroupName->text(), "New Group");
    EXPECT_TRUE(dialog.edtGroupDescr->text().isEmpty());
    EXPECT_TRUE(created->name().empty());
    EXPECT_EQ(created->id(), 0);
    EXPECT_EQ(dialog.group(), created.get());
    EXPECT_EQ(dialog.lblWhat->text().toStdString(), fx.language.getText("GroupPropWhatNew"));
    EXPECT_EQ(dialog.lblInfo->text().toStdString(), fx.language.getText("GroupPropInfoNew"));
}

// A name of blanks typed over the old one is no name either: OK stays off.
TEST_F(GroupDialog, ANameOfBlanksCannotBeConfirmed)
{
    dialog.editGroup(servers);
    dialog.show();
    // Key events reach the field only once the window is exposed and the field has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.edtGroupName->setFocus();
    // Ctrl+A selects all, so the blanks replace the old name.
    QTest::keyClick(dialog.edtGroupName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.edtGroupName, "   ");
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    QTest::keyClicks(dialog.edtGroupName, "x");
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    dialog.btnCancel->click();
    EXPECT_EQ(servers->name(), "Servers");
}

TEST_F(GroupDialog, AnEmptyNameCannotBeConfirmed)
{
    dialog.editGroup(servers);
    dialog.show();
    // Only a change by the user counts as a modification; loading the group does not.
    EXPECT_FALSE(dialog.isModified());
    dialog.edtGroupName->clear();
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_TRUE(dialog.isModified());
    dialog.edtGroupName->setText("x");
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    dialog.btnCancel->click();
    EXPECT_EQ(servers->name(), "Servers");

    // Help still works after Cancel; the fixture records each request, and the second element is
    // its anchor.
    dialog.btnHelp->click();
    ASSERT_EQ(fx.helpShown().size(), 1u);
    EXPECT_EQ(fx.helpShown()[0].second, "anchor1");
}

} // namespace

#include "forms/IpAddressEdit.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmWinAuth.h"
#include "model/LNDevice.h"
#include "support/ProjectDocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QToolButton>

namespace {

TEST(DialogEditsInAProject, ReopenIntactAfterASave)
{
    DialogFixture fx;
    ProjectDocument first(fx.options, fx.language);
    TFrmGroupProp groups(nullptr, &fx.language);
    groups.setTreeInterface(&first.facade);
    std::unique_ptr<LNGroup> newGroup = groups.newGroup(0, nullptr);
    LNGroup* group = newGroup.get();
    groups.show();
    // Quotes, angle brackets and an ampersand check that the saved file escapes them and reads
    // them back.
    groups.edtGroupName->setText("Lab \"A\" <1>");
    groups.edtGroupDescr->setText("racks & cables");
    groups.btnOK->click();
    ASSERT_EQ(groups.result(), QDialog::Accepted);
    first.facade.insertGroup(std::move(newGroup), first.facade.findById(1));

    TFrmDeviceProp devices(nullptr, &fx.language);
    TFrmWinAuth auth(nullptr, &fx.language);
    devices.setTreeInterface(&first.facade);
    devices.setCredentialsDialog(&auth);
    std::unique_ptr<LNDevice> newDevice = devices.newDevice(0, group, -1);
    LNDevice* device = newDevice.get();
    devices.show();
    devices.edtDeviceName->setText("Printer 2");
    devices.cboDeviceType->setCurrentIndex(9);
    devices.edtDescription->setText("second floor");
    devices.edtHostName->setText("printer2.lab");
    devices.chbStaticIP->setChecked(true);
    devices.edtIPAddress->setText("192.0.2.44");
    // Zero-delay timer: it runs on a later pass of the event loop, which comes inside the loop the
    // tiAuth click starts, and fills and confirms the credentials.
    QTimer::singleShot(0, &auth, [&] {
        auth.edtUser->setText("svc");
        auth.edtPasswd->setText("p@ss word");
        auth.btnOK->click();
    });
    devices.tiAuth->click();
    devices.btnOK->click();
    ASSERT_EQ(devices.result(), QDialog::Accepted);
    first.facade.insertDevice(std::move(newDevice), first.facade.find(group));

    ASSERT_TRUE(first.saveAs(fx.file("lab.xml"))) << first.warnings;
    ProjectDocument second(fx.options, fx.language);
    ASSERT_TRUE(second.open(fx.file("lab.xml"))) << second.warnings;

    // Looked up by the id the original element got; dynamic_cast also checks that the type
    // survived.
    auto* groupAgain = dynamic_cast<LNGroup*>(second.element(group->id()));
    ASSERT_NE(groupAgain, nullptr);
    EXPECT_EQ(groupAgain->name(), "Lab \"A\" <1>");
    EXPECT_EQ(groupAgain->description(), "racks & cables");
    auto* deviceAgain = dynamic_cast<LNDevice*>(second.element(device->id()));
    ASSERT_NE(deviceAgain, nullptr);
    EXPECT_EQ(deviceAgain->name(), "Printer 2");
    EXPECT_EQ(deviceAgain->devType(), 9);
    EXPECT_EQ(deviceAgain->description(), "second floor");
    EXPECT_EQ(deviceAgain->hostName(), "printer2.lab");
    EXPECT_EQ(deviceAgain->ipAddress(), "192.0.2.44");
    // The static-IP box was checked, so name resolution must come back off.
    EXPECT_FALSE(deviceAgain->autoResolve());
    EXPECT_EQ(deviceAgain->user(), "svc");
    EXPECT_EQ(deviceAgain->password(), "p@ss word");
    EXPECT_EQ(second.facade.parentOf(deviceAgain), groupAgain);
}

} // namespace

// The dialog showed a stray strip below its buttons: it kept the height of
// an earlier showing or took a height the window system gave it. Whatever
// it shows and whatever size it is asked for, its buttons end its content.
TEST_F(GroupDialog, NoStripBelowTheButtons)
{
    // A long description gives the edit different content from a new group's.
    LNGroup lab(0, "lab");
    lab.setDescription("the test lab on the second floor, with the printers and the old switches");
    // Flushes posted layout requests and other events so sizes are final before they are measured.
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    };
    struct Step
    {
        const char* what;
        std::function<void()> run;
    };
    std::unique_ptr<LNGroup> made;
    const Step steps[] = {
        {"new group", [&] { made = dialog.newGroup(0, nullptr); }},
        {"edit", [&] { dialog.editGroup(&lab); }},
        {"taller, as a window system may make it", [&] { dialog.resize(dialog.width(), dialog.height() + 60); }},
        {"wider, as a window system may make it", [&] { dialog.resize(dialog.width() + 200, dialog.height()); }},
        {"new group again", [&] { made = dialog.newGroup(0, nullptr); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Hidden before each step so each show is a fresh showing.
        dialog.hide();
        step.run();
        dialog.show();
        settle();
        const QRect buttons(dialog.btnOK->mapTo(&dialog, QPoint(0, 0)), dialog.btnOK->size());
        // bottom() is inclusive, so with height 200 and buttons ending at row 188 the gap is
        // 200-1-188=11, which must equal the layout's bottom margin.
        EXPECT_EQ(dialog.height() - 1 - buttons.bottom(), dialog.layout()->contentsMargins().bottom());
        // The height must be what the layout needs at this width, so an extra 60 pixels from a
        // resize must be gone after the next show.
        EXPECT_EQ(dialog.height(), dialog.layout()->totalHeightForWidth(dialog.width()));
    }
}
