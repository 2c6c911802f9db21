#include "forms/IpAddressEdit.h"

#include "support/DialogFixture.h"
#include "qt/QtApplication.h"
#include "qt/UserInput.h"
#include "views/LanguageForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <functional>
#include <string>
#include <utility>

namespace {

// Dotted addresses go into the four fields; any other address is shown and
// kept as it is (it used to become "0.0.0.0", and OK then wrote that).
TEST(IpAddressEdit, AnAddressTheFieldsCannotShowIsKeptAsItIs)
{
    testApplication();
    IpAddressEdit edit;
    EXPECT_EQ(edit.text(), "0.0.0.0");
    struct Case { const char* given; const char* text; bool fields; } cases[] = {
        {"192.0.2.1", "192.0.2.1", true}, {"255.255.255.255", "255.255.255.255", true}, {"", "0.0.0.0", true},
        {"010.1.1.1", "10.1.1.1", true},  {"2001:db8::10", "2001:db8::10", false},      {"256.1.1.1", "256.1.1.1", false},
        {"1.2.3", "1.2.3", false},        {"a.b.c.d", "a.b.c.d", false},                {"1.2.3.4.5", "1.2.3.4.5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        edit.setText(c.given);
        EXPECT_EQ(edit.text(), c.text);
        EXPECT_EQ(edit.field(0)->isHidden(), !c.fields);
        EXPECT_EQ(edit.otherLine()->isHidden(), c.fields);
        if (!c.fields) {
            EXPECT_EQ(edit.otherLine()->text(), c.given);
        }
    }
    // Edited, the line's text is the address; a dotted one set later goes
    // back into the fields.
    edit.setText("2001:db8::10");
    edit.otherLine()->setFocus();
    edit.otherLine()->selectAll();
    QTest::keyClicks(edit.otherLine(), "2001:db8::20");
    EXPECT_EQ(edit.text(), "2001:db8::20");
    edit.setText("192.0.2.9");
    EXPECT_EQ(edit.text(), "192.0.2.9");
    EXPECT_TRUE(edit.otherLine()->isHidden());
}

// Typing "10.1.2.3" gave "101.0.0.0": "." stayed in the first field.
TEST(IpAddressEdit, TypingAndPastingAnAddressFillItsFields)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    window.show();
    struct Case { const char* typed; const char* text; } cases[] = {
        {"10.1.2.3", "10.1.2.3"}, {"192.168.100.254", "192.168.100.254"}, {"1921", "192.1.0.0"},
        {"10,20,30,40", "10.20.30.40"}, {"..5", "0.0.5.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setText("");
        edit->field(0)->setFocus();
        edit->field(0)->selectAll();
        // Each key goes to the field that has the focus then.
        for (const char* k = c.typed; *k; ++k)
            QTest::keyClick(window.focusWidget(), *k);
        EXPECT_EQ(edit->text().toStdString(), c.text);
    }
    // Backspace in an emptied field goes back to the one before.
    edit->setText("10.1.2.3");
    edit->field(2)->setFocus();
    edit->field(2)->selectAll();
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(window.focusWidget(), edit->field(1));

    // A whole address pasted into any field fills all four.
    QApplication::clipboard()->setText(" 192.0.2.44 ");
    edit->setText("");
    edit->field(1)->setFocus();
    QTest::keySequence(edit->field(1), QKeySequence::Paste);
    EXPECT_EQ(edit->text(), "192.0.2.44");
    // Held, the fields take nothing typed or pasted.
    edit->setHeld(true);
    QApplication::clipboard()->setText("10.0.0.1");
    QTest::keySequence(edit->field(1), QKeySequence::Paste);
    EXPECT_EQ(edit->text(), "192.0.2.44");
}

// What the parts show, as the user reads them.
QString shown(const IpAddressEdit& edit)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << edit.field(i)->property("text").toString();
    return parts.join('|');
}

// A click on "0" left the cursor beside it: "192.168.10.25" typed after it
// gave "19.2.168.102". A click takes the part, a lone "0" gives way to the
// first digit, three digits or "." move on.
TEST(IpAddressEdit, AnAddressTypedAfterAClickLandsAsTyped)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    window.show();
    struct Case { const char* before; int clicked; const char* typed; const char* text; };
    const Case cases[] = {
        {"", 0, "192.168.10.25", "192.168.10.25"},
        {"", 0, "127.0.0.0", "127.0.0.0"},
        {"10.20.30.40", 0, "1.2.3.4", "1.2.3.4"},
        {"10.20.30.40", 2, "7", "10.20.7.40"},
        {"10.20.30.40", 1, "255.1", "10.255.1.40"},
        {"", 0, "8.8", "8.8.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + c.typed);
        edit->setText(c.before);
        QTest::mouseClick(edit->field(c.clicked), Qt::LeftButton);
        typeKeys(&window, c.typed);
        EXPECT_EQ(edit->text().toStdString(), c.text);
    }
    // The click selects whatever the part holds, wherever it lands.
    edit->setText("10.20.30.40");
    QTest::mouseClick(edit->field(1), Qt::LeftButton, {}, QPoint(2, edit->field(1)->height() / 2));
    typeKeys(&window, "9");
    EXPECT_EQ(edit->text(), "10.9.30.40");
}

// A part emptied with Backspace took its old value back when the focus
// left it. Emptied, it stays empty (and reads as 0); Backspace in an empty
// part goes on at the end of the one before.
TEST(IpAddressEdit, BackspaceEmptiesPartsAndCrossesIntoTheOneBefore)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 60);
    window.show();
    edit->setText("");
    QTest::mouseClick(edit->field(0), Qt::LeftButton);
    typeKeys(&window, "192.168.10.25");
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(shown(*edit).toStdString(), "192|16||");
    EXPECT_EQ(edit->text(), "192.16.0.0");
    typeKeys(&window, "7.8");
    EXPECT_EQ(edit->text(), "192.167.8.0");

    // The focus leaves: the emptied part stays empty.
    edit->setText("10.20.30.40");
    QTest::mouseClick(edit->field(2), Qt::LeftButton);
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(window.focusWidget(), edit->field(1));
    QTest::keyClick(window.focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(shown(*edit).toStdString(), "10|2||40");
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(window.focusWidget(), other);
    EXPECT_EQ(shown(*edit).toStdString(), "10|2||40");
    EXPECT_EQ(edit->text(), "10.2.0.40");
}

// A paste that makes no address was dropped without a word.
TEST(IpAddressEdit, APasteThatIsNoAddressIsRefusedWithTheReason)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    window.show();
    struct Case { const char* pasted; int into; const char* text; const char* reason; };
    const Case cases[] = {
        {"10.0.0.300", 0, "192.0.2.1", "10.0.0.300\" is not an IPv4 address"},
        {"2001:db8::1", 1, "192.0.2.1", "is an IPv6 address"},
        {"fileserver", 2, "192.0.2.1", "\"fileserver\" is not an IPv4 address"},
        {"10.0.0.9", 3, "10.0.0.9", ""},
        {"77", 3, "192.0.2.77", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        edit->setText("192.0.2.1");
        QTest::mouseClick(edit->field(c.into), Qt::LeftButton);
        QApplication::clipboard()->setText(c.pasted);
        NextMessageBox box;
        QTest::keySequence(window.focusWidget(), QKeySequence::Paste);
        EXPECT_EQ(edit->text().toStdString(), c.text);
        if (*c.reason) {
            EXPECT_TRUE(box.text().contains(c.reason)) << box.text().toStdString();
            EXPECT_TRUE(box.text().contains("four numbers from 0 to 255")) << box.text().toStdString();
        } else {
            EXPECT_TRUE(box.text().isEmpty()) << box.text().toStdString();
        }
    }
    // A digit that would make a part above 255 is refused the same way.
    edit->setText("192.0.2.1");
    QTest::mouseClick(edit->field(1), Qt::LeftButton);
    NextMessageBox box;
    typeKeys(&window, "30");
    EXPECT_TRUE(box.text().isEmpty());
    typeKeys(&window, "0");
    EXPECT_EQ(edit->text().toStdString(), "192.30.2.1");
    EXPECT_TRUE(box.text().contains("300 is not a part of an IPv4 address")) << box.text().toStdString();
}

// The ways a user puts text into a part.
enum class Route { CtrlV, ShiftInsert, ContextMenu, Drop, MiddleButton };

// Puts `text` into the part from the clipboard (or the selection, or a
// drag) by `route`; false when the route is not there (a disabled Paste, no
// selection on this platform).
bool putText(IpAddressEdit& edit, int part, Route route, const QString& text)
{
    QLineEdit* field = edit.field(part);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(text);
    switch (route) {
    case Route::CtrlV:
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        return true;
    case Route::ShiftInsert:
        QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        return true;
    case Route::ContextMenu:
        return chooseContextMenuEntry(field, "Paste");
    case Route::Drop: {
        QMimeData dragged;
        dragged.setText(text);
        const QPoint at = field->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        return true;
    }
    case Route::MiddleButton:
        if (!clipboard->supportsSelection())
            return false;
        clipboard->setText(text, QClipboard::Selection);
        QTest::mouseClick(field, Qt::MiddleButton);
        return true;
    }
    return false;
}

// The context menu's Paste put "10.0.0.1" into one part as "10." (and a
// second OK saved 0.20.30.40), "2001:db8::1" as "200", without a word: the
// menu's entry was looked for by a name this Qt does not give. Every way in
// takes a whole address and refuses the rest with the reason.
TEST(IpAddressEdit, EveryWayInTakesAWholeAddressAndRefusesTheRestWithTheReason)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const std::pair<const char*, Route> routes[] = {
        {"Ctrl+V", Route::CtrlV},          {"Shift+Insert", Route::ShiftInsert}, {"context menu", Route::ContextMenu},
        {"drop", Route::Drop},             {"middle button", Route::MiddleButton},
    };
    struct Case { const char* put; int into; const char* parts; const char* reason; };
    const Case cases[] = {
        {"10.0.0.1", 1, "10|0|0|1", ""},
        {" 192.168.10.25 ", 3, "192|168|10|25", ""},
        {"77", 3, "192|0|2|77", ""},
        {"2001:db8::1", 1, "192|0|2|1", "\"2001:db8::1\" is an IPv6 address"},
        {"10.0.0.300", 0, "192|0|2|1", "\"10.0.0.300\" is not an IPv4 address"},
        {"fileserver", 2, "192|0|2|1", "\"fileserver\" is not an IPv4 address"},
        {"1234", 3, "192|0|2|1", "1234 is not a part of an IPv4 address"},
    };
    for (const auto& [name, route] : routes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.put);
            edit->setText("192.0.2.1");
            QTest::mouseClick(edit->field(c.into), Qt::LeftButton);
            NextMessageBox box;
            if (!putText(*edit, c.into, route, c.put)) {
                ASSERT_EQ(route, Route::MiddleButton) << "no way in";
                break;  // no selection to paste on this platform
            }
            EXPECT_EQ(shown(*edit).toStdString(), c.parts);
            if (*c.reason) {
                EXPECT_TRUE(box.text().contains(c.reason)) << box.text().toStdString();
                EXPECT_TRUE(box.text().contains("from 0 to 255")) << box.text().toStdString();
            } else {
                EXPECT_TRUE(box.text().isEmpty()) << box.text().toStdString();
            }
        }
    }

    // Nothing to paste: nothing happens and nothing is said (it used to say
    // "\"\" is not an IPv4 address"); the menu's Paste is off.
    for (const auto& [name, route] : routes) {
        SCOPED_TRACE(name);
        edit->setText("192.0.2.1");
        QTest::mouseClick(edit->field(2), Qt::LeftButton);
        NextMessageBox box;
        const bool put = putText(*edit, 2, route, "");
        if (route == Route::ContextMenu) {
            EXPECT_FALSE(put) << "Paste is on with nothing to paste";
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(box.text().isEmpty()) << box.text().toStdString();
        EXPECT_EQ(edit->text(), "192.0.2.1");
    }
}

// A planted fault passed every test: the part's lone "0" was selected only
// by a click, so reached by the arrow keys, Backspace or the program the
// next digit went beside it. Every way into a part shows its "0" selected.
TEST(IpAddressEdit, APartsLoneZeroIsSelectedHoweverThePartIsReached)
{
    testApplication();
    QWidget window;
    auto* before = new QLineEdit(&window);
    before->setObjectName("before");
    auto* edit = new IpAddressEdit(&window);
    edit->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window.focusWidget(), k, mods);
    };
    struct Way { const char* name; const char* address; int part; std::function<void()> reach; };
    const Way ways[] = {
        {"a click", "10.20.0.40", 2, [&] { QTest::mouseClick(edit->field(2), Qt::LeftButton); }},
        {"the program", "0.20.30.40", 0, [&] { edit->setFocus(); }},
        {"Tab from the field before", "0.20.30.40", 0, [&] {
             before->setFocus();
             key(Qt::Key_Tab);
         }},
        {"Tab from a part", "10.0.30.40", 1, [&] {
             QTest::mouseClick(edit->field(0), Qt::LeftButton);
             key(Qt::Key_Tab);
         }},
        {"Shift+Tab", "10.0.30.40", 1, [&] {
             QTest::mouseClick(edit->field(2), Qt::LeftButton);
             key(Qt::Key_Backtab, Qt::ShiftModifier);
         }},
        {"the right arrow", "10.20.0.40", 2, [&] {
             QTest::mouseClick(edit->field(1), Qt::LeftButton);
             key(Qt::Key_End);
             key(Qt::Key_Right);
         }},
        {"the left arrow", "10.20.0.40", 2, [&] {
             QTest::mouseClick(edit->field(3), Qt::LeftButton);
             key(Qt::Key_Home);
             key(Qt::Key_Left);
         }},
        {"Backspace", "10.20.0.40", 2, [&] {
             QTest::mouseClick(edit->field(3), Qt::LeftButton);
             key(Qt::Key_Backspace);
             key(Qt::Key_Backspace);
         }},
        {"three digits", "10.20.0.40", 2, [&] {
             QTest::mouseClick(edit->field(1), Qt::LeftButton);
             typeKeys(&window, "255");
         }},
        {"a dot", "10.20.0.40", 2, [&] {
             QTest::mouseClick(edit->field(1), Qt::LeftButton);
             typeKeys(&window, "7.");
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        edit->setText(way.address);
        way.reach();
        ASSERT_EQ(window.focusWidget(), edit->field(way.part));
        EXPECT_EQ(edit->field(way.part)->selectedText().toStdString(), "0");
        typeKeys(&window, "7");
        EXPECT_EQ(edit->field(way.part)->text().toStdString(), "7");
    }
}

// "192.168.10.25" typed after a click on the third part gave 0.0.192.168:
// what ran past the last part was dropped without a word. A dotted address
// typed from a later part is taken whole; what fits nowhere is refused.
TEST(IpAddressEdit, AnAddressTypedFromALaterPartIsTakenWholeAndWhatFitsNowhereIsRefused)
{
    testApplication();
    QWidget window;
    auto* edit = new IpAddressEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case { const char* before; int clicked; const char* typed; const char* text; const char* reason; };
    const Case cases[] = {
        {"", 2, "192.168.10.25", "192.168.10.25", ""},
        {"", 3, "10.0.0.25", "10.0.0.25", ""},
        {"10.20.30.40", 1, "172.16.0.1", "172.16.0.1", ""},
        // A "." past the last part opens no address of its own: short of a
        // whole one, the keys are refused and the parts keep what they had.
        {"10.20.30.40", 3, "8.8\r", "10.20.30.8", "\"8.8\" is not an IPv4 address"},
        {"192.168.10.25", 3, "7.\r", "192.168.10.7", "\"7.\" is not an IPv4 address"},
        {"192.168.10.25", 3, "7.x", "192.168.10.7", "\"7.\" is not an IPv4 address"},
        {"10.20.30.40", 2, "1,2,3,4", "1.2.3.4", ""},
        {"", 0, "1.2.3.4.", "1.2.3.4", "\"1.2.3.4.\" is not an IPv4 address"},
        {"", 2, "1.2.3.4.", "1.2.3.4", "\"1.2.3.4.\" is not an IPv4 address"},
        {"10.20.30.40", 3, "2555", "10.20.30.255", "2555 is not a part of an IPv4 address"},
        {"10.20.30.40", 0, "10a", "10.20.30.40", "\"a\" has no place in an IPv4 address"},
        {"", 0, "10 ", "10.0.0.0", "\" \" has no place in an IPv4 address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " [" + std::to_string(c.clicked) + "] " + c.typed);
        edit->setText(c.before);
        QTest::mouseClick(edit->field(c.clicked), Qt::LeftButton);
        NextMessageBox box;
        typeKeys(&window, c.typed);
        EXPECT_EQ(edit->text().toStdString(), c.text);
        if (*c.reason) {
            EXPECT_TRUE(box.text().contains(c.reason)) << box.text().toStdString();
        } else {
            EXPECT_TRUE(box.text().isEmpty()) << box.text().toStdString();
        }
    }
    // Until the keys make a whole address the parts keep what they had;
    // then typing goes on in the last part.
    edit->setText("");
    QTest::mouseClick(edit->field(3), Qt::LeftButton);
    typeKeys(&window, "192.168.");
    EXPECT_EQ(edit->text(), "0.0.0.192");
    typeKeys(&window, "0.1");
    EXPECT_EQ(edit->text(), "192.168.0.1");
    EXPECT_EQ(window.focusWidget(), edit->field(3));
    typeKeys(&window, "0");
    EXPECT_EQ(edit->text(), "192.168.0.10");
}

TEST(IpAddressEdit, ChangesInCodeSignalOnceAndHeldFieldsFollowOnlyTheProgram)
{
    testApplication();
    IpAddressEdit edit;
    QSignalSpy changes(&edit, &IpAddressEdit::textChanged);
    edit.setText("10.20.30.40");
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), "10.20.30.40");
    edit.setText("10.20.30.40");
    EXPECT_EQ(changes.size(), 1);

    edit.setHeld(true);
    QTest::keyClicks(edit.field(0), "99");  // as typed: refused
    EXPECT_EQ(edit.text(), "10.20.30.40");
    edit.setText("192.0.2.5");  // a lookup's result: taken, and held there
    EXPECT_EQ(edit.text(), "192.0.2.5");
    EXPECT_EQ(edit.fieldMinimum(3), 5);
    EXPECT_EQ(edit.fieldMaximum(3), 5);
    edit.setHeld(false);
    edit.field(3)->setFocus();
    edit.field(3)->selectAll();
    QTest::keyClicks(edit.field(3), "200");
    EXPECT_EQ(edit.text(), "192.0.2.200");
}

TEST(IpAddressEdit, DialogDefaultsReachItByName)
{
    DialogFixture fx;
    QWidget form;
    auto* edit = new IpAddressEdit(&form);
    edit->setObjectName("edtIPAddress");
    edit->setText("10.1.1.1");
    LanguageForm language(&form);
    fx.language.applyDefaults(language, "DP");
    EXPECT_EQ(edit->text(), "0.0.0.0");
    edit->setText("10.1.1.1");
    fx.language.applyDefaults(language, "DevicePropWindow");
    EXPECT_EQ(edit->text(), "0.0.0.0");
}

} // namespace
