// Up, Down, Page Up and the mouse wheel on a number field that shows a
// value its range refuses (stored by a file or typed): a number past the
// range goes to its nearest bound, a text that is no number stays as it is,
// and a number of the range steps as usual. The spin box stepped from its
// last good value instead, putting a number nobody typed over the text.
#include "forms/TFrmMonitorProp.h"

#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "support/DialogFixture.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <string>
#include <vector>

namespace number_steps {

enum class Press { Up, Down, PageUp, PageDown, WheelUp, WheelDown };

const char* pressName(Press press)
{
    switch (press) {
    case Press::Up: return "Up";
    case Press::Down: return "Down";
    case Press::PageUp: return "Page Up";
    case Press::PageDown: return "Page Down";
    case Press::WheelUp: return "wheel up";
    case Press::WheelDown: return "wheel down";
    }
    return "";
}

// One notch of the wheel over the field, as the mouse gives it.
void turnWheel(QWidget* field, int notches)
{
    const QPointF at = QPointF(field->rect().center());
    QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
}

void press(QSpinBox* field, Press how)
{
    // The user is in the field: a click in it, the caret in its text.
    QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == field || field->isAncestorOf(focus));
    switch (how) {
    case Press::Up: QTest::keyClick(focus, Qt::Key_Up); break;
    case Press::Down: QTest::keyClick(focus, Qt::Key_Down); break;
    case Press::PageUp: QTest::keyClick(focus, Qt::Key_PageUp); break;
    case Press::PageDown: QTest::keyClick(focus, Qt::Key_PageDown); break;
    case Press::WheelUp: turnWheel(field, 1); break;
    case Press::WheelDown: turnWheel(field, -1); break;
    }
}

struct NumberSteps : ::testing::Test
{
    NumberSteps() { owner.resize(780, 560); }

    DialogFixture fx;
    QWidget owner;
    LNDevice device{9, nullptr, "host", "127.0.0.1"};
};

// The ping monitor's TTL (1 to 255) as a file stored it, then one press;
// what the field shows after it, and what OK stores then.
TEST_F(NumberSteps, AStoredValueStepsToTheNearestBoundOrStaysWhenNoNumber)
{
    owner.show();
    struct Case { const char* stored; Press how; const char* shown; };
    const Case cases[] = {
        {"300", Press::Up, "255"},          {"300", Press::Down, "255"},
        {"300", Press::WheelUp, "255"},     {"300", Press::WheelDown, "255"},
        {"300", Press::PageDown, "255"},    {"-5", Press::Up, "1"},
        {"-5", Press::Down, "1"},           {"-5", Press::WheelDown, "1"},
        {"0", Press::Up, "1"},              {"99999999999", Press::Down, "255"},
        {"99999999999", Press::WheelUp, "255"},
        // Past what 64 bits hold: still beyond the bound on its side.
        {"99999999999999999999", Press::Down, "255"}, {"-99999999999999999999", Press::Up, "1"},
        {"+300", Press::Down, "255"},
        {"abc", Press::Up, "abc"},          {"abc", Press::WheelDown, "abc"},
        {"12x", Press::Down, "12x"},        {"12x", Press::PageUp, "12x"},
        // In range, as a spin box steps: to the bound at most.
        {"64", Press::Up, "65"},            {"64", Press::Down, "63"},
        {"64", Press::WheelUp, "65"},       {"250", Press::PageUp, "255"},
        {"1", Press::Down, "1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.stored) + ", " + pressName(k.how));
        TFrmMonitorProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNMonitor monitor(0, &device, "stored", MonitorIcmp, 60);
        monitor.setParam("ttl", k.stored);
        dialog.editMonitor(&monitor);
        std::string shown;
        std::vector<std::string> refusals;
        dialog.setMessageSink([&](const std::string& text) { refusals.push_back(text); });
        whenModal(&dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            QTest::mouseClick(dialog.tiProbe, Qt::LeftButton);
            auto* field = dialog.control<QSpinBox>("edtTTL");
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text().toStdString(), k.stored);
            press(field, k.how);
            shown = field->text().toStdString();
            fx.prompts.clear();
            QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
            for (const auto& m : fx.prompts.shown("message"))
                refusals.push_back(m.text);
            if (dialog.isVisible())
                dialog.reject();
        });
        const int result = dialog.exec();
        EXPECT_EQ(shown, k.shown);
        // What the field shows is what OK stores, or what it refuses.
        const bool number = std::string(k.shown).find_first_not_of("0123456789") == std::string::npos;
        if (number) {
            EXPECT_EQ(result, QDialog::Accepted) << (refusals.empty() ? "" : refusals.front());
            EXPECT_EQ(monitor.getParam("ttl"), k.shown);
        } else {
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_EQ(refusals.size(), 1u);
            EXPECT_EQ(monitor.getParam("ttl"), k.stored);
        }
    }
}

// Texts the spin box alone would read as a number (group separators, a plus
// sign, a blank) in a field whose range reaches past 1000: the checks read
// none of them as a number, so the field shows each as it stands, stored or
// typed and Enter pressed, and OK refuses it, the value kept as it was.
TEST_F(NumberSteps, ATextTheChecksReadAsNoNumberIsShownAndRefusedAsItStands)
{
    owner.show();
    enum class Route { Stored, TypedAndEnter };
    const char* const texts[] = {"1,2,3", "1,000", "+7", " 64", "5,0"};
    for (const Route route : {Route::Stored, Route::TypedAndEnter}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string("\"") + text + (route == Route::Stored ? "\" stored" : "\" typed, Enter"));
            TFrmMonitorProp dialog(&owner, &fx.language);
            dialog.setPrompts(&fx.prompts);
            LNMonitor monitor(0, &device, "spelt", MonitorIcmp, 60);
            const std::string before = route == Route::Stored ? text : "32";
            monitor.setParam("packetSize", before);
            dialog.editMonitor(&monitor);
            std::string shown;
            std::vector<std::string> refusals;
            dialog.setMessageSink([&](const std::string& m) { refusals.push_back(m); });
            whenModal(&dialog, [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
                QTest::mouseClick(dialog.tiProbe, Qt::LeftButton);
                auto* field = dialog.control<QSpinBox>("edtPacketSize");
                ASSERT_NE(field, nullptr);
                ASSERT_GE(field->maximum(), 1000);
                fx.prompts.clear();
                if (route == Route::Stored) {
                    shown = field->text().toStdString();
                    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
                } else {
                    QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
                    typeKeys(&dialog, QString::fromLatin1(text));
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    shown = field->text().toStdString();
                }
                for (const auto& m : fx.prompts.shown("message"))
                    refusals.push_back(m.text);
                if (dialog.isVisible())
                    dialog.reject();
            });
            const int result = dialog.exec();
            EXPECT_EQ(shown, text);
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_EQ(refusals.size(), 1u);
            EXPECT_EQ(monitor.getParam("packetSize"), before);
        }
    }
}

// A typed value the field refuses, then Up or Down, in the same field.
TEST_F(NumberSteps, ATypedValueStepsFromWhatWasTyped)
{
    owner.show();
    struct Case { const char* typed; Press how; const char* shown; };
    const Case cases[] = {
        {"999", Press::Up, "255"}, {"999", Press::Down, "255"}, {"12x", Press::Up, "12x"},
        {"-3", Press::WheelUp, "1"}, {"200", Press::Up, "201"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.typed) + ", " + pressName(k.how));
        TFrmMonitorProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNMonitor monitor(0, &device, "typed", MonitorIcmp, 60);
        monitor.setParam("ttl", "64");
        dialog.editMonitor(&monitor);
        std::string shown;
        whenModal(&dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            QTest::mouseClick(dialog.tiProbe, Qt::LeftButton);
            auto* field = dialog.control<QSpinBox>("edtTTL");
            ASSERT_NE(field, nullptr);
            QTest::mouseClick(field->findChild<QLineEdit*>(), Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            typeKeys(&dialog, QString::fromLatin1(k.typed));
            EXPECT_EQ(field->text().toStdString(), k.typed);
            press(field, k.how);
            shown = field->text().toStdString();
            dialog.reject();
        });
        dialog.exec();
        EXPECT_EQ(shown, k.shown);
        EXPECT_EQ(monitor.getParam("ttl"), "64");
    }
}

} // namespace number_steps
