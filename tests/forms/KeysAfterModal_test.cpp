// Where the window manager does not hand the keys to a closed window's
// owner, Return on a refusal left the dialog beneath without them: typing
// did nothing until a click. Each way a box or dialog closes over a window
// (a refusal over the options or the monitor dialog, a question over the
// main window, a dialog over the main window) gives that window the keys
// back, in the field that had them or that the refusal points at. The
// offscreen platform, like such a window manager, moves the keys only when
// the program asks.
#include "forms/KeysAfterModal.h"

#include "forms/TFrmMainORV.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmOptions.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "support/MainWindowFixture.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The key as the window system delivers it: to the window with the keys,
// nowhere when none has them.
bool pressWhereTheKeysAre(Qt::Key key)
{
    QWindow* focused = QGuiApplication::focusWindow();
    if (focused == nullptr || !focused->isVisible())
        return false;
    QTest::keyClick(focused, key);
    return true;
}

// What a line edit (or the one inside a field) shows.
QString shownText(QWidget* field)
{
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (edit == nullptr)
        edit = field->findChild<QLineEdit*>();
    return edit != nullptr ? edit->text() : QString();
}

// The main window on screen with the keys, asking with real message boxes;
// the device "router" selected in the tree, which has the focus.
struct KeysBack : ::testing::Test
{
    KeysBack()
    {
        KeysAfterModal::watch();
        f.standardPrompts = true;
        f.make();
        LNGroup* office = f.addGroup("Office");
        router = f.addDevice(office, "router", "10.0.0.1");
        f.rebuild();
        f.window().resize(900, 650);
        f.window().show();
        f.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f.window()));
        tree = f.window().findChild<QTreeView*>("trvNet");
        f.selectNode(router->id());
        tree->setFocus();
    }

    // Closes the modal window that `open` shows with `key` from inside its
    // own loop; false when none came up.
    static bool closeWithKey(const std::function<void()>& open, Qt::Key key, QWidget* below)
    {
        bool pressed = false;
        const std::string shown = throughModal(open,
                                               [&](QWidget* modal) {
                                                   (void)QTest::qWaitForWindowActive(modal, 60000);
                                                   pressed = pressWhereTheKeysAre(key);
                                                   if (modal->isVisible())
                                                       modal->close();
                                               },
                                               below);
        return !shown.empty() && pressed;
    }

    // Whether `window` gets the keys, in `field` (null: any of its widgets).
    static bool keysBackIn(QWidget* window, QWidget* field, std::string& where)
    {
        const bool back = QTest::qWaitFor(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return QApplication::activeWindow() == window && QGuiApplication::focusWindow() == window->windowHandle() &&
                       focus != nullptr && (field == nullptr ? focus->window() == window
                                                             : focus == field || field->isAncestorOf(focus));
            },
            60000);
        const QWidget* active = QApplication::activeWindow();
        const QWidget* focus = QApplication::focusWidget();
        where = "active " + (active ? active->objectName().toStdString() + " " + active->metaObject()->className()
                                    : std::string("none")) +
                ", focus " + (focus ? focus->objectName().toStdString() + " " + focus->metaObject()->className()
                                    : std::string("none"));
        return back;
    }

    MainWindowFixture f;
    LNDevice* router = nullptr;
    QTreeView* tree = nullptr;
};

TEST_F(KeysBack, ARefusalClosedWithReturnGivesTheKeysToTheFieldItNames)
{
    LNMonitor monitor(0, router, "ping", MonitorIcmp, 60);
    struct Route
    {
        const char* name;
        std::function<QDialog*()> make;
        std::function<void(QDialog*)> toPage;
        const char* field;
        QString refused;  // typed over the field's value
        QPushButton* (*ok)(QDialog*);
    };
    const Route routes[] = {
        {"a host with a port in the options' mail server",
         [&]() -> QDialog* {
             auto* dialog = new TFrmOptions(&f.window(), &f.language);
             dialog->setOptions(&f.options);
             return dialog;
         },
         [](QDialog* dialog) { static_cast<TFrmOptions*>(dialog)->tiEmail->trigger(); }, "edtMailSmtp",
         "mail.example.net 25", [](QDialog* dialog) { return static_cast<TFrmOptions*>(dialog)->btnOK; }},
        {"letters as the monitor's TTL",
         [&]() -> QDialog* {
             auto* dialog = new TFrmMonitorProp(&f.window(), &f.language);
             dialog->editMonitor(&monitor);
             return dialog;
         },
         [](QDialog* dialog) { QTest::mouseClick(static_cast<TFrmMonitorProp*>(dialog)->tiProbe, Qt::LeftButton); },
         "edtTTL", "many", [](QDialog* dialog) { return static_cast<TFrmMonitorProp*>(dialog)->btnOK; }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        QPointer<QDialog> dialog = route.make();
        bool refused = false;
        bool keysBack = false;
        std::string where;
        QString typed;
        (void)throughModal([&] { dialog->exec(); },
                           [&](QWidget*) {
                               (void)QTest::qWaitForWindowActive(dialog, 60000);
                               route.toPage(dialog);
                               auto* field = dialog->findChild<QWidget*>(route.field);
                               ASSERT_NE(field, nullptr);
                               field->setFocus();
                               auto* edit = qobject_cast<QLineEdit*>(field);
                               if (edit == nullptr)
                                   edit = field->findChild<QLineEdit*>();
                               ASSERT_NE(edit, nullptr);
                               edit->selectAll();
                               QTest::keyClicks(edit, route.refused);
                               refused = closeWithKey([&] { QTest::mouseClick(route.ok(dialog), Qt::LeftButton); },
                                                      Qt::Key_Return, dialog);
                               keysBack = keysBackIn(dialog, field, where);
                               // What the user types next lands in the field.
                               if (pressWhereTheKeysAre(Qt::Key_End) && pressWhereTheKeysAre(Qt::Key_X))
                                   typed = shownText(field);
                               dialog->reject();
                           });
        EXPECT_TRUE(refused) << "no refusal came up";
        EXPECT_TRUE(keysBack) << where;
        EXPECT_EQ(typed, route.refused + "x");
        delete dialog;
    }
}

TEST_F(KeysBack, ABoxOrDialogClosedOverTheMainWindowGivesItTheKeys)
{
    struct Route
    {
        const char* name;
        std::function<void()> open;
        Qt::Key close;
    };
    TFrmOptions options(&f.window(), &f.language);
    options.setOptions(&f.options);
    const Route routes[] = {
        {"Escape on the question Delete asks",
         [&] { QTest::keyClick(f.window().windowHandle(), Qt::Key_Delete); }, Qt::Key_Escape},
        {"Escape on the options", [&] { options.exec(); }, Qt::Key_Escape},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        f.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window()));
        tree->setFocus();
        EXPECT_TRUE(closeWithKey(route.open, route.close, nullptr)) << "nothing came up to close";
        std::string where;
        EXPECT_TRUE(keysBackIn(&f.window(), tree, where)) << where;
        const std::vector<std::string> nodes = f.nodeCaptions();
        EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(),
                                [](const std::string& node) { return node.rfind("router", 0) == 0; }))
            << "the question was answered Yes";
    }
}

} // namespace
