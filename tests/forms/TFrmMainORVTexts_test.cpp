#include "support/MainWindowFixture.h"

#include "forms/WholeTextBox.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "qt/ScreenText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <string>
#include <vector>

namespace {

// What a message box showed while it was up, read from inside its own loop.
struct ShownBox
{
    bool came = false;
    std::vector<std::string> cut;
    bool onScreen = false;
    QString label;
    QString copied;
};

// Reads the next modal message box once it is laid out and shown, copies
// its text with Ctrl+C as a user does, and closes it with No.
void readNextBox(ShownBox& shown)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        shown.came = true;
        shown.cut = ScreenText::cutTexts(box);
        const QRect screen = box->screen()->availableGeometry();
        shown.onScreen = screen.contains(box->frameGeometry());
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label"))
            shown.label = label->text();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        shown.copied = QGuiApplication::clipboard()->text();
        box->button(QMessageBox::No) ? box->button(QMessageBox::No)->click() : box->reject();
    });
    poll->start(5);
}

QString withoutBreakMarks(QString text)
{
    return text.remove(QChar(0x200B));
}

struct WindowTextsWhole : ::testing::Test
{
    WindowTextsWhole()
    {
        f.standardPrompts = true;
        f.make();
        office = f.addGroup("Office");
        f.window().resize(1000, 700);
        f.window().show();
        f.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.window()));
    }

    MainWindowFixture f;
    LNGroup* office = nullptr;
};

// A name without a space is shown whole in the question before a delete:
// wrapped within the box, the box on the screen, and copied as it is.
TEST_F(WindowTextsWhole, DeleteQuestionShowsALongNameWithoutSpacesWhole)
{
    const std::string name(240, 'w');
    LNDevice* device = f.addDevice(office, name + "Z", "10.0.0.1");
    f.rebuild();
    f.selectNode(device->id());
    const std::vector<std::string> captions = f.nodeCaptions();
    auto* tree = f.window().findChild<QTreeView*>("trvNet");
    tree->setFocus();
    ShownBox shown;
    readNextBox(shown);
    QTest::keyClick(f.window().windowHandle(), Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.came; }));

    EXPECT_TRUE(shown.cut.empty()) << shown.cut.front();
    EXPECT_TRUE(shown.onScreen);
    EXPECT_TRUE(withoutBreakMarks(shown.label).contains(QString::fromStdString(name + "Z")))
        << shown.label.toStdString();
    EXPECT_TRUE(shown.copied.contains(QString::fromStdString(name + "Z"))) << "copied: " << shown.copied.toStdString();
    EXPECT_FALSE(shown.copied.contains(QChar(0x200B)));
    // Declined: the device stays.
    EXPECT_EQ(f.nodeCaptions(), captions);
}

// Runs that fit keep their characters as they are; only a run wider than
// the room gets places to break, between its characters (a letter with its
// accent stays one).
TEST(WholeTextBox, BreaksOnlyRunsWiderThanTheRoom)
{
    const QFontMetrics metrics(QApplication::font());
    const int room = metrics.horizontalAdvance(QString(20, 'x'));
    const QString accented = QString("e") + QChar(0x0301);
    const QString longRun = QString(30, 'x') + accented + QString(30, 'y');
    const QString text = "Delete the device " + longRun + " now?";
    const QString broken = breakableText(text, metrics, room);

    EXPECT_EQ(withoutBreakMarks(broken), text);
    EXPECT_TRUE(broken.startsWith("Delete the device x"));
    EXPECT_TRUE(broken.endsWith(" now?"));
    EXPECT_TRUE(broken.contains(accented));
    EXPECT_EQ(breakableText("Short words only", metrics, room), "Short words only");
    const QRect need = metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, broken);
    EXPECT_LE(need.width(), room);
}

// The box's text may be selected with the mouse as well: what the user
// copies from the selection (Ctrl+C on it) has no break marks either.
TEST(WholeTextBox, TextSelectedWithTheMouseCopiesWithoutBreakMarks)
{
    const QString name = QString(240, 'w') + "Z";
    WholeTextBox box(QMessageBox::Question, "Orvanta", "Delete \"" + name + "\"?", QMessageBox::Yes | QMessageBox::No);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    auto* label = box.findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const QPoint end(label->width() - 1, label->height() - 1);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QMouseEvent drag(QEvent::MouseMove, QPointF(end), label->mapToGlobal(QPointF(end)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(label, &drag);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, end);
    ASSERT_TRUE(label->hasSelectedText());
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    const QString copied = clipboard->text();
    EXPECT_FALSE(copied.contains(QChar(0x200B)));
    EXPECT_EQ(copied, withoutBreakMarks(label->selectedText()));
    EXPECT_TRUE(copied.contains(name)) << copied.toStdString();
}

} // namespace
