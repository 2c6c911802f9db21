/*
 * Exercises the action properties dialog through its controls, the way a user would. A fixture
 * builds one device with an HTTP monitor that carries a user and password, then attaches the
 * dialog and a message recorder to it. The helpers choose a kind, fill controls, press OK and hand
 * the resulting action to the monitor. The cases cover what each kind stores and reads back, when
 * OK is enabled, default names and texts, refusals at OK, macros, help, layout, the program
 * chooser and service listing. Modal runs are driven by a zero-delay timer queued before exec, so
 * the lambda runs inside the dialog's own event loop.
 */
#include "forms/TFrmActionProp.h"
#include "forms/ActionPropRules.h"

#include "common/Cryptography.h"

#include "forms/OrvDialogs.h"
#include "forms/DialogRows.h"
#include "forms/MacroButton.h"
#include "forms/NumberSpin.h"
#include "forms/PathEdit.h"
#include "forms/UserPrompts.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "project/LNActionXml.h"
#include "common/LCXmlDocument.h"
#include "support/DialogFixture.h"
#include "FakeSystemd.h"
#include "HeldServiceList.h"
#include "support/HeldListDriver.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include "qt/ScreenText.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <sys/stat.h>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Params = LNAction::Params;

class ActionPropTest : public ::testing::Test
{
public:
    // These monitor credentials are what the service kind copies when its own authentication box
    // is left unticked, which is why muser and mpass appear in several expected parameter maps.
    ActionPropTest() : device(1, nullptr, "host", "127.0.0.1"), monitor(2, &device, "web", MonitorHttp, 60)
    {
        monitor.setParam("user", "muser");
        monitor.setParam("x_passwd", "mpass");
        dialog.setMonitor(&monitor);
        // With the recorder set, the dialog's messages are counted by the fixture rather than
        // shown, and the refusal and listing tests rely on those counts.
        dialog.setPrompts(&fixture.prompts);
    }

    // The blank-text test uses a null result from this helper to tell a combo box from a line
    // edit, so asking for the wrong type is expected to give null.
    template <class T>
    T* c(const char* name) { return dialog.control<T>(name); }

    // A new action of the kind with the controls as `setup` leaves them,
    // confirmed with OK and given to the monitor.
    LNAction* made(int kind, const std::function<void(ActionPropTest&)>& setup = {})
    {
        dialog.newAction();
        dialog.chooseKind(kind);
        if (setup)
            setup(*this);
        // When the setup leaves OK disabled, Qt ignores the click. Callers then get whatever
        // action() holds, and nothing is added to the monitor when that is null.
        dialog.btnOK->click();
        LNAction* action = dialog.action();
        if (action)
            monitor.addAction(action);
        return action;
    }

    // What every named control of the common page and of `page` shows.
    std::map<std::string, QVariant> shown(int page)
    {
        std::map<std::string, QVariant> values;
        // Page 0 is the common page. It is read with the kind's page so that the name, the after
        // count and the alert text take part in the comparison too.
        for (int p : {0, page})
            for (QObject* child : dialog.pgcAction->widget(p)->findChildren<QObject*>()) {
                const QString name = child->objectName();
                const QVariant value = controlValue(child);
                // Children whose names start with qt_ are Qt's own internal widgets. They are
                // skipped, along with unnamed children and those with no readable value.
                if (!name.isEmpty() && !name.startsWith("qt_") && value.isValid())
                    values[name.toStdString()] = value;
            }
        // The colour toggles are read separately from the page children, by checked state.
        for (QAction* item : {dialog.tiGreen, dialog.tiRed, dialog.tiBlack})
            values[item->objectName().toStdString()] = item->isChecked();
        // The combo's edit text is kept under a key of its own, so the round-trip test can replace
        // it for the service kind, where the stored name is shorter than the text shown.
        values["cmbRSService.text"] = c<QComboBox>("cmbRSService")->currentText();
        return values;
    }

    // The program's dialogs with this action dialog and no other.
    OrvDialogs::Windows windows()
    {
        // Only the action window is filled in; every other window stays as a default-constructed
        // Windows has it.
        OrvDialogs::Windows w;
        w.action = &dialog;
        return w;
    }

    // Members are built in declaration order. The dialog's initialiser takes the fixture's
    // language and options, so the fixture must stay declared above the dialog.
    DialogFixture fixture;
    TFrmActionProp dialog{nullptr, &fixture.language, &fixture.options};
    LNDevice device;
    // The monitor's constructor takes the device's address, so the device is declared first.
    LNMonitor monitor;
};

// Each kind's page: what OK stores, and the same controls and parameters
// again after the action is reopened and confirmed unchanged.
TEST_F(ActionPropTest, EachKindsPageIsStoredAndReadBack)
{
    struct Case
    {
        int kind;
        std::function<void(ActionPropTest&)> setup;
        Params stored;
    };
    // Typed line breaks are stored as CR LF, which is why kind 1's message and kind 11's source
    // expect \r\n. Each list choice is stored as a word: index 1 of the message type gives error,
    // and index 4 of the event type gives audit_failure.
    const Case cases[] = {
        {1,
         [](ActionPropTest& t) {
             t.dialog.memAlertText->setPlainText("down\nnow");
             t.c<QLineEdit>("edtMessageCaption")->setText("Box");
             t.c<QComboBox>("cmbMessageType")->setCurrentIndex(1);
         },
         {{"message", "down\r\nnow"}, {"caption", "Box"}, {"type", "error"}}},
        {2,
         [](ActionPropTest& t) {
             t.dialog.memAlertText->setPlainText("%MONITOR_NAME%");
             t.c<QLineEdit>("edtLFName")->setText("/var/log/x.log");
         },
         {{"message", "%MONITOR_NAME%"}, {"file", "/var/log/x.log"}}},
        {3,
         [](ActionPropTest& t) {
             t.dialog.memAlertText->setPlainText("tray");
             t.c<QSpinBox>("edtPopupTimeout")->setValue(25);
         },
         {{"message", "tray"}, {"timeout", "25"}}},
        {4, [](ActionPropTest& t) { t.c<QLineEdit>("edtPSFile")->setText("/s/ding.wav"); }, {{"sound", "/s/ding.wav"}}},
        {5,
         [](ActionPropTest& t) {
             t.c<QLineEdit>("edtRAName")->setText("/bin/echo");
             t.c<QLineEdit>("edtRACmdLine")->setText("%MONITOR_NAME% -v");
             t.c<QLineEdit>("edtRAWorkingPath")->setText("/tmp");
         },
         {{"application", "/bin/echo"}, {"cmd_line", "%MONITOR_NAME% -v"}, {"path", "/tmp"}}},
        {6,
         [](ActionPropTest& t) {
             t.dialog.memAlertText->setPlainText("body");
             t.c<QLineEdit>("edtSubject")->setText("subj");
             t.c<QLineEdit>("edtSender")->setText("Mon <mon@example.org>");
             t.c<QLineEdit>("edtRecipient")->setText("ops@example.org");
             t.c<QRadioButton>("radMailOptions")->setChecked(true);
         },
         {{"message", "body"}, {"subject", "subj"}, {"from", "Mon <mon@example.org>"}, {"to", "ops@example.org"},
          {"transport", "options"}}},
        {7,
         [](ActionPropTest& t) {
             t.dialog.memAlertText->setPlainText("im");
             t.c<QLineEdit>("edtJabberId")->setText("ops@im.example.org");
             t.c<QLineEdit>("edtJabberSubject")->setText("alert");
         },
         {{"message", "im"}, {"to", "ops@im.example.org"}, {"subject", "alert"}}},
        {8,
         [](ActionPropTest& t) {
             t.dialog.memAlertText->setPlainText("event");
             t.c<QComboBox>("cmbELType")->setCurrentIndex(4);
         },
         {{"message", "event"}, {"type", "audit_failure"}}},
        {9,
         [](ActionPropTest& t) {
             // click() rather than setChecked, so the toggle's handler runs and the user and
             // password fields are enabled before they are filled.
             t.c<QCheckBox>("chbRCAuth")->click();
             t.c<QLineEdit>("edtRCUser")->setText("admin");
             t.c<QLineEdit>("edtRCPasswd")->setText("secret");
             t.c<QSpinBox>("edtRCTimeout")->setValue(30);
             t.dialog.memAlertText->setPlainText("bye");
             t.c<QRadioButton>("radRCShutdown")->setChecked(true);
             t.c<QCheckBox>("chbRCForce")->setChecked(true);
         },
         {{"user", "admin"}, {"x_passwd", "secret"}, {"auth", "true"}, {"timeout", "30"}, {"message", "bye"},
          {"shutdown", "set"}, {"force", "set"}}},
        {10,
         [](ActionPropTest& t) {
             // Only the part before the bracketed description is stored as the service name. With
             // authentication unticked, the monitor's user and password are copied and the message
             // is stored empty.
             t.c<QComboBox>("cmbRSService")->setEditText("ssh.service [OpenBSD Secure Shell server]");
         },
         {{"user", "muser"}, {"x_passwd", "mpass"}, {"auth", "false"}, {"message", ""}, {"service", "ssh.service"}}},
        {11,
         [](ActionPropTest& t) {
             t.c<QSpinBox>("edtESTimeout")->setValue(5);
             t.c<QPlainTextEdit>("memESSource")->setPlainText("function Go()\n{\n}\n");
             t.c<QLineEdit>("edtESMain")->setText("Go()");
         },
         {{"timeout", "5"}, {"type", "jscript"}, {"source", "function Go()\r\n{\r\n}\r\n"}, {"main", "Go()"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        dialog.newAction();
        dialog.chooseKind(k.kind);
        dialog.edtAfter->setValue(2);
        // A new action starts with red ticked, so adding black gives red and black with green off,
        // as checked after OK.
        dialog.tiBlack->setChecked(true);
        k.setup(*this);
        ASSERT_TRUE(dialog.btnOK->isEnabled());
        std::map<std::string, QVariant> before = shown(k.kind);
        dialog.btnOK->click();
        LNAction* action = dialog.action();
        ASSERT_NE(action, nullptr);
        // addAction must accept the action, so its name has to be unique in the monitor at that
        // point.
        ASSERT_TRUE(monitor.addAction(action));
        EXPECT_EQ(action->type(), k.kind);
        EXPECT_EQ(action->params(), k.stored);
        EXPECT_TRUE(action->red());
        EXPECT_TRUE(action->black());
        EXPECT_FALSE(action->green());
        EXPECT_EQ(action->after(), 2);

        // Another use between, so nothing of the page is left over.
        dialog.newAction();
        // k.kind % 11 + 1 is always another kind in 1..11; for example, 11 wraps to 1 and 3 gives
        // 4.
        dialog.chooseKind(k.kind % 11 + 1);
        dialog.editAction(action);
        EXPECT_EQ(dialog.currentPage(), k.kind);
        // The image index is one above the kind; kind 0 shows image 1, as the OK test checks.
        EXPECT_EQ(dialog.actionImage(), k.kind + 1);
        std::map<std::string, QVariant> after = shown(k.kind);
        if (k.kind == 10)  // the list entry comes back as the name alone
            before["cmbRSService.text"] = "ssh.service";
        // Identified by name and kind, neither of which an edit may change.
        before.erase("edtActionName");
        after.erase("edtActionName");
        EXPECT_EQ(after, before);
        // OK on an unchanged edit must write the same map back, so reading every kind's page and
        // writing it again give the same result.
        dialog.btnOK->click();
        EXPECT_EQ(action->params(), k.stored);
    }
}

TEST_F(ActionPropTest, OkFollowsTheNameTheKindAndTheTextsTheKindNeeds)
{
    struct Case
    {
        const char* name;
        int kind;
        std::function<void(ActionPropTest&)> setup;
        bool ok;
    };
    // The two pointers are captured by value. They point at string literals, so the returned
    // setter stays valid after text returns.
    auto text = [](const char* control, const char* value) {
        return [control, value](ActionPropTest& t) { t.c<QLineEdit>(control)->setText(value); };
    };
    // Kind 0 is the select-new-action entry and never enables OK, even with a name. Kinds 1, 3, 8
    // and 9 need nothing beyond the proposed name. The script kind starts from a template that
    // already names its main function, so only clearing that field disables OK.
    const Case cases[] = {
        {"no kind, a name", 0, text("edtActionName", "x"), false},
        {"message box", 1, {}, true},
        {"message box without a name", 1, text("edtActionName", ""), false},
        {"file line without a file", 2, {}, false},
        {"file line with a file", 2, text("edtLFName", "/tmp/f"), true},
        {"balloon", 3, {}, true},
        {"sound without a file", 4, {}, false},
        {"program with a path", 5, text("edtRAName", "/bin/true"), true},
        {"mail without a sender", 6, text("edtRecipient", "a@b"), false},
        {"mail without a recipient", 6, text("edtSender", "a@b"), false},
        {"mail with both",
         6,
         [](ActionPropTest& t) {
             t.c<QLineEdit>("edtRecipient")->setText("a@b");
             t.c<QLineEdit>("edtSender")->setText("c@d");
         },
         true},
        {"jabber without an address", 7, {}, false},
        {"event log", 8, {}, true},
        {"restart computer", 9, {}, true},
        {"service left empty", 10, {}, false},
        {"service typed", 10, [](ActionPropTest& t) { t.c<QComboBox>("cmbRSService")->setEditText("cron"); }, true},
        {"script without a main function", 11, text("edtESMain", ""), false},
        {"script with its template", 11, {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dialog.newAction();
        // Each round starts from newAction, which must turn OK off again whatever the previous
        // case left behind.
        EXPECT_FALSE(dialog.btnOK->isEnabled());
        dialog.chooseKind(k.kind);
        if (k.setup)
            k.setup(*this);
        EXPECT_EQ(dialog.btnOK->isEnabled(), k.ok);
    }
    // Back to "Select new action" after a kind: OK and "Action" go off.
    dialog.newAction();
    dialog.chooseKind(1);
    ASSERT_TRUE(dialog.btnOK->isEnabled());
    dialog.chooseKind(0);
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    EXPECT_FALSE(dialog.tiAction->isEnabled());
    // Kind 0 shows image 1, one above its number like every other kind.
    EXPECT_EQ(dialog.actionImage(), 1);
}

// Blanks typed into the action's name or a text its kind needs name
// nothing: a file line to "   " went black at its first run. OK stays off
// until a real text is typed.
TEST_F(ActionPropTest, TextsOfBlanksNameNothing)
{
    struct Case
    {
        int kind;
        const char* field;
    };
    const Case cases[] = {
        {1, "edtActionName"}, {2, "edtLFName"},  {4, "edtPSFile"},   {5, "edtRAName"},    {6, "edtRecipient"},
        {6, "edtSender"},     {7, "edtJabberId"}, {10, "cmbRSService"}, {11, "edtESMain"},
    };
    // Shown and exposed, because the blanks are typed as real key events that need a focused,
    // visible target.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        dialog.newAction();
        dialog.chooseKind(k.kind);
        // Every needed text given, then the one under test typed over.
        for (const char* needed : ActionPropRules::requiredTexts(k.kind)) {
            if (auto* box = c<QComboBox>(needed))
                box->setEditText("x");
            else
                c<QLineEdit>(needed)->setText("x");
        }
        ASSERT_TRUE(dialog.btnOK->isEnabled());
        auto* box = c<QComboBox>(k.field);
        // For the service combo the keys go to its line edit, which is where typing happens.
        QWidget* target = box ? static_cast<QWidget*>(box->lineEdit()) : c<QWidget>(k.field);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        // Ctrl+A selects the whole text, so the three blanks replace it instead of being appended.
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(target, "   ");
        EXPECT_FALSE(dialog.btnOK->isEnabled());
        // Appending y gives three blanks then y, which counts as a real text: a text made only of
        // blanks is refused, leading blanks are not.
        QTest::keyClicks(target, "y");
        EXPECT_TRUE(dialog.btnOK->isEnabled());
    }
}

TEST_F(ActionPropTest, DefaultNameTakesTheFirstFreeNumberOfTheMonitor)
{
    // The proposed name is the kind's text followed by the lowest bracketed number that no action
    // of the monitor uses with that text.
    LNAction* first = made(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Show message [1]");
    LNAction* second = made(1);
    EXPECT_EQ(second->name(), "Show message [2]");
    dialog.newAction();
    dialog.chooseKind(1);
    EXPECT_EQ(dialog.edtActionName->text(), "Show message [3]");
    // Kinds are counted separately, so the log file kind starts again at [1].
    dialog.chooseKind(2);
    EXPECT_EQ(dialog.edtActionName->text(), "Write to log file [1]");
    // With [1] removed and [2] still present, the next proposal is [1] rather than [3]: the first
    // gap is taken, not one past the highest number.
    monitor.removeAction(first);
    dialog.chooseKind(1);
    EXPECT_EQ(dialog.edtActionName->text(), "Show message [1]");
}

// The proposed name is built from the kind's text as the list shows it,
// in the language of the moment.
TEST_F(ActionPropTest, DefaultNameUsesTheTranslatedKindText)
{
    // The language file translates only the entry this test expects for kind 1. Kind 2 has no
    // entry, so its proposed name keeps the English text.
    std::ofstream(fixture.file("languages/testish.ini"))
        << "[Translation]\nName=testish\n[ActionPropWindow.Captions]\ncmbActionType2=Nachricht zeigen\n";
    fixture.language.loadLanguage("testish");
    dialog.newAction();
    dialog.chooseKind(1);
    EXPECT_EQ(dialog.edtActionName->text(), "Nachricht zeigen [1]");
    dialog.chooseKind(2);
    EXPECT_EQ(dialog.edtActionName->text(), "Write to log file [1]");
}

TEST_F(ActionPropTest, NewActionStartsFromTheDefaults)
{
    // These option values seed a new mail action's body and subject once kind 6 is chosen.
    fixture.options.setString("mail_body", "Mail of %MONITOR_NAME%");
    fixture.options.setString("mail_subject", "Orvanta alert");
    dialog.newAction();
    EXPECT_EQ(dialog.action(), nullptr);
    EXPECT_TRUE(dialog.isNewMode());
    EXPECT_EQ(dialog.currentPage(), 0);
    EXPECT_TRUE(dialog.tiCommon->isChecked());
    EXPECT_FALSE(dialog.tiAction->isEnabled());
    EXPECT_TRUE(dialog.tiRed->isChecked());
    EXPECT_FALSE(dialog.tiGreen->isChecked());
    EXPECT_EQ(dialog.edtAfter->value(), 1);
    // Before a kind is chosen, the alert text is disabled and shows the no-alert notice. Choosing
    // kind 1 swaps in the standard alert message, and kind 4 disables the field again.
    EXPECT_FALSE(dialog.memAlertText->isEnabled());
    EXPECT_EQ(dialog.memAlertText->toPlainText().toStdString(), fixture.language.getText("ActionPropNoAlertMessage"));
    EXPECT_EQ(c<QLineEdit>("edtMessageCaption")->text(), "Orvanta");
    EXPECT_EQ(c<QSpinBox>("edtPopupTimeout")->value(), 10);
    EXPECT_TRUE(c<QRadioButton>("radMailAuto")->isChecked());
    EXPECT_TRUE(c<QRadioButton>("radRCRestart")->isChecked());
    EXPECT_FALSE(c<QCheckBox>("chbRCAuth")->isChecked());
    EXPECT_FALSE(c<QLineEdit>("edtRCUser")->isEnabled());

    dialog.chooseKind(1);
    EXPECT_TRUE(dialog.memAlertText->isEnabled());
    EXPECT_EQ(dialog.memAlertText->toPlainText().toStdString(), fixture.language.getText("ActionPropAlertMessage"));
    dialog.chooseKind(6);
    EXPECT_EQ(dialog.memAlertText->toPlainText(), "Mail of %MONITOR_NAME%");
    EXPECT_EQ(c<QLineEdit>("edtSubject")->text(), "Orvanta alert");
    dialog.chooseKind(4);
    EXPECT_FALSE(dialog.memAlertText->isEnabled());

    // Cancel makes nothing.
    dialog.chooseKind(1);
    // Cancel after a kind is chosen must still leave action() null and the monitor empty.
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.action(), nullptr);
    EXPECT_EQ(monitor.actionCount(), 0);
}

// VBScript was offered and failed only when the action ran. A new script
// is JScript, and VBScript is not among the choices; an old action that
// names VBScript shows it, as stored, with the reason it cannot run, and OK
// keeps what the project holds.
TEST_F(ActionPropTest, OnlyRunnableScriptsAreOfferedAndAStoredVBScriptIsKept)
{
    // Shown, so that isVisible reports each control's real state rather than always false.
    dialog.show();
    LNAction* js = made(11, [](ActionPropTest& t) {
        t.dialog.tiAction->trigger();
        EXPECT_EQ(t.dialog.currentPage(), 11);
        EXPECT_TRUE(t.c<QRadioButton>("radESJScript")->isVisible());
        EXPECT_FALSE(t.c<QRadioButton>("radESVBScript")->isVisible());
        EXPECT_FALSE(t.c<QLabel>("lblESNotRunnable")->isVisible());
    });
    ASSERT_NE(js, nullptr);
    const Params p = js->params();
    EXPECT_EQ(p.at("type"), "jscript");
    EXPECT_EQ(p.at("main"), "Main()");
    // rfind with position 0 tests that the source starts with the Main function's header.
    EXPECT_EQ(p.at("source").rfind("function Main()\r\n", 0), 0u) << p.at("source");
    EXPECT_EQ(p.count("message"), 0u);

    // Built through the factory rather than the dialog, so it can hold a script type that the
    // dialog no longer offers.
    LNAction* vb = LNActionFactory::create(11, &monitor);
    vb->setName("old script");
    const Params stored = {{"type", "vbscript"}, {"timeout", "10"}, {"main", "Other"},
                           {"source", "function Other\r\nend function\r\n"}};
    for (const auto& [key, value] : stored)
        vb->setParam(key, value);
    monitor.addAction(vb);
    dialog.editAction(vb);
    dialog.show();
    // Lets the shown dialog finish updating before visibility and layout are read.
    QApplication::processEvents();
    auto* vbscript = c<QRadioButton>("radESVBScript");
    EXPECT_TRUE(vbscript->isVisible());
    EXPECT_TRUE(vbscript->isChecked());
    // The stored choice is shown and checked but disabled, so the user cannot pick it again once
    // it is left.
    EXPECT_FALSE(vbscript->isEnabled());
    auto* why = c<QLabel>("lblESNotRunnable");
    EXPECT_TRUE(why->isVisible());
    EXPECT_NE(why->text().indexOf("VBScript cannot run on this computer"), -1);
    const std::vector<std::string> cut = ScreenText::cutTexts(dialog.pgcAction->currentWidget());
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    // The source is shown with LF line ends, although it is stored with CR LF.
    EXPECT_EQ(c<QPlainTextEdit>("memESSource")->toPlainText(), "function Other\nend function\n");
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    // OK on the untouched page writes back exactly the stored map, vbscript type and all.
    EXPECT_EQ(vb->params(), stored);

    // Choosing JScript is the user's own change: the reason goes with it.
    dialog.editAction(vb);
    dialog.show();
    auto* jscript = c<QRadioButton>("radESJScript");
    QTest::mouseClick(jscript, Qt::LeftButton, Qt::NoModifier, QPoint(6, jscript->height() / 2));
    // The reason label belongs to the stored VBScript choice, so it hides as soon as JScript is
    // picked.
    EXPECT_FALSE(why->isVisible());
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(vb->params().at("type"), "jscript");
}

// A new e-mail action had an empty body when the options give none, so a
// test mail went out empty: it says which monitor changed to what.
TEST_F(ActionPropTest, ANewMailSaysWhichMonitorChangedToWhat)
{
    fixture.options.setString("mail_body", "");
    fixture.options.setString("mail_subject", "");
    LNAction* mail = made(6, [](ActionPropTest& t) {
        QTest::keyClicks(t.c<QLineEdit>("edtSender"), "orv@orv.test");
        QTest::keyClicks(t.c<QLineEdit>("edtRecipient"), "bob@orv.test");
    });
    ASSERT_NE(mail, nullptr);
    const Params p = mail->params();
    // With both options empty, the body falls back to the language's standard alert message and
    // the subject to a fixed line of macros.
    EXPECT_EQ(p.at("message"), fixture.language.getText("ActionPropAlertMessage"));
    EXPECT_EQ(p.at("subject"), "%MONITOR_NAME% on %DEVICE_NAME% is %MONITOR_COLOR%");
    // Both name the monitor and its colour by their macros.
    for (const std::string& text : {p.at("message"), p.at("subject")}) {
        EXPECT_NE(text.find("%MONITOR_NAME%"), std::string::npos) << text;
        EXPECT_NE(text.find("%MONITOR_COLOR%"), std::string::npos) << text;
    }
}

// Blanks typed around an address were stored with it: the mail then looked
// for a server of "orv.test " and found none. They are dropped at OK.
TEST_F(ActionPropTest, BlanksAroundAddressesAreNotStored)
{
    LNAction* mail = made(6, [](ActionPropTest& t) {
        QTest::keyClicks(t.c<QLineEdit>("edtSender"), " orv@orv.test");
        QTest::keyClicks(t.c<QLineEdit>("edtRecipient"), "bob@orv.test  ");
    });
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->params().at("from"), "orv@orv.test");
    EXPECT_EQ(mail->params().at("to"), "bob@orv.test");
    // The instant-message address is trimmed at both ends in the same way.
    LNAction* message = made(7, [](ActionPropTest& t) { QTest::keyClicks(t.c<QLineEdit>("edtJabberId"), " ann@orv.test "); });
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->params().at("to"), "ann@orv.test");
}

TEST_F(ActionPropTest, EditKeepsWhatTheKindDoesNotWriteAndRestartsTheCount)
{
    struct Case
    {
        int kind;
        Params stored;      // before the edit
        Params afterOk;     // after OK on the unchanged dialog
    };
    // Each row pairs stored parameters with what OK writes on an untouched page. A type missing
    // from the page's list comes back as information. Keys a kind does not write, such as message
    // for kinds 4 and 5, survive. Kind 5 adds an empty cmd_line and path. Kind 10 empties message,
    // writes auth false and takes the monitor's credentials. Kind 6 writes options for the stored
    // transport and adds an empty message and subject.
    const Case cases[] = {
        {1, {{"message", "m"}, {"type", "Loud"}, {"caption", "c"}}, {{"message", "m"}, {"type", "information"}, {"caption", "c"}}},
        {8, {{"message", "m"}, {"type", "critical"}}, {{"message", "m"}, {"type", "information"}}},
        {4, {{"sound", "/a.wav"}, {"message", "old"}}, {{"sound", "/a.wav"}, {"message", "old"}}},
        {5, {{"application", "/bin/true"}, {"message", "old"}},
         {{"application", "/bin/true"}, {"cmd_line", ""}, {"path", ""}, {"message", "old"}}},
        {10, {{"service", "cron"}, {"message", "old"}, {"auth", "yes"}, {"user", "u"}},
         {{"service", "cron"}, {"message", ""}, {"auth", "false"}, {"user", "muser"}, {"x_passwd", "mpass"}}},
        {6, {{"to", "a@b"}, {"from", "c@d"}, {"transport", "AUTO"}},
         {{"to", "a@b"}, {"from", "c@d"}, {"transport", "options"}, {"message", ""}, {"subject", ""}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        LNAction* action = LNActionFactory::create(k.kind, &monitor);
        ASSERT_NE(action, nullptr);
        action->setName("kept");
        action->setAfter(3);
        action->setRed(true);
        action->setEnabled(false);
        for (const auto& [key, value] : k.stored)
            action->setParam(key, value);
        ASSERT_TRUE(monitor.addAction(action));
        // Two runs are counted so that the reset after OK can be seen.
        action->countRun(ColorRed);
        action->countRun(ColorRed);

        dialog.editAction(action);
        EXPECT_FALSE(dialog.isNewMode());
        EXPECT_FALSE(dialog.cmbActionType->isEnabled());
        EXPECT_FALSE(dialog.edtActionName->isEnabled());
        EXPECT_TRUE(dialog.btnOK->isEnabled());
        // The alert text is editable for every listed kind except 4, 5 and 10.
        EXPECT_EQ(dialog.memAlertText->isEnabled(), k.kind != 4 && k.kind != 5 && k.kind != 10);
        dialog.btnOK->click();
        EXPECT_EQ(dialog.action(), action);
        EXPECT_EQ(action->params(), k.afterOk);
        EXPECT_EQ(action->name(), "kept");
        EXPECT_EQ(action->after(), 3);
        EXPECT_FALSE(action->enabled());
        // After OK, the run count returns to 0 and the last colour to -1, so confirming an edit
        // restarts the action's counting.
        EXPECT_EQ(action->runCount(), 0);
        EXPECT_EQ(action->lastColor(), -1);
    }
}

// A password too long for the project file was taken, and every later
// save and close failed on it. OK refuses it on the kind's page with the
// focus in the field; unticked, the monitor's own password is refused the
// same way, with the focus on the box that lets another be given.
TEST_F(ActionPropTest, APasswordTooLongToStoreIsRefusedAtOk)
{
    const std::string tooLong(kMaxStoredPassword + 1, 'p');
    for (const char* p : {"RC", "RS"}) {
        SCOPED_TRACE(p);
        // RC stands for kind 9 and RS for kind 10; their controls share the same name pattern.
        const int kind = std::string(p) == "RC" ? 9 : 10;
        auto* auth = c<QCheckBox>(("chb" + std::string(p) + "Auth").c_str());
        auto* field = c<QLineEdit>(("edt" + std::string(p) + "Passwd").c_str());
        for (bool own : {true, false}) {
            SCOPED_TRACE(own ? "typed" : "the monitor's");
            // In the own case, the monitor's password is valid and the typed one is too long.
            // Otherwise the monitor's password is the one that is too long.
            monitor.setParam("x_passwd", own ? "mpass" : tooLong);
            dialog.newAction();
            dialog.chooseKind(kind);
            const std::size_t said = fixture.prompts.shown("message").size();
            bool shown = false;
            int page = -1;
            bool marked = false;
            QWidget* focus = nullptr;
            if (kind == 10)
                c<QComboBox>("cmbRSService")->setEditText("cron");
            // Queued before exec, so it runs inside the modal loop. It records the state after the
            // refused OK, corrects the input and presses OK again so that exec returns Accepted.
            QTimer::singleShot(0, &dialog, [&] {
                // The box is ticked for a typed password and unticked to fall back on the
                // monitor's.
                if (own != auth->isChecked())
                    auth->click();
                if (own) {
                    QTest::mouseClick(field, Qt::LeftButton);
                    QTest::keyClicks(field, QString::fromStdString(tooLong));
                }
                // OK pressed from the Common page: the refusal brings the
                // kind's page back, and the bar marks it.
                dialog.tiCommon->trigger();
                dialog.btnOK->click();
                shown = dialog.isVisible();
                page = dialog.pgcAction->currentIndex();
                marked = dialog.tiAction->isChecked() && !dialog.tiCommon->isChecked();
                focus = dialog.focusWidget();
                if (own) {
                    // End then Backspace drops one character, leaving exactly kMaxStoredPassword
                    // characters, which must be accepted; the stored value is therefore
                    // tooLong.substr(1).
                    QTest::keyClick(field, Qt::Key_End);
                    QTest::keyClick(field, Qt::Key_Backspace);
                } else {
                    // Giving the monitor a valid password is the only change needed when the box
                    // stays unticked.
                    monitor.setParam("x_passwd", "mpass");
                }
                dialog.btnOK->click();
            });
            EXPECT_EQ(dialog.exec(), QDialog::Accepted);
            ASSERT_EQ(fixture.prompts.shown("message").size(), said + 1);
            EXPECT_EQ(fixture.prompts.shown("message").back().text, unstorablePasswordText());
            EXPECT_TRUE(shown);
            EXPECT_EQ(page, kind);
            EXPECT_TRUE(marked) << "the page bar still marks Common";
            EXPECT_EQ(focus, own ? static_cast<QWidget*>(field) : static_cast<QWidget*>(auth));
            LNAction* action = dialog.action();
            ASSERT_NE(action, nullptr);
            monitor.addAction(action);
            EXPECT_EQ(LNAction::value(action->params(), "x_passwd"), own ? tooLong.substr(1) : "mpass");
        }
    }
}

// A stored "after" of "+2" showed as 1 and OK wrote "1" back. The stored
// text is shown as it stands, OK refuses it on its field until it is
// changed, and Cancel leaves the action's saved text byte for byte; typed
// over, the number is stored.
TEST_F(ActionPropTest, AStoredCountThatIsNoNumberIsShownAsItStandsAndRefusedAtOk)
{
    const ScramblerKey key;
    // Serialises the action to an XML string, so the state before and after can be compared
    // exactly.
    const auto saved = [&](const LNAction& a) {
        LCXmlDocument doc;
        LNActionXml::save(a, doc.createRoot("Monitor"), key);
        return doc.toString();
    };
    // Each value would read as a number but is not in the form the dialog writes back.
    for (const char* stored : {"+2", "02", "1e3", " 2"}) {
        SCOPED_TRACE(stored);
        LNAction* action = made(2, [](ActionPropTest& t) { t.c<QLineEdit>("edtLFName")->setText("/tmp/a"); });
        ASSERT_NE(action, nullptr);
        LCXmlDocument file;
        // Loading from XML is the only way to set after to a raw text that the setters would not
        // accept.
        file.parse(std::string("<Action name='log' red='true' after='") + stored + "'/>");
        LNActionXml::load(*action, file.root(), key);
        const std::string before = saved(*action);
        auto* after = c<NumberSpin>("edtAfter");

        dialog.editAction(action);
        QString shown;
        bool open = false;
        bool focused = false;
        const std::size_t said = fixture.prompts.shown("message").size();
        QTimer::singleShot(0, &dialog, [&] {
            // The spin box's shown text is read before anything can be typed over it.
            shown = after->shownText();
            dialog.tiAction->trigger();
            dialog.btnOK->click();
            open = dialog.isVisible();
            QWidget* focus = dialog.focusWidget();
            // Focus may sit on the spin box's inner editor, so a descendant of the field counts as
            // focus on the field.
            focused = focus == after || after->isAncestorOf(focus);
            dialog.btnCancel->click();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(shown.toStdString(), stored);
        EXPECT_TRUE(open);
        EXPECT_TRUE(focused);
        ASSERT_EQ(fixture.prompts.shown("message").size(), said + 1);
        // The refusal message must quote the stored text exactly, in double quotes.
        EXPECT_NE(fixture.prompts.shown("message").back().text.find(std::string("\"") + stored + "\""),
                  std::string::npos)
            << fixture.prompts.shown("message").back().text;
        EXPECT_EQ(saved(*action), before);

        dialog.editAction(action);
        QTimer::singleShot(0, &dialog, [&] {
            after->setFocus();
            after->selectAll();
            QTest::keyClicks(after, "3");
            dialog.btnOK->click();
            // If OK were refused, Cancel ends exec, so the test fails on the Accepted check
            // instead of hanging.
            if (dialog.isVisible())
                dialog.btnCancel->click();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(action->after(), 3);
        LCXmlDocument back;
        back.parse(saved(*action));
        // The saved attribute is re-read from the serialised document, not only through after().
        EXPECT_EQ(back.root().firstChild().attribute("after"), "3");
    }
}

TEST_F(ActionPropTest, CancelledEditLeavesTheActionAlone)
{
    LNAction* action = made(2, [](ActionPropTest& t) { t.c<QLineEdit>("edtLFName")->setText("/tmp/a"); });
    action->countRun(ColorRed);
    const Params before = action->params();
    dialog.editAction(action);
    c<QLineEdit>("edtLFName")->setText("/tmp/b");
    dialog.memAlertText->setPlainText("changed");
    dialog.btnCancel->click();
    EXPECT_EQ(action->params(), before);
    // The count stays at 1: only OK restarts counting, as the edit test shows.
    EXPECT_EQ(action->runCount(), 1);
}

TEST_F(ActionPropTest, MacroMenuWritesOnlyIntoAnAlertTextInUse)
{
    // Kind 5 leaves the alert text disabled, so neither a macro nor the default entry may change
    // the notice shown there.
    dialog.newAction();
    dialog.chooseKind(5);
    const QString notice = dialog.memAlertText->toPlainText();
    dialog.tbtMacros->macroItem("%RESULT%")->trigger();
    dialog.tbtMacros->defaultItem()->trigger();
    EXPECT_EQ(dialog.memAlertText->toPlainText(), notice);

    dialog.chooseKind(2);
    dialog.memAlertText->setPlainText("at ");
    // With the cursor at the end, the macro is inserted after the existing text.
    dialog.memAlertText->moveCursor(QTextCursor::End);
    dialog.tbtMacros->macroItem("%HOST_NAME%")->trigger();
    EXPECT_EQ(dialog.memAlertText->toPlainText(), "at %HOST_NAME%");
    // The default entry replaces the whole text with the language's standard alert message.
    dialog.tbtMacros->defaultItem()->trigger();
    EXPECT_EQ(dialog.memAlertText->toPlainText().toStdString(), fixture.language.getText("ActionPropAlertMessage"));
}

TEST_F(ActionPropTest, PagesAndHelpTopics)
{
    dialog.newAction();
    dialog.chooseKind(7);
    dialog.tiAction->trigger();
    EXPECT_EQ(dialog.currentPage(), 7);
    EXPECT_FALSE(dialog.tiCommon->isChecked());
    // Help on the kind page asks for the action description topic with the kind's anchor (anchor7
    // here); help on the common page asks for the actions topic at anchor1.
    dialog.btnHelp->click();
    dialog.tiCommon->trigger();
    EXPECT_EQ(dialog.currentPage(), 0);
    EXPECT_FALSE(dialog.tiAction->isChecked());
    dialog.btnHelp->click();
    ASSERT_EQ(fixture.helpShown().size(), 2u);
    EXPECT_NE(fixture.helpShown()[0].first.find("actdesc"), std::string::npos);
    EXPECT_EQ(fixture.helpShown()[0].second, "anchor7");
    EXPECT_NE(fixture.helpShown()[1].first.find("actions"), std::string::npos);
    EXPECT_EQ(fixture.helpShown()[1].second, "anchor1");
}

// "sec" and "time(s) in a row" stood on rows of their own below their
// fields; every field of every kind's page has its caption beside it and
// no text is cut.
TEST_F(ActionPropTest, UnitsAndCaptionsSitBesideTheirFields)
{
    dialog.newAction();
    dialog.show();
    auto settle = [] {
        // Posted layout requests are flushed first, so that geometry read afterwards reflects the
        // current page.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    };
    // Holds when both widgets are visible, the right one starts at or past the left one's right
    // edge, and its vertical centre lies within the left one's top and bottom.
    auto beside = [this](const char* left, const char* right) {
        QWidget* l = c<QWidget>(left);
        QWidget* r = c<QWidget>(right);
        const QRect a(l->mapTo(&dialog, QPoint(0, 0)), l->size());
        const QRect b(r->mapTo(&dialog, QPoint(0, 0)), r->size());
        return l->isVisible() && r->isVisible() && b.left() >= a.right() && b.center().y() >= a.top() &&
               b.center().y() <= a.bottom();
    };
    settle();
    EXPECT_TRUE(beside("edtAfter", "lblAfter"));
    for (int kind = 1; kind <= 11; ++kind) {
        SCOPED_TRACE(kind);
        dialog.chooseKind(kind);
        dialog.tiAction->trigger();
        settle();
        QWidget* page = dialog.pgcAction->currentWidget();
        ASSERT_EQ(dialog.currentPage(), kind);
        for (QWidget* input : ScreenText::visibleInputs(page))
            EXPECT_NE(ScreenText::captionBeside(page, input), nullptr) << input->objectName().toStdString();
        const std::vector<std::string> cut = ScreenText::cutTexts(&dialog);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
    const std::pair<int, const char*> seconds[] = {{3, "edtPopupTimeout"}, {9, "edtRCTimeout"}, {11, "edtESTimeout"}};
    for (const auto& [kind, field] : seconds) {
        dialog.chooseKind(kind);
        dialog.tiAction->trigger();
        settle();
        // field + 3 skips the edt prefix, so edtPopupTimeout is paired with lblPopupTimeoutSec.
        EXPECT_TRUE(beside(field, (std::string("lbl") + (field + 3) + "Sec").c_str())) << field;
    }
}

TEST_F(ActionPropTest, ProgramChooserOffersExecutables)
{
    dialog.newAction();
    dialog.chooseKind(5);
    // Queues the answer for the next open-file request, so browse returns without a real chooser.
    fixture.prompts.choose("/usr/bin/env");
    c<PathEdit>("edtRAName")->browse();
    const auto opened = fixture.prompts.shown("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].filter, UserPrompts::kExecutablesFilter);
    EXPECT_EQ(c<QLineEdit>("edtRAName")->text(), "/usr/bin/env");
    EXPECT_TRUE(dialog.btnOK->isEnabled());
}

// The chooser listed nothing, not even folders, so no program could be
// picked: it lists the folders and the programs of the folder it starts in.
TEST(ActionPropChooser, TheProgramChooserListsFoldersAndProgramsToPick)
{
    DialogFixture fx;
    LNDevice device(1, nullptr, "host", "127.0.0.1");
    LNMonitor monitor(2, &device, "web", MonitorHttp, 60);
    TFrmActionProp dialog(nullptr, &fx.language);
    dialog.setMonitor(&monitor);
    // The folder holds a subfolder, an executable script and a plain text file; only the first two
    // may be listed.
    ASSERT_EQ(::mkdir(fx.file("programs").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(fx.file("programs/tools").c_str(), 0755), 0);
    std::ofstream(fx.file("programs/probe")) << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(::chmod(fx.file("programs/probe").c_str(), 0755), 0);
    std::ofstream(fx.file("programs/notes.txt")) << "not a program\n";

    dialog.newAction();
    dialog.chooseKind(5);
    dialog.show();
    auto* file = dialog.control<PathEdit>("edtRAName");
    QTest::mouseClick(file, Qt::LeftButton);
    // The typed path is where the chooser is expected to start.
    typeKeys(&dialog, QString::fromStdString(fx.file("programs/")));
    QToolButton* browse = nullptr;
    // The browse button is found as the tool button whose default action is the field's browse
    // action.
    for (QToolButton* button : file->findChildren<QToolButton*>())
        if (button->defaultAction() == file->browseAction())
            browse = button;
    ASSERT_NE(browse, nullptr);

    QStringList listed;
    bool sawChooser = false;
    QElapsedTimer waited;
    waited.start();
    // The browse click blocks in the chooser's modal loop. A repeating timer parented to the
    // dialog is the only way to act inside it.
    auto* poll = new QTimer(&dialog);
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        sawChooser = true;
        auto* view = chooser->findChild<QListView*>("listView");
        const int rows = view ? view->model()->rowCount(view->rootIndex()) : 0;
        // The folder is read on a thread of the chooser's own.
        if (rows < 2 && waited.elapsed() < 20000)
            return;
        poll->stop();
        for (int row = 0; row < rows; ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        QTest::mouseClick(name, Qt::LeftButton);
        name->selectAll();
        typeKeys(chooser, "probe");
        QTest::keyClick(name, Qt::Key_Return);
        // Rejects the chooser if it is still open, so the blocking click returns and the test can
        // report what it saw.
        if (chooser->isVisible())
            chooser->reject();
    });
    poll->start(10);
    QTest::mouseClick(browse, Qt::LeftButton);
    // Deleted only after the modal loop has returned, so the timer cannot fire while it is being
    // destroyed.
    delete poll;
    ASSERT_TRUE(sawChooser);
    // Sorted, because the view's row order is not what is being tested.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"probe", "tools"}));
    EXPECT_EQ(file->text().toStdString(), fx.file("programs/probe"));
}

// The main window's command: one dialog for the first selected monitor,
// then one more action from the same controls for each further one.
TEST_F(ActionPropTest, ThreeSelectedMonitorsGetThreeActionsWithTheirOwnCredentials)
{
    for (int kind : {9, 10}) {
        SCOPED_TRACE(kind);
        std::vector<std::unique_ptr<LNMonitor>> owned;
        std::vector<LNMonitor*> monitors;
        for (int i = 0; i < 3; ++i) {
            // The monitors get IDs 10, 11 and 12, and each has its own user and password for the
            // copied actions to pick up.
            owned.push_back(std::make_unique<LNMonitor>(10 + i, &device, "m" + std::to_string(i), MonitorIcmp, 60));
            owned.back()->setParam("user", "user" + std::to_string(i));
            owned.back()->setParam("x_passwd", "pass" + std::to_string(i));
            monitors.push_back(owned.back().get());
        }
        OrvDialogs dialogs(&fixture.prompts, windows());
        // Only one dialog is answered; a second dialog would block this test, because no timer is
        // queued for it.
        QTimer::singleShot(0, &dialog, [this, kind] {
            dialog.chooseKind(kind);
            if (kind == 10)
                c<QComboBox>("cmbRSService")->setEditText("cron");
            dialog.btnOK->click();
        });
        const bool added = dialogs.addActions(monitors);
        ASSERT_TRUE(added);

        std::set<int> ids;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(monitors[i]->actionCount(), 1);
            LNAction* a = monitors[i]->actionList().front();
            ids.insert(a->id());
            EXPECT_EQ(a->type(), kind);
            EXPECT_EQ(a->name(), monitors[0]->actionList().front()->name());
            const Params p = a->params();
            EXPECT_EQ(p.at("user"), "user" + std::to_string(i));
            EXPECT_EQ(p.at("x_passwd"), "pass" + std::to_string(i));
            // With authentication unticked, each copy must take its own monitor's user and
            // password, not the first monitor's.
            EXPECT_EQ(p.at("auth"), "false");
        }
        // Three distinct IDs, so no copy shares an identity with another.
        EXPECT_EQ(ids.size(), 3u);
    }
}

TEST_F(ActionPropTest, CancelledCommandAddsNothing)
{
    LNMonitor other(20, &device, "other", MonitorIcmp, 60);
    OrvDialogs dialogs(&fixture.prompts, windows());
    QTimer::singleShot(0, &dialog, [this] {
        dialog.chooseKind(1);
        dialog.btnCancel->click();
    });
    // Cancel on the one dialog must add nothing to any selected monitor.
    EXPECT_FALSE(dialogs.addActions({&monitor, &other}));
    EXPECT_EQ(monitor.actionCount(), 0);
    EXPECT_EQ(other.actionCount(), 0);
}

// The monitor dialog's actions page reaches this dialog through the same
// dialogs interface: a new action comes back for the caller to add, an edit
// lands in place, and Cancel leaves the action as it was.
TEST_F(ActionPropTest, MonitorDialogRouteMakesAndEditsOneAction)
{
    OrvDialogs dialogs(&fixture.prompts, windows());
    QTimer::singleShot(0, &dialog, [this] {
        dialog.chooseKind(1);
        dialog.edtActionName->setText("first");
        dialog.btnOK->click();
    });
    LNAction* made = dialogs.newAction(&monitor);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type(), 1);
    // The new action comes back unowned; adding it to the monitor is the caller's job.
    ASSERT_TRUE(monitor.addAction(made));

    QTimer::singleShot(0, &dialog, [this] {
        dialog.edtActionName->setText("renamed");
        dialog.btnOK->click();
    });
    EXPECT_TRUE(dialogs.editAction(&monitor, made));
    EXPECT_EQ(made->name(), "renamed");

    QTimer::singleShot(0, &dialog, [this] {
        dialog.edtActionName->setText("discarded");
        dialog.btnCancel->click();
    });
    EXPECT_FALSE(dialogs.editAction(&monitor, made));
    EXPECT_EQ(made->name(), "renamed");
    QTimer::singleShot(0, &dialog, [this] { dialog.btnCancel->click(); });
    // Cancel on a new action returns null, and the monitor keeps its single action.
    EXPECT_EQ(dialogs.newAction(&monitor), nullptr);
    EXPECT_EQ(monitor.actionCount(), 1);
}

// What the monitor dialog's "Test" does with the action made here: one run,
// whose line carries the alert text with the monitor's data.
TEST_F(ActionPropTest, WriteToLogFileActionAppendsItsExpandedLine)
{
    monitor.setColor(ColorRed);
    monitor.setStatusText("Page not found.");
    const std::string file = fixture.file("alerts.log");
    LNAction* action = made(2, [&file](ActionPropTest& t) {
        // Cleared first, so the line holds only the four macros, each followed by one blank.
        t.dialog.memAlertText->clear();
        for (const char* macro : {"%MONITOR_NAME%", "%DEVICE_NAME%", "%MONITOR_COLOR%", "%RESULT%"}) {
            t.dialog.tbtMacros->macroItem(macro)->trigger();
            t.dialog.memAlertText->insertPlainText(" ");
        }
        t.c<QLineEdit>("edtLFName")->setText(QString::fromStdString(file));
    });
    ASSERT_NE(action, nullptr);
    // Two runs, each waited for, must append two lines rather than overwrite the file.
    for (int run = 0; run < 2; ++run) {
        action->fire();
        action->wait();
    }
    EXPECT_FALSE(action->isError()) << action->result();
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // For example, %MONITOR_NAME% gives web, %DEVICE_NAME% host, %MONITOR_COLOR% RED and %RESULT%
    // the status text. That makes the line a bracketed timestamp, a tab, then those four words
    // with a trailing blank.
    const QRegularExpression line(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\tweb host RED Page not found\. $)",
                                  QRegularExpression::MultilineOption);
    auto it = line.globalMatch(QString::fromStdString(text));
    int lines = 0;
    while (it.hasNext()) {
        it.next();
        ++lines;
    }
    EXPECT_EQ(lines, 2) << text;
}

// This computer's services come from systemd; a picked entry is stored as
// its name. Another computer whose "admin$" cannot be reached leaves the
// list as it was. This computer's list is read on a worker: the window
// answers meanwhile, and a bus that cannot be reached is named.
TEST_F(ActionPropTest, ServiceListRefreshAndPick)
{
    // Two fake services stand in for this computer's service list.
    FakeSystemd systemd({{"ssh.service", {"loaded", "active", "running", "running", "OpenBSD Secure Shell server"}},
                         {"cron.service", {"loaded", "active", "running", "running", "Regular background jobs"}}});
    ASSERT_TRUE(systemd.ready()) << systemd.why();

    dialog.newAction();
    dialog.chooseKind(10);
    auto* box = c<QComboBox>("cmbRSService");
    box->setEditText("typed");
    auto* refresh = c<QToolButton>("tiRSRefresh");
    refresh->click();
    // The refresh button is disabled while a listing runs, so its return marks the end of the
    // refresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }, 30000));
    EXPECT_TRUE(fixture.prompts.shown("message").empty());
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // Entries are sorted by name and show the description in brackets, while the typed text stays
    // as the edit text.
    EXPECT_EQ(items, (QStringList{"cron.service [Regular background jobs]", "ssh.service [OpenBSD Secure Shell server]"}));
    EXPECT_EQ(box->currentText(), "typed");
    // Index 1 is the second sorted entry, so the stored service name must be ssh.service.
    box->setCurrentIndex(1);
    dialog.btnOK->click();
    ASSERT_NE(dialog.action(), nullptr);
    monitor.addAction(dialog.action());
    EXPECT_EQ(dialog.action()->params().at("service"), "ssh.service");

    // Nothing listens for shares on this loopback address.
    LNDevice far(5, nullptr, "far", "127.0.0.2");
    LNMonitor farMonitor(6, &far, "far", MonitorIcmp, 60);
    dialog.setMonitor(&farMonitor);
    dialog.editAction(dialog.action());
    refresh->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }, 60000));
    // A failed listing leaves the two earlier entries in place.
    EXPECT_EQ(box->count(), 2);
    // ... and says why.
    ASSERT_EQ(fixture.prompts.shown("message").size(), 1u);
    const std::string why = fixture.prompts.shown("message")[0].text;
    EXPECT_EQ(why.rfind("The services of 127.0.0.2 cannot be listed: ", 0), 0u) << why;
    // farMonitor is a local that dies before the fixture's dialog, so the dialog is pointed back
    // at the fixture's monitor.
    dialog.setMonitor(&monitor);
}

TEST_F(ActionPropTest, AServiceListIsReadWhileTheWindowAnswersAndSaysWhyItIsMissing)
{
    dialog.newAction();
    dialog.chooseKind(10);
    dialog.show();
    auto* box = c<QComboBox>("cmbRSService");
    auto* refresh = c<QToolButton>("tiRSRefresh");
    {
        HeldServiceList systemd("ssh.service", "OpenBSD Secure Shell server");
        // The listing is held open while the window is checked for responsiveness; it yields one
        // entry.
        refreshWhileHeld(systemd, refresh, box);
    }
    TempDir dir;
    // The bus address points at a socket path that does not exist in a temporary folder, and the
    // old value is restored at the end of the test.
    ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.file("no-bus"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh->isEnabled(); }, 30000));
    ASSERT_EQ(fixture.prompts.shown("message").size(), 1u);
    EXPECT_EQ(fixture.prompts.shown("message")[0].text,
              "The services of 127.0.0.1 cannot be listed: The system bus cannot be reached: No such file or directory");
    // The failed listing keeps the single entry from the held one.
    EXPECT_EQ(box->count(), 1);
}

} // namespace
