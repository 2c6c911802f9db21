// A refusal quoted the refused value whole: a pasted text of thousands of
// characters, or of many lines, made a box taller than the screen with its
// OK out of reach, and cut the reason off at the end. Each refusal quotes
// the value on one line, cut short with "…", and says its reason whole; a
// box never grows past the screen (an 800 x 600 one here).
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmOptions.h"
#include "forms/UserPrompts.h"
#include "forms/WholeTextBox.h"

#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "support/DialogFixture.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace refusal_boxes {

// What a message box showed, read inside its own loop, then closed with OK.
struct SeenBox
{
    QString whole;     // the text as given (what Ctrl+C copies)
    QString shown;     // what its label shows
    QRect frame;
    QRect screen;
};

class BoxWatch
{
public:
    BoxWatch()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<WholeTextBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            SeenBox seen;
            seen.whole = box->wholeText();
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
                seen.shown = label->text();
            seen.frame = box->frameGeometry();
            seen.screen = box->screen()->availableGeometry();
            boxes.push_back(seen);
            box->accept();
        });
        poll_.start(5);
    }

    std::vector<SeenBox> boxes;

private:
    QTimer poll_;
};

// Puts `text` in `field` as a user pastes it over what it holds.
void pasteOver(QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

struct RefusalBoxes : ::testing::Test
{
    RefusalBoxes() { owner.resize(700, 500); }

    DialogFixture fx;
    QWidget owner;
    LNDevice device{9, nullptr, "host", "127.0.0.1"};
};

TEST_F(RefusalBoxes, ALongOrManyLinedValueIsQuotedCutAndTheReasonWhole)
{
    owner.show();
    QString lines;
    for (int i = 0; i < 300; ++i)
        lines += QString("line %1 of a pasted text\n").arg(i);
    struct Case
    {
        const char* name;
        int kind;                // a monitor kind, or -1 for the Options dialog
        const char* field;
        QString pasted;
        std::string reason;      // how the refusal ends
    };
    const Case cases[] = {
        {"a URL of 5,000 characters", MonitorHttp, "edtRequestURLHTTP",
         "http://" + QString(5000, QLatin1Char('a')) + ":99999/x",
         ", which is not a port from 1 to 65535."},
        {"a mail subject of 300 lines", -1, "edtMailSubject", lines,
         " holds a line break: the field takes one line."},
        // Digits with a letter at their end: no number, so the text itself
        // is quoted (a long run of digits alone is a number out of range).
        {"a TTL of 5,000 digits and a letter", MonitorIcmp, "edtTTL", QString(5000, QLatin1Char('9')) + "x",
         " is not a whole number."},
        {"a mail server of 5,000 characters", -1, "edtMailSmtp", QString(5000, QLatin1Char('s')) + " x",
         " is to be a host name or address alone: its port goes in the Port field."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BoxWatch watch;
        bool refused = false;
        const auto drive = [&](QDialog& dialog, QPushButton* ok, const std::function<void()>& toPage) {
            whenModal(&dialog, [&] {
                EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
                toPage();
                QWidget* found = dialog.findChild<QWidget*>(k.field);
                ASSERT_NE(found, nullptr);
                auto* edit = qobject_cast<QLineEdit*>(found);
                if (!edit)
                    edit = found->findChild<QLineEdit*>();
                ASSERT_NE(edit, nullptr);
                pasteOver(edit, k.pasted);
                QTest::mouseClick(ok, Qt::LeftButton);
                refused = dialog.isVisible();
                if (dialog.isVisible())
                    dialog.reject();
            });
            dialog.exec();
        };
        if (k.kind < 0) {
            TFrmOptions dialog(&owner, &fx.language);
            dialog.setOptions(&fx.options);
            drive(dialog, dialog.btnOK, [&] { dialog.tiEmail->trigger(); });
        } else {
            TFrmMonitorProp dialog(&owner, &fx.language);
            LNMonitor monitor(0, &device, "stored", k.kind, 60);
            dialog.editMonitor(&monitor);
            drive(dialog, dialog.btnOK, [&] { QTest::mouseClick(dialog.tiProbe, Qt::LeftButton); });
        }
        EXPECT_TRUE(refused);
        ASSERT_EQ(watch.boxes.size(), 1u);
        const SeenBox& box = watch.boxes.front();
        const std::string text = box.whole.toStdString();
        // The reason whole, on one line.
        EXPECT_TRUE(text.size() >= k.reason.size() && text.compare(text.size() - k.reason.size(), k.reason.size(),
                                                                   k.reason) == 0)
            << text;
        EXPECT_FALSE(box.whole.contains(QLatin1Char('\n'))) << text;
        // The value quoted, cut short.
        const qsizetype open = box.whole.indexOf(QLatin1Char('"'));
        const qsizetype close = box.whole.indexOf(QLatin1Char('"'), open + 1);
        ASSERT_GE(open, 0) << text;
        ASSERT_GT(close, open) << text;
        const QString quoted = box.whole.mid(open + 1, close - open - 1);
        EXPECT_LE(quoted.size(), 81) << text;
        EXPECT_TRUE(quoted.endsWith(QChar(0x2026))) << text;
        EXPECT_TRUE(k.pasted.startsWith(quoted.chopped(1).left(20))) << text;
        EXPECT_LT(box.whole.size(), 400) << text;
        // The box on the screen.
        EXPECT_TRUE(box.screen.contains(box.frame)) << box.frame.height() << " high on " << box.screen.height();
    }
}

// Whatever a message holds (here 3,000 lines), its box stays on the screen
// with its button in reach; Ctrl+C still copies the whole text.
TEST_F(RefusalBoxes, ABoxNeverGrowsPastTheScreen)
{
    owner.show();
    QString many;
    for (int i = 0; i < 3000; ++i)
        many += QString("line %1\n").arg(i);
    const QString wide = QString(20000, QLatin1Char('w'));
    for (const QString& text : {many, wide}) {
        BoxWatch watch;
        UserPrompts::standard().showMessage(&owner, UserPrompts::Icon::Warning, "Orvanta", text.toStdString());
        ASSERT_EQ(watch.boxes.size(), 1u);
        const SeenBox& box = watch.boxes.front();
        EXPECT_TRUE(box.screen.contains(box.frame)) << box.frame.width() << " x " << box.frame.height();
        EXPECT_EQ(box.whole, text);
        EXPECT_TRUE(box.shown.endsWith(QChar(0x2026)));
    }
}

} // namespace refusal_boxes
