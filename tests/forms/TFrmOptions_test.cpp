/*
 * Drives the options dialog TFrmOptions through its widgets and checks what reaches config.ini,
 * the options object and the prompts. The fixture connects the dialog to a DialogFixture's
 * options, prompts and language, and to a registrar that records its calls. A typical test writes
 * config.ini, often loads it, shows the dialog, edits fields with QTest input or direct setters,
 * then presses OK, Apply or Cancel. Showing the dialog rereads the file, so the file must be
 * written before show. The optionsApplied signal is counted to prove one apply per accepted change
 * and none on a refusal, and modal cases run their steps inside exec through whenModal or a
 * zero-delay timer.
 */
#include "forms/TFrmOptions.h"

#include "common/Cryptography.h"

#include "support/DialogFixture.h"
#include "forms/MacroButton.h"
#include "forms/PathEdit.h"
#include "forms/ServiceRegistrar.h"
#include "platform/SystemErrorText.h"
#include "views/MapCanvas.h"
#include "RunCommand.h"
#include "TempDir.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sched.h>
#include <string>
#include <vector>

namespace {

// Records each service operation in call order and returns results preset by the test, so a test
// can check which operations a button reached and how the dialog words a given Result.
class RecordingRegistrar final : public ServiceRegistrar
{
public:
    // The folder is recorded with the call, so a test can check that the dialog passes the program
    // folder from the fixture.
    Result install(const std::string& programFolder) override
    {
        calls.push_back("install " + programFolder);
        return installResult;
    }
    Result uninstall() override
    {
        calls.push_back("uninstall");
        return uninstallResult;
    }
    // A fixed account name, which the install question quotes back to the user.
    std::string account(const std::string&) const override { return "orvuser"; }

    // Left default-constructed, these are the results that ServiceButtonsConfirmSuccess expects to
    // be reported as success.
    Result installResult;
    Result uninstallResult;
    std::vector<std::string> calls;
};

// Holds one dialog per test. The members are built in declaration order, so fx exists before the
// dialog takes the address of its language.
struct OptionsDialog : ::testing::Test
{
    OptionsDialog() : dialog(nullptr, &fx.language)
    {
        dialog.setOptions(&fx.options);
        dialog.setPrompts(&fx.prompts);
        dialog.setServiceRegistrar(&registrar);
        // Counts each optionsApplied signal. Tests compare the count to 0 or 1 to tell a refusal
        // from an apply, and to catch a double apply.
        QObject::connect(&dialog, &TFrmOptions::optionsApplied, [this] { ++applied; });
    }

    void writeConfig(const std::string& text) { fx.dir.write("config.ini", text); }
    std::string config() const { return fx.dir.read("config.ini"); }
    // Reads the key straight from the file on disk, not from the options object, so a check sees
    // what was written.
    std::string value(const std::string& section, const std::string& key) const
    {
        return configValue(fx.file("config.ini"), section, key);
    }
    // Hiding first makes show run again, which rereads the file and returns the dialog to its
    // first page.
    void showAgain()
    {
        dialog.hide();
        dialog.show();
    }

    DialogFixture fx;
    RecordingRegistrar registrar;
    TFrmOptions dialog;
    int applied = 0;
};

TEST_F(OptionsDialog, ShowingRereadsOnlyItsOwnKeysFromTheFile)
{
    // The file and memory are set to disagree on purpose. map_width is a dialog field, while
    // last_opened and language are not, which shows which side each one takes.
    writeConfig("[general]\nlast_opened=stored.xml\nlanguage=english\n[map]\nwidth=1234\n");
    fx.options.loadOptions();
    fx.options.setInt("map_width", 999);               // shown: the file wins
    fx.options.setString("last_opened", "mine.xml");   // not shown: memory wins
    fx.options.setString("language", "deutsch");

    dialog.show();
    // Showing replaced the in-memory 999 with the file's 1234, both in the field and in the
    // options object.
    EXPECT_EQ(dialog.edtMapWidth->value(), 1234);
    EXPECT_EQ(fx.options.getInt("map_width"), 1234);
    // Rereading the file on show is not a user change, so Apply stays off until a field is edited.
    EXPECT_FALSE(dialog.btnApply->isEnabled());

    // Toggling the box is the one edit, so that Apply has something to write.
    dialog.chbMapMiddle->setChecked(!dialog.chbMapMiddle->isChecked());
    dialog.btnApply->click();
    // Keys the dialog does not show are written from memory, so these keep the values set before
    // show and the file's values for them are lost.
    EXPECT_EQ(value("general", "last_opened"), "mine.xml");
    EXPECT_EQ(value("general", "language"), "deutsch");
    EXPECT_EQ(value("map", "width"), "1234");
    EXPECT_EQ(applied, 1);
}

TEST_F(OptionsDialog, NumbersKeepTheirStoredValuesThroughShowAndApply)
{
    // Spin boxes stop at 99 unless given bounds; hidden ones carry values too.
    struct Case
    {
        const char* section;
        const char* key;
        const char* stored;
    };
    // Every stored value is above 99. The log_lines value 777 belongs to no visible field and
    // tests the hidden path.
    const Case cases[] = {
        {"map", "width", "2000"},           {"map", "height", "1500"},
        {"general", "max_probe_num", "250"}, {"general", "max_probe_time", "120"},
        {"general", "log_size", "4096"},    {"logging", "limit", "100000"},
        {"logging", "archive_limit", "5000"}, {"logging", "style", "2"},
        {"mail", "port", "2525"},           {"jabber", "port", "5222"},
        {"general", "log_lines", "777"},
    };
    // Builds one section header per name and puts the matching keys under it. For example, [map]
    // gets width=2000 and height=1500.
    std::string text;
    for (const char* section : {"general", "map", "logging", "mail", "jabber"}) {
        text += std::string("[") + section + "]\n";
        for (const Case& c : cases)
            if (std::string(c.section) == section)
                text += std::string(c.key) + "=" + c.stored + "\n";
    }
    writeConfig(text);
    fx.options.loadOptions();  // as the program did at start-up
    dialog.show();
    // A real change is needed, because an OK with nothing changed writes nothing at all.
    dialog.chbMapMiddle->setChecked(!dialog.chbMapMiddle->isChecked());
    dialog.btnOK->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Each number must come back as it was stored, not clamped to a spin box's default range.
        EXPECT_EQ(value(c.section, c.key), c.stored);
    }
    EXPECT_EQ(applied, 1);
}

// The log-records box dropped a number under 100 without a word, and OK then
// applied nothing: it is refused with its range, the dialog stays open.
TEST_F(OptionsDialog, ANumberOutOfRangeIsRefusedWithItsRange)
{
    fx.options.loadOptions();
    dialog.show();
    dialog.activateWindow();
    // Waiting for an active window lets setFocus and the simulated keys reach the spin box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edtLogRecordsLimit->setFocus();
    // Selecting all first makes the typed "50" replace the value instead of being added to it.
    dialog.edtLogRecordsLimit->selectAll();
    QTest::keyClicks(dialog.edtLogRecordsLimit, "50");
    dialog.btnOK->click();
    ASSERT_EQ(fx.prompts.shown("message").size(), 1u);
    EXPECT_EQ(fx.prompts.shown("message").back().text, "The value \"50\" is not a whole number from 100 to 2147483647.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(applied, 0);
    // The dialog shows the page that holds the refused field, so the user can see what was
    // refused.
    EXPECT_TRUE(dialog.pgcOptions->currentWidget()->isAncestorOf(dialog.edtLogRecordsLimit));

    // Left with the mouse, the box puts its old value back: still said.
    QTest::keyClicks(dialog.edtLogRecordsLimit, "7");
    // Focus moves away from the box before OK is pressed, which gives the box its chance to put
    // back its old value.
    dialog.btnCancel->setFocus();
    dialog.btnOK->click();
    EXPECT_EQ(fx.prompts.shown("message").size(), 2u);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(applied, 0);

    // In range, OK applies and closes.
    dialog.edtLogRecordsLimit->selectAll();
    // 500 lies within 100 to 2147483647, so this OK is taken without a message.
    QTest::keyClicks(dialog.edtLogRecordsLimit, "500");
    dialog.btnOK->click();
    EXPECT_EQ(fx.prompts.shown("message").size(), 2u);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(applied, 1);
}

// A JID without "@", or a server typed with its port, was stored and then
// read as no user or no host: each is refused at OK with its field shown and
// the focus in it, and nothing is stored.
TEST_F(OptionsDialog, NamesTheConnectionsCannotReadAreRefused)
{
    struct Case
    {
        // Enters the bad text. It runs after the dialog is shown, so the widgets it touches are
        // live.
        std::function<void()> fill;
        QLineEdit* field;
        std::string text;
    };
    // Replaces the field's whole text by typing, the same way a user would, so the dialog's edit
    // tracking sees the change.
    auto typeInto = [this](QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    const Case cases[] = {
        {[&] { typeInto(dialog.edtJid, "orvanta.example"); }, dialog.edtJid, "The JID \"orvanta.example\" is not of the form user@server."},
        {[&] { typeInto(dialog.edtJid, "@orvanta.example"); }, dialog.edtJid, "The JID \"@orvanta.example\" is not of the form user@server."},
        {[&] { typeInto(dialog.edtJid, "anna@orvanta.example:5222"); }, dialog.edtJid,
         "The JID \"anna@orvanta.example:5222\" is not of the form user@server."},
        {[&] { typeInto(dialog.edtMailSmtp, "smtp.example:587"); }, dialog.edtMailSmtp,
         "The SMTP server \"smtp.example:587\" is to be a host name or address alone: its port goes in the Port field."},
        {[&] {
             // The host field is enabled only while manual is ticked. A click at x=6 lands on the
             // box's indicator.
             if (!dialog.chbJManual->isChecked())
                 QTest::mouseClick(dialog.chbJManual, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog.chbJManual->height() / 2));
             typeInto(dialog.edtJHost, "xmpp.example 5222");
         },
         dialog.edtJHost, "The connection host \"xmpp.example 5222\" is to be a host name or address alone: its port goes in the Port field."},
    };
    fx.options.loadOptions();
    // Each case starts from the loaded options. The Cancel at the end of a case throws away its
    // bad text before the next show rereads the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QLineEdit* field = c.field;
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        c.fill();
        // The count of messages before OK, so the test can check that exactly one more appears for
        // this case.
        const std::size_t before = fx.prompts.shown("message").size();
        dialog.btnOK->click();
        ASSERT_EQ(fx.prompts.shown("message").size(), before + 1);
        EXPECT_EQ(fx.prompts.shown("message").back().text, c.text);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(field->isVisible());
        // Focus has to be in the refused field itself, not only on its page.
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(applied, 0);
        dialog.btnCancel->click();
    }
}

// Blanks typed around a server name passed OK and were stored with it, so
// every mail and message then failed to find the host: they are dropped.
TEST_F(OptionsDialog, BlanksAroundServerNamesAreNotStored)
{
    fx.options.loadOptions();
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const auto typeInto = [](QLineEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    // Leading and trailing blanks are typed into all three server fields, and the next lines
    // expect them trimmed.
    typeInto(dialog.edtMailSmtp, "  smtp.example ");
    typeInto(dialog.edtJid, " anna@xmpp.example ");
    // The host field is enabled only while manual is ticked, so it is ticked first if needed.
    if (!dialog.chbJManual->isChecked())
        QTest::mouseClick(dialog.chbJManual, Qt::LeftButton, Qt::NoModifier, QPoint(6, dialog.chbJManual->height() / 2));
    typeInto(dialog.edtJHost, " xmpp-in.example");
    dialog.btnOK->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(fx.options.getString("mail_smtp"), "smtp.example");
    EXPECT_EQ(fx.options.getString("jabber_jid"), "anna@xmpp.example");
    EXPECT_EQ(fx.options.getString("jabber_host"), "xmpp-in.example");
}

TEST_F(OptionsDialog, TheMapSizeStopsAtWhatTheMapCanPaintAndSaysSo)
{
    // The width is past the limit while the height is valid, so any refusal can only come from the
    // width.
    writeConfig("[map]\nwidth=250000\nheight=800\n");
    fx.options.loadOptions();
    dialog.show();
    // Both spin boxes take MapCanvas::kMaxSide as their upper bound.
    for (QSpinBox* side : {dialog.edtMapWidth, dialog.edtMapHeight})
        EXPECT_EQ(side->maximum(), MapCanvas::kMaxSide);
    // A stored side past the limit is shown as stored, and OK refuses it
    // until it is changed.
    EXPECT_EQ(dialog.edtMapWidth->text(), "250000");
    EXPECT_EQ(dialog.edtMapHeight->value(), 800);
    // The limit label is found by its object name, and must be visible and quote the limit.
    auto* limit = dialog.findChild<QLabel*>("lblMapSizeLimit");
    ASSERT_NE(limit, nullptr);
    EXPECT_TRUE(limit->isVisible());
    EXPECT_TRUE(limit->text().contains(QString::number(MapCanvas::kMaxSide))) << limit->text().toStdString();
    // The label must be at least as wide as its size hint, so its text is not cut off.
    EXPECT_GE(limit->width(), limit->sizeHint().width());
    dialog.btnOK->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(fx.prompts.shown("message").size(), 1u);
    EXPECT_EQ(fx.prompts.shown("message").back().text, "The value \"250000\" is not a whole number from 1 to " +
                                                           std::to_string(MapCanvas::kMaxSide) + ".");
    // The refusal left the file's out-of-range width untouched.
    EXPECT_EQ(value("map", "width"), "250000");
}

TEST_F(OptionsDialog, AuthorisationWithoutLoginIsStoredAsNone)
{
    // No loadOptions call is made here. Showing the dialog alone reads these values from the file.
    writeConfig("[mail]\nauth=1\nlogin=bob\npasswd=\n");
    dialog.show();
    ASSERT_TRUE(dialog.chbMailAuth->isChecked());
    // Authorisation is left ticked with no login but with a password. The next lines expect all
    // three to be saved as off and empty.
    dialog.edtMailLogin->clear();
    dialog.edtMailPasswd->setText("secret");
    dialog.btnOK->click();
    EXPECT_EQ(value("mail", "auth"), "0");
    EXPECT_EQ(value("mail", "login"), "");
    EXPECT_EQ(value("mail", "passwd"), "");

    // After the reshow the box is off, so the login and password fields are disabled and empty.
    showAgain();
    EXPECT_FALSE(dialog.chbMailAuth->isChecked());
    EXPECT_TRUE(dialog.edtMailLogin->text().isEmpty());
    EXPECT_TRUE(dialog.edtMailPasswd->text().isEmpty());
    EXPECT_FALSE(dialog.edtMailLogin->isEnabled());
    EXPECT_FALSE(dialog.edtMailPasswd->isEnabled());
}

TEST_F(OptionsDialog, PasswordsAreScrambledInTheFile)
{
    dialog.show();
    dialog.chbMailAuth->setChecked(true);
    dialog.edtMailLogin->setText("bob");
    dialog.edtMailPasswd->setText("mail secret");
    dialog.edtJPasswd->setText("jabber secret");
    // Apply saves without closing the dialog, which is all the file checks need.
    dialog.btnApply->click();

    const std::string mail = value("mail", "passwd");
    const std::string jabber = value("jabber", "passwd");
    EXPECT_FALSE(mail.empty());
    // Neither plain password appears anywhere in the file text.
    EXPECT_EQ(config().find("secret"), std::string::npos);
    // Two different passwords give two different stored texts.
    EXPECT_NE(mail, jabber);
    // A fresh options object reading the same folder recovers the plain passwords, so the
    // scrambling can be undone on load.
    LCOptions reread(fx.folder());
    reread.loadOptions();
    EXPECT_EQ(reread.getString("mail_passwd"), "mail secret");
    EXPECT_EQ(reread.getString("jabber_passwd"), "jabber secret");
    EXPECT_EQ(reread.getString("mail_login"), "bob");
    EXPECT_TRUE(reread.getBool("mail_auth"));
}

// A password the scrambler cannot take was written empty and gone at the
// next start. OK refuses it on its page with the focus in it; the file
// keeps the password it had.
TEST_F(OptionsDialog, APasswordTooLongToStoreIsRefusedAtOkOnItsPage)
{
    writeConfig("[general]\nwelcome=0\n");
    fx.options.loadOptions();
    // Saving a known Jabber password gives the file a value that the refusals below must not
    // overwrite.
    fx.options.setString("jabber_passwd", "kept");
    fx.options.saveOptions();
    const std::string before = value("jabber", "passwd");
    // One character more than kMaxStoredPassword is the shortest text the store refuses.
    const QString tooLong(static_cast<int>(kMaxStoredPassword) + 1, 'p');
    struct Case { const char* name; QLineEdit* field; };
    const Case cases[] = {{"mail", dialog.edtMailPasswd}, {"XMPP", dialog.edtJPasswd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t said = 0;
        bool shown = false;
        bool onItsPage = false;
        QWidget* focus = nullptr;
        int appliedAtRefusal = -1;
        std::string fileAtRefusal;
        // A zero-delay timer runs these steps once exec's event loop has started, so OK is pressed
        // while the dialog is modal.
        QTimer::singleShot(0, &dialog, [&] {
            // The mail password field is enabled only while authorisation is ticked.
            if (!dialog.chbMailAuth->isChecked())
                dialog.chbMailAuth->click();
            dialog.edtMailLogin->setText("bob");
            // Starting on the General page means the refusal itself must switch to the password's
            // page.
            dialog.tiGeneral->trigger();
            said = fx.prompts.shown("message").size();
            QTest::mouseClick(c.field, Qt::LeftButton);
            c.field->selectAll();
            QTest::keyClicks(c.field, tooLong);
            // The view leaves the password's page again before OK, so onItsPage shows that the
            // refusal brought it back.
            dialog.tiGeneral->trigger();
            dialog.btnOK->click();
            shown = dialog.isVisible();
            onItsPage = dialog.pgcOptions->currentWidget()->isAncestorOf(c.field);
            focus = dialog.focusWidget();
            appliedAtRefusal = applied;
            fileAtRefusal = value("jabber", "passwd");
            // End then Backspace drops one character, leaving exactly kMaxStoredPassword. The
            // second OK takes that, and exec returns Accepted.
            QTest::keyClick(c.field, Qt::Key_End);
            QTest::keyClick(c.field, Qt::Key_Backspace);
            dialog.btnOK->click();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        ASSERT_EQ(fx.prompts.shown("message").size(), said + 1);
        EXPECT_EQ(fx.prompts.shown("message").back().text, unstorablePasswordText());
        EXPECT_TRUE(shown);
        EXPECT_TRUE(onItsPage);
        EXPECT_EQ(focus, c.field);
        EXPECT_EQ(appliedAtRefusal, 0);
        EXPECT_EQ(fileAtRefusal, before);
        EXPECT_EQ(applied, 1);
        // The counter is reset so the next case can again expect exactly one apply.
        applied = 0;
        LCOptions reread(fx.folder());
        reread.loadOptions();
        // The field under test is stored at the full limit length.
        EXPECT_EQ(reread.getString(c.field == dialog.edtMailPasswd ? "mail_passwd" : "jabber_passwd"),
                  std::string(kMaxStoredPassword, 'p'));
        c.field->clear();
    }
}

// A number or yes/no option that "config.ini" holds as neither showed the
// default, and OK wrote the default over the file's text. The dialog shows
// the text in the number field and the yes/no box half ticked; OK refuses
// each on its field with the reason until it is changed, and the file
// keeps its text meanwhile; an option left so while another is applied
// keeps it too.
TEST_F(OptionsDialog, AValueTheFileHoldsAsNoneIsShownAndRefusedUntilChanged)
{
    // Both texts are stored as written: "abc" is no number and "yes please" is no yes/no value.
    writeConfig("[general]\nmax_probe_num=abc\ncheck_updates=yes please\n");
    fx.options.loadOptions();
    const std::string before = config();
    // Returns true when focus is on the field or on a child of it, such as a spin box's inner line
    // edit.
    const auto in = [](QWidget* field) {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == field || field->isAncestorOf(focus));
    };
    std::vector<std::string> refusals;
    bool shownAsStored = false;
    // whenModal runs the lambda once the dialog is modal, so exec below returns when OK is taken
    // or the dialog is rejected.
    whenModal(&dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        shownAsStored = dialog.edtMaxCheckNum->text() == "abc" &&
                        dialog.chbCheckUpdates->checkState() == Qt::PartiallyChecked;
        // OK, then the field the refusal shows changed.
        for (int round = 0; round < 4 && dialog.isVisible(); ++round) {
            // Each round presses OK, records the one refusal, then fixes the field that took the
            // focus. Four rounds leave room for both faults and a final OK.
            fx.prompts.clear();
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            const auto said = fx.prompts.shown("message");
            if (said.empty())
                break;
            refusals.push_back(said.back().text);
            // No refusal writes anything, so the file stays byte for byte the same.
            EXPECT_EQ(config(), before);
            if (in(dialog.chbCheckUpdates)) {
                // A click chooses: from half ticked it ticks, then clears.
                QTest::mouseClick(dialog.chbCheckUpdates, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
                EXPECT_EQ(dialog.chbCheckUpdates->checkState(), Qt::Checked);
                QTest::mouseClick(dialog.chbCheckUpdates, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
                EXPECT_EQ(dialog.chbCheckUpdates->checkState(), Qt::Unchecked);
            } else if (in(dialog.edtMaxCheckNum)) {
                // typeKeys sends to the focused field. 50 is within the field's range of 5 to
                // 2147483647.
                typeKeys(&dialog, "50");
            } else {
                ADD_FAILURE() << "refused elsewhere: " << said.back().text;
                break;
            }
        }
        // Rejecting stops exec if the loop ended still open, so a failure cannot hang the test.
        if (dialog.isVisible())
            dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(shownAsStored);
    // The order of the refusals is not checked, so both lists are compared after sorting.
    std::sort(refusals.begin(), refusals.end());
    const std::vector<std::string> expected = {
        "The options file holds \"yes please\" for \"Check for updates on program startup\", which is neither yes "
        "(1) nor no (0): tick or clear the box.",
        "The value \"abc\" is not a number: the field takes a whole number from 5 to 2147483647.",
    };
    EXPECT_EQ(refusals, expected);
    // Both changed, OK took the dialog and wrote them.
    EXPECT_EQ(value("general", "max_probe_num"), "50");
    // The box was clicked twice from half ticked and ended unticked, which is stored as 0.
    EXPECT_EQ(value("general", "check_updates"), "0");
    EXPECT_EQ(applied, 1);

    // A list or a toggle that cannot show the file's text shows the
    // default; applied with another change, its option keeps the file's
    // text, and the changed one is written as typed.
    writeConfig("[general]\nmax_probe_num=abc\n[logging]\nstyle=x\ngreen=maybe\n");
    fx.options.loadOptions();
    int result = 0;
    whenModal(&dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Clicking the spin box's inner line edit and pressing Ctrl+A selects its text, so the
        // typed 50 replaces "abc".
        QTest::mouseClick(dialog.edtMaxCheckNum->findChild<QLineEdit*>(), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(&dialog, "50");
        fx.prompts.clear();
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        EXPECT_EQ(fx.prompts.shown("message").size(), 0u);
        if (dialog.isVisible())
            dialog.reject();
    });
    result = dialog.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(value("general", "max_probe_num"), "50");
    // The list shows a default for "x", but the option was not touched, so its text is written
    // back as it was.
    EXPECT_EQ(value("logging", "style"), "x");
    EXPECT_EQ(value("logging", "green"), "maybe");

    // Texts a spin box alone reads as a number (group separators) the
    // options file reads as none: shown as stored and refused until
    // changed; typed in another number field with Enter, left as typed; and
    // the log file name, which its field shows only for a single file, kept
    // as the file has it through an OK with other changes.
    for (const char* text : {"5,0", "1,000"}) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        // The log type is project, so the file name field shows nothing while the key still holds
        // "project".
        writeConfig(std::string("[general]\nmax_probe_num=") + text +
                    "\n[logging]\ntype=project\nfile=project\nlimit=1000\n");
        fx.options.loadOptions();
        const std::string stored = config();
        std::string shown;
        std::string typedShown;
        std::vector<std::string> said;
        whenModal(&dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            shown = dialog.edtMaxCheckNum->text().toStdString();
            dialog.tiLogging->trigger();
            QTest::mouseClick(dialog.edtLogRecordsLimit->findChild<QLineEdit*>(), Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            fx.prompts.clear();
            // The same text is typed into the log limit, and Return then acts as OK.
            typeKeys(&dialog, QString::fromLatin1(text));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // The typed field keeps the text as typed and is not reformatted.
            typedShown = dialog.edtLogRecordsLimit->text().toStdString();
            for (const auto& m : fx.prompts.shown("message"))
                said.push_back(m.text);
            // The Return refusal wrote nothing.
            EXPECT_EQ(config(), stored);
            // The typed one changed, OK refuses the stored one; changed too,
            // OK takes both.
            QTest::mouseClick(dialog.edtLogRecordsLimit->findChild<QLineEdit*>(), Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            // 2000 is in range for the log limit. The OK that follows is refused again, for the
            // stored max_probe_num alone.
            typeKeys(&dialog, "2000");
            fx.prompts.clear();
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            for (const auto& m : fx.prompts.shown("message"))
                said.push_back(m.text);
            EXPECT_EQ(config(), stored);
            QTest::mouseClick(dialog.edtMaxCheckNum->findChild<QLineEdit*>(), Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            typeKeys(&dialog, "50");
            fx.prompts.clear();
            // With both fields holding valid numbers, this OK is taken without a message.
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            EXPECT_EQ(fx.prompts.shown("message").size(), 0u);
            if (dialog.isVisible())
                dialog.reject();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(shown, text);
        EXPECT_EQ(typedShown, text);
        const std::string quotedText = std::string("\"") + text + "\"";
        // Enter is OK: the first field it refuses is the stored one, on its
        // page; so is the next OK.
        const std::string refusal =
            "The value " + quotedText + " is not a number: the field takes a whole number from 5 to 2147483647.";
        // Both refusals, from Return and from OK, name the stored max_probe_num and not the typed
        // log limit.
        const std::vector<std::string> expected = {refusal, refusal};
        EXPECT_EQ(said, expected);
        EXPECT_EQ(value("general", "max_probe_num"), "50");
        EXPECT_EQ(value("logging", "limit"), "2000");
        // The hidden file name survives an OK that wrote other keys.
        EXPECT_EQ(value("logging", "file"), "project");
    }
}

TEST_F(OptionsDialog, CancelAndUnchangedOkWriteNothing)
{
    writeConfig("[general]\nwelcome=0\n[map]\nwidth=1900\n");
    const std::string before = config();
    struct Case
    {
        const char* name;
        bool edit;
        // A pointer to a button member, so one loop can press Cancel in one case and OK in the
        // other.
        QPushButton* TFrmOptions::*button;
    };
    const Case cases[] = {
        {"cancel after edits", true, &TFrmOptions::btnCancel},
        {"OK without a change", false, &TFrmOptions::btnOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.show();
        // Only the Cancel case edits. The OK case tests a press with nothing changed.
        if (c.edit) {
            dialog.edtMapWidth->setValue(640);
            dialog.chbWelcomeScreen->setChecked(true);
        }
        (dialog.*c.button)->click();
        EXPECT_FALSE(dialog.isVisible());
        // The file must be byte for byte what was written before the dialog opened.
        EXPECT_EQ(config(), before);
        EXPECT_EQ(applied, 0);
    }
    dialog.show();
    // The reshow rereads the file, so the discarded edits do not come back.
    EXPECT_EQ(dialog.edtMapWidth->value(), 1900);
    EXPECT_FALSE(dialog.chbWelcomeScreen->isChecked());
}

TEST_F(OptionsDialog, OkAfterAChangeWritesAndAppliesOnce)
{
    dialog.show();
    dialog.chbStartMinimized->setChecked(true);
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Ticking start minimized is stored as win_state=minimized.
    EXPECT_EQ(value("general", "win_state"), "minimized");
    EXPECT_EQ(applied, 1);

    writeConfig("[general]\nwin_state=maximized\n");
    showAgain();
    // A stored "maximized" shows as unticked.
    EXPECT_FALSE(dialog.chbStartMinimized->isChecked());
    // Ticking and unticking again enables Apply. Apply then writes "normal" over "maximized",
    // because the unticked box is saved as normal.
    dialog.chbStartMinimized->setChecked(true);
    dialog.chbStartMinimized->setChecked(false);
    dialog.btnApply->click();
    EXPECT_EQ(value("general", "win_state"), "normal");
}

TEST_F(OptionsDialog, TrayIconRulesTheTwoTrayBoxes)
{
    writeConfig("[general]\ntray_icon=1\nmin_tray=1\nmin_close=1\n");
    dialog.show();
    EXPECT_TRUE(dialog.chbMinimizeTray->isEnabled());
    EXPECT_TRUE(dialog.chbMinimizeClose->isChecked());
    // Unticking the tray icon disables both tray boxes and clears them, and Apply saves them as 0.
    dialog.chbTrayIcon->setChecked(false);
    EXPECT_FALSE(dialog.chbMinimizeTray->isEnabled());
    EXPECT_FALSE(dialog.chbMinimizeTray->isChecked());
    EXPECT_FALSE(dialog.chbMinimizeClose->isChecked());
    dialog.btnApply->click();
    EXPECT_EQ(value("general", "min_tray"), "0");
    EXPECT_EQ(value("general", "min_close"), "0");
}

// OK after a change wrote every field, those the user could not edit
// included: the tray ticks cleared while the icon was off, the login kept
// without authorisation emptied, an archive size under the field's range
// replaced by its lowest, the hidden maintain-log size by the field's
// clamp. What the user cannot edit keeps the file's text.
TEST_F(OptionsDialog, FieldsTheUserCannotEditKeepTheirStoredValues)
{
    // Each value is one the dialog gives no way to edit: tray ticks while the icon is off, a login
    // with authorisation off, a negative log_size, and an archive limit below its field's range
    // while archiving is off.
    writeConfig("[general]\ntray_icon=0\nmin_tray=1\nmin_close=1\nlog_size=-5\ncheck_updates=0\n"
                "[mail]\nauth=0\nlogin=bob\n[logging]\narchive=0\narchive_limit=50\n");
    fx.options.loadOptions();
    struct Kept
    {
        const char* section;
        const char* key;
        const char* stored;
    };
    const Kept kept[] = {
        {"general", "min_tray", "1"},      {"general", "min_close", "1"}, {"general", "log_size", "-5"},
        {"mail", "login", "bob"},          {"logging", "archive_limit", "50"},
    };
    bool disabled = false;
    whenModal(&dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // Checks that the disabled fields are really disabled, so these values cannot have come
        // from user edits.
        disabled = !dialog.chbMinimizeTray->isEnabled() && !dialog.edtMailLogin->isEnabled() &&
                   !dialog.edtLogArchiveLimit->isEnabled();
        // The one change: updates are looked for at the start.
        QTest::mouseClick(dialog.chbCheckUpdates, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
        if (dialog.isVisible())
            dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(disabled);
    // Any message at all fails the test, because the single change is valid.
    for (const auto& said : fx.prompts.shown("message"))
        ADD_FAILURE() << "refused: " << said.text;
    EXPECT_EQ(value("general", "check_updates"), "1");
    for (const Kept& k : kept) {
        SCOPED_TRACE(std::string(k.section) + "/" + k.key);
        // Each uneditable value keeps the file's exact text.
        EXPECT_EQ(value(k.section, k.key), k.stored);
    }
    EXPECT_EQ(applied, 1);
}

TEST_F(OptionsDialog, LogFileChoiceFollowsTheStoredType)
{
    struct Case
    {
        const char* type;
        QRadioButton* TFrmOptions::*selected;
        const char* shownFile;
    };
    // The "anything" case shows that a type the dialog does not know is shown as a single file.
    const Case cases[] = {
        {"no", &TFrmOptions::radLogFileNo, ""},
        {"project", &TFrmOptions::radLogFileProject, ""},
        {"single", &TFrmOptions::radLogFileSingle, "/var/log/orv.txt"},
        {"anything", &TFrmOptions::radLogFileSingle, "/var/log/orv.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        writeConfig(std::string("[logging]\ntype=") + c.type + "\nfile=/var/log/orv.txt\n");
        showAgain();
        EXPECT_TRUE((dialog.*c.selected)->isChecked());
        EXPECT_EQ(dialog.edtLogFileName->text().toStdString(), c.shownFile);
        // The name field is enabled only when it shows a name, that is, when the single file is
        // chosen.
        EXPECT_EQ(dialog.edtLogFileName->isEnabled(), std::string(c.shownFile) != "");
    }
    // Typing or browsing a file name chooses the single file.
    showAgain();
    dialog.radLogFileNo->setChecked(true);
    // choose sets the path that the next file prompt returns, which browse below receives.
    fx.prompts.choose("/tmp/chosen.log");
    dialog.edtLogFileName->browse();
    // Browsing a name switched the radio from none to single file.
    EXPECT_TRUE(dialog.radLogFileSingle->isChecked());
    dialog.btnApply->click();
    EXPECT_EQ(value("logging", "type"), "single");
    EXPECT_EQ(value("logging", "file"), "/tmp/chosen.log");
}

TEST_F(OptionsDialog, ManualHostAndArchiveRules)
{
    writeConfig("[jabber]\nmanual=0\n[logging]\narchive=0\n");
    dialog.show();
    // With manual and archive off in the file, the host and both archive fields start disabled.
    EXPECT_FALSE(dialog.edtJHost->isEnabled());
    EXPECT_FALSE(dialog.edtLogArchiveFolder->isEnabled());
    EXPECT_FALSE(dialog.edtLogArchiveLimit->isEnabled());
    dialog.chbJManual->setChecked(true);
    dialog.chbLogUseArchive->setChecked(true);
    EXPECT_TRUE(dialog.edtJHost->isEnabled());
    EXPECT_TRUE(dialog.edtLogArchiveFolder->isEnabled());
    EXPECT_TRUE(dialog.edtLogArchiveLimit->isEnabled());
    // Ticking either box counts as a change and turns Apply on.
    EXPECT_TRUE(dialog.btnApply->isEnabled());
}

TEST_F(OptionsDialog, MacroMenusInsertAtTheCaretAndRestoreDefaults)
{
    dialog.show();
    dialog.edtLogRecordFormat->setText("[] x");
    // Apply is turned off by hand, so the check below shows that inserting a macro turns it on.
    dialog.btnApply->setEnabled(false);
    // Start index 3 and length 1 select the "x". The insert replaces the selection, giving "[]
    // %HOST_NAME%".
    dialog.edtLogRecordFormat->setSelection(3, 1);  // the "x"
    dialog.tbtLogMacros->macroItem("%HOST_NAME%")->trigger();
    EXPECT_EQ(dialog.edtLogRecordFormat->text(), "[] %HOST_NAME%");
    EXPECT_TRUE(dialog.btnApply->isEnabled());
    // The default item resets the field to TFrmOptions::kLogRecordFormat.
    dialog.tbtLogMacros->defaultItem()->trigger();
    EXPECT_EQ(dialog.edtLogRecordFormat->text(), TFrmOptions::kLogRecordFormat);
    // The log menu lacks %DESCRIPTION%, while the mail menu has it (checked below).
    EXPECT_EQ(dialog.tbtLogMacros->macroItem("%DESCRIPTION%"), nullptr);

    dialog.memMailBody->setPlainText("body");
    dialog.tbtMailMacros->defaultItem()->trigger();
    // The mail body default is the language text ActionPropAlertMessage, and it must not be empty.
    EXPECT_EQ(dialog.memMailBody->toPlainText().toStdString(), fx.language.getText("ActionPropAlertMessage"));
    EXPECT_FALSE(dialog.memMailBody->toPlainText().isEmpty());
    EXPECT_NE(dialog.tbtMailMacros->macroItem("%DESCRIPTION%"), nullptr);
}

TEST_F(OptionsDialog, HelpOpensTheShownPagesAnchor)
{
    dialog.show();
    QAction* items[] = {dialog.tiGeneral, dialog.tiLogging, dialog.tiEmail, dialog.tiMessangers};
    const char* anchors[] = {"anchor1", "anchor2", "anchor3", "anchor4"};
    // For each page in turn: exactly one page item is checked, and Help opens options.html at that
    // page's anchor.
    for (int page = 0; page < 4; ++page) {
        items[page]->trigger();
        EXPECT_EQ(dialog.shownPage(), page);
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(items[other]->isChecked(), other == page);
        dialog.btnHelp->click();
        ASSERT_EQ(fx.helpShown().size(), static_cast<size_t>(page + 1));
        EXPECT_EQ(fx.helpShown().back().second, anchors[page]);
        EXPECT_NE(fx.helpShown().back().first.find("options.html"), std::string::npos);
    }
    // Switching pages and opening help are not changes, so Apply stays off.
    EXPECT_FALSE(dialog.btnApply->isEnabled());
    showAgain();
    // A reshow returns to the first page.
    EXPECT_EQ(dialog.shownPage(), 0);
}

TEST_F(OptionsDialog, ServiceButtonsReportFailuresWithTheSystemText)
{
    dialog.show();
    registrar.installResult = {EEXIST, "unit file present"};
    registrar.uninstallResult = {ENOENT, ""};

    // The question is answered No, so install stops before any registrar call.
    fx.prompts.answer(false);
    dialog.btnInstall->click();
    EXPECT_TRUE(registrar.calls.empty());
    ASSERT_EQ(fx.prompts.shown("question").size(), 1u);
    const std::string question = fx.prompts.shown("question")[0].text;
    EXPECT_NE(question.find("under the orvuser account, the owner of the program folder, without capabilities"),
              std::string::npos);
    // It points to the help, which this program has, not to a manual.
    EXPECT_NE(question.find("\"Running as a service\" in the help"), std::string::npos);
    EXPECT_EQ(question.find("manual"), std::string::npos);
    // The question's last line is joined with "\r\n" and asks whether to continue.
    EXPECT_NE(question.find(".\r\nDo you want to continue installing application as a service?"), std::string::npos);

    fx.prompts.answer(true);
    dialog.btnInstall->click();
    dialog.btnUninstall->click();
    // After Yes, each button makes one call. Install receives the fixture's program folder.
    ASSERT_EQ(registrar.calls, (std::vector<std::string>{"install " + fx.folder(), "uninstall"}));
    const auto messages = fx.prompts.shown("message");
    ASSERT_EQ(messages.size(), 2u);
    // The message starts with the system text for EEXIST and includes the registrar's detail after
    // it.
    EXPECT_EQ(messages[0].text.rfind(platform::errnoText(EEXIST), 0), 0u);
    EXPECT_NE(messages[0].text.find("unit file present"), std::string::npos);
    // With an empty detail, the message is the system text alone.
    EXPECT_EQ(messages[1].text, platform::errnoText(ENOENT));
    for (const auto& m : messages)
        EXPECT_EQ(m.title, "Orvanta");
    // Service buttons act at once and are not option changes, so Apply stays off.
    EXPECT_FALSE(dialog.btnApply->isEnabled());
}

TEST_F(OptionsDialog, ServiceButtonsConfirmSuccess)
{
    dialog.show();
    fx.prompts.answer(true);
    // Default Results from the recording registrar give the success texts checked below.
    dialog.btnInstall->click();
    dialog.btnUninstall->click();
    const auto messages = fx.prompts.shown("message");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text.rfind("The service ORVService is installed (", 0), 0u) << messages[0].text;
    EXPECT_EQ(messages[1].text.rfind("The service ORVService is uninstalled: ", 0), 0u) << messages[1].text;
}

// The real registrar: a unit folder inside a root of the test's, and a
// program folder whose path holds a blank.
struct ServiceRegistration : ::testing::Test
{
    // "prog folder" places the program folder inside the temp folder, so its path holds a blank
    // that the unit has to quote.
    ServiceRegistration() : fx("prog folder"), dialog(nullptr, &fx.language)
    {
        // 0755 lets any user read and search the test folder.
        std::filesystem::permissions(fx.dir.path(), std::filesystem::perms(0755));
        // Two executable scripts that exit with 0, so the unit's commands point at real programs
        // that verify can check.
        for (const char* program : {"orv", "orvservice"}) {
            fx.dir.write(std::string("prog folder/") + program, "#!/bin/sh\nexit 0\n");
            std::filesystem::permissions(fx.file(program), std::filesystem::perms(0755));
        }
        std::filesystem::create_directories(units);
        ::setenv("ORV_UNIT_DIR", units.c_str(), 1);
        // setenv above points the unit folder into the test's root, and no registrar is set, so
        // the install buttons work on that folder.
        dialog.setOptions(&fx.options);
        dialog.setPrompts(&fx.prompts);
        dialog.show();
    }
    // Clearing the variable keeps the unit folder from reaching later tests.
    ~ServiceRegistration() override { ::unsetenv("ORV_UNIT_DIR"); }

    // The texts of the boxes shown by one press.
    std::vector<std::string> press(QPushButton* button)
    {
        // Each press starts with no prompts and answers Yes to the confirm question, so the press
        // returns only the messages that press produced.
        fx.prompts.clear();
        fx.prompts.answer(true);
        button->click();
        std::vector<std::string> texts;
        for (const auto& shown : fx.prompts.shown("message"))
            texts.push_back(shown.text);
        return texts;
    }
    static bool startsWith(const std::vector<std::string>& texts, int error)
    {
        // True only when exactly one message was shown and it starts with the system text for that
        // errno.
        return texts.size() == 1 && texts[0].rfind(platform::errnoText(error), 0) == 0;
    }

    DialogFixture fx;
    TempDir root;
    // Built from root, which is declared just above it, so root is constructed first.
    const std::string units = root.path() + "/etc/systemd/system";
    TFrmOptions dialog;
};

TEST_F(ServiceRegistration, InstallWritesAnEnabledUnitThatSystemdAccepts)
{
    // The unit file sits directly in the unit folder, named after the service.
    const std::string unit = units + "/ORVService.service";
    // What the user is told: where the unit is, whom and what it runs, how
    // to start it, and that systemd, which does not read this folder, was
    // not told of it.
    const std::vector<std::string> installed = press(dialog.btnInstall);
    ASSERT_EQ(installed.size(), 1u);
    // The unit runs as the effective user of the test, which owns the program folder.
    const passwd* self = ::getpwuid(::geteuid());
    ASSERT_NE(self, nullptr);
    for (const std::string& part :
         {"The service ORVService is installed (" + unit + ")", "runs " + fx.folder() + "orv as " + self->pw_name + ",",
          std::string("\"systemctl start ORVService\""), std::string("\"systemctl daemon-reload\"")})
        EXPECT_NE(installed[0].find(part), std::string::npos) << part << "\n" << installed[0];
    // systemd-analyze verify must accept the written unit, so its exit status is expected to be 0.
    const CommandResult verify = runCommand("systemd-analyze verify " + shellQuote(unit) + " 2>&1");
    EXPECT_EQ(verify.status, 0) << verify.output;
    const CommandResult enabled =
        runCommand("systemctl --root=" + shellQuote(root.path()) + " is-enabled ORVService.service 2>&1");
    EXPECT_EQ(enabled.output, "enabled\n");
    const std::string text = root.read("etc/systemd/system/ORVService.service");
    // Both paths are quoted, which keeps the blank in the folder name from splitting them.
    EXPECT_NE(text.find("\"" + fx.folder() + "orvservice\" -run \"" + fx.folder() + "orv\""), std::string::npos) << text;

    // Neither a second install nor a missing unit reads as success.
    EXPECT_TRUE(startsWith(press(dialog.btnInstall), EEXIST));
    const std::vector<std::string> removed = press(dialog.btnUninstall);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].rfind("The service ORVService is uninstalled: " + unit + " is removed.", 0), 0u) << removed[0];
    EXPECT_FALSE(std::filesystem::exists(unit));
    // Once the unit is removed, a second uninstall reports ENOENT.
    EXPECT_TRUE(startsWith(press(dialog.btnUninstall), ENOENT));
}

TEST_F(ServiceRegistration, AFolderWithoutRightsOrReadOnlyShowsItsText)
{
    // Without rights: this thread's file access as nobody.
    const int oldFsuid = ::setfsuid(65534);
    // setfsuid changes only this thread's file-access user and returns the old one, which is
    // restored right after.
    const std::vector<std::string> denied = press(dialog.btnInstall);
    ::setfsuid(oldFsuid);
    EXPECT_TRUE(startsWith(denied, EACCES)) << (denied.empty() ? "" : denied[0]);
    // The refused install must leave no unit file behind.
    EXPECT_FALSE(std::filesystem::exists(units + "/ORVService.service"));

    // Read-only: the unit folder mounted so, in a mount namespace of this thread's.
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    // Making every mount private first keeps the bind mounts below from spreading outside the new
    // namespace.
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    // Binding the unit folder onto itself gives a mount that can then be remounted read-only by
    // itself.
    ASSERT_EQ(::mount(units.c_str(), units.c_str(), nullptr, MS_BIND, nullptr), 0);
    ASSERT_EQ(::mount(nullptr, units.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // The install now runs against a read-only unit folder and is expected to report EROFS.
    const std::vector<std::string> readOnly = press(dialog.btnInstall);
    ::umount(units.c_str());
    EXPECT_TRUE(startsWith(readOnly, EROFS)) << (readOnly.empty() ? "" : readOnly[0]);
}

} // namespace

namespace {

// An Apply whose save was refused (a file that cannot be read, so would
// lose what it holds) said nothing: the options seemed saved.
TEST_F(OptionsDialog, AnApplyThatCannotBeSavedSaysWhy)
{
    // A folder in place of config.ini makes the file unreadable, so the save is refused to keep
    // what the file holds.
    std::filesystem::create_directory(fx.file("config.ini"));  // not readable as a file
    dialog.show();
    dialog.chbMapMiddle->setChecked(!dialog.chbMapMiddle->isChecked());
    dialog.btnApply->click();
    const auto messages = fx.prompts.shown("message");
    ASSERT_EQ(messages.size(), 1u);
    // The refusal comes as a warning that names the path and the reason.
    EXPECT_EQ(messages[0].icon, UserPrompts::Icon::Warning);
    EXPECT_EQ(messages[0].text, "The options are not written to \"" + fx.file("config.ini") +
                                    "\": it cannot be read (it is a folder), and would lose what it holds.");
    // The refused save left the folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(fx.file("config.ini")));
}

// An options file that cannot be read holds no options to show: the dialog
// shows the options in force, and leaves them as they are, rather than the
// defaults that stood in for the file.
TEST_F(OptionsDialog, AnUnreadableFileLeavesTheOptionsInForce)
{
    std::filesystem::create_directory(fx.file("config.ini"));  // not readable as a file
    // The in-memory options are set after the folder is made. The next lines expect the dialog to
    // show these values and leave them unchanged.
    fx.options.setInt("map_width", 1234);
    fx.options.setBool("map_middle", true);
    fx.options.setInt("log_limit", 77);
    dialog.show();
    EXPECT_EQ(dialog.edtMapWidth->value(), 1234);
    EXPECT_TRUE(dialog.chbMapMiddle->isChecked());
    EXPECT_EQ(fx.options.getInt("map_width"), 1234);
    EXPECT_TRUE(fx.options.getBool("map_middle"));
    EXPECT_EQ(fx.options.getInt("log_limit"), 77);
    // Showing without a readable file is not a change either, so Apply stays off.
    EXPECT_FALSE(dialog.btnApply->isEnabled());
}

} // namespace
