// The file and folder choosers the dialogs' path fields open, used as a
// user meets them: from inside the dialog's own modal loop, through the
// window system, with the program's own prompts.
#include "forms/PathEdit.h"

#include "forms/OrvDialogs.h"
#include "forms/TFrmActionProp.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmOptions.h"
#include "forms/UserPrompts.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "support/DialogFixture.h"
#include "support/OwnedDialogs.h"
#include "qt/UserInput.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

QToolButton* fieldsBrowseButton(PathEdit* field)
{
    for (QToolButton* button : field->findChildren<QToolButton*>())
        if (button->defaultAction() == field->browseAction())
            return button;
    return nullptr;
}

// A click on `widget` as the window system gives it, at its middle or at
// `at`.
void pressThroughWindow(QWidget* widget, std::optional<QPoint> at = {})
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(widget->window(), at.value_or(widget->rect().center())));
}

// Presses the field's browse button and, once the chooser is up, hands it
// to `use`; false when no chooser came up. The chooser must be closed by
// `use`, or it is closed after 20 s and `use` fails.
bool browseWith(PathEdit* field, const std::function<void(QFileDialog*)>& use)
{
    QToolButton* browse = fieldsBrowseButton(field);
    if (!browse || !browse->isEnabled())
        return false;
    bool came = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible() || came)
            return;
        came = true;
        poll.stop();
        if (!QTest::qWaitForWindowExposed(chooser))
            ADD_FAILURE() << "the chooser is not shown";
        use(chooser);
        if (chooser->isVisible()) {
            ADD_FAILURE() << "the chooser stayed open";
            chooser->reject();
        }
    });
    poll.start(10);
    pressThroughWindow(browse);
    return came;
}

// What the chooser lists of the folder it shows, once it lists `expected`
// (the folder is read on a thread of the chooser's own) or after 20 s.
QStringList listedBy(QFileDialog* chooser, const QString& expected)
{
    auto* view = chooser->findChild<QListView*>("listView");
    if (!view)
        return {};
    QStringList listed;
    (void)QTest::qWaitFor(
        [&] {
            listed.clear();
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            return listed.contains(expected);
        },
        20000);
    return listed;
}

// Types `name` into the chooser's name field and presses Return, as a user
// picks a file by its name.
void pickByName(QFileDialog* chooser, const QString& name)
{
    auto* edit = chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    pressThroughWindow(edit);
    edit->selectAll();
    typeKeys(chooser, name);
    // A question before taking the name (whether to replace the file) is
    // noted and closed, and the chooser stays open.
    const NextMessageBox question;
    QTest::keyClick(chooser->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(question.text().isEmpty()) << "the chooser asked: " << question.text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([chooser] { return !chooser->isVisible(); }, 5000));
}

} // namespace

// Every path field of the dialogs: inside the dialog's modal loop its
// chooser comes up usable, starts where the field points, lists what it
// offers, hands the path picked back to the field without a question (the
// log file's chooser asked whether to replace an existing log the program
// appends to), and once cancelled leaves the field as it was and the
// dialog usable to its buttons.
TEST(DialogChoosers, EveryChooserPicksIntoItsFieldAndCancelsInsideTheDialogsLoop)
{
    DialogFixture fx;
    fx.options.loadOptions();
    ASSERT_EQ(::mkdir(fx.file("chosen").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(fx.file("chosen/work").c_str(), 0755), 0);
    std::ofstream(fx.file("chosen/alerts.log")) << "old alerts\n";
    std::ofstream(fx.file("chosen/bell.wav")) << "RIFF";
    std::ofstream(fx.file("chosen/probe")) << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(::chmod(fx.file("chosen/probe").c_str(), 0755), 0);

    // The program's own choosers, not scripted ones.
    QtUserPrompts prompts;
    OwnedDialogs owned(fx, &prompts);
    OrvDialogs& dialogs = owned.dialogs;
    TFrmActionProp& action = owned.action;
    TFrmOptions& options = owned.options;
    TFrmMonitorProp& monitor = owned.monitor;
    LNGroup parent(0, "lab");
    LNDevice host(0, &parent, "host", "127.0.0.1");
    LNMonitor watched(0, &host, "ping", 1, 60);

    const auto actionKind = [&](int kind) {
        return [&action, kind] {
            action.chooseKind(kind);
            action.tiAction->trigger();
        };
    };
    const auto loggingPage = [&] {
        options.tiLogging->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* single = options.findChild<QRadioButton*>("radLogFileSingle");
        // On its mark: a stretched radio button's middle lies past its text.
        pressThroughWindow(single, QPoint(single->height() / 2, single->height() / 2));
        EXPECT_TRUE(single->isChecked());
    };
    const auto newAction = [&] { LNAction::dispose(dialogs.newAction(&watched)); };
    // A new monitor's actions page adds an action: a modal dialog over the
    // monitor dialog's own.
    const auto actionOfNewMonitor = [&] {
        QTimer::singleShot(0, &monitor, [&] {
            if (!QTest::qWaitForWindowExposed(&monitor))
                ADD_FAILURE() << "the monitor dialog is not shown";
            pressThroughWindow(monitor.tiActions);
            pressThroughWindow(monitor.tiActionAdd);
            monitor.reject();
        });
        (void)dialogs.newMonitor(&host);
    };
    struct Case
    {
        const char* field;
        QDialog* dialog;  // the one that holds the field
        std::function<void()> open;
        std::function<void()> showField;
        const char* pick;   // in the folder "chosen"
        const char* shows;  // what the chooser lists there
    };
    const Case cases[] = {
        {"edtLFName", &action, newAction, actionKind(2), "alerts.log", "alerts.log"},
        // The action makes its file when missing: a new name is taken too
        // (an open chooser answered "File not found").
        {"edtLFName", &action, newAction, actionKind(2), "new-alerts.log", "alerts.log"},
        {"edtPSFile", &action, newAction, actionKind(4), "bell.wav", "bell.wav"},
        {"edtRAName", &action, newAction, actionKind(5), "probe", "probe"},
        {"edtRAWorkingPath", &action, newAction, actionKind(5), "work", "work"},
        {"edtPSFile", &action, actionOfNewMonitor, actionKind(4), "bell.wav", "bell.wav"},
        // A log file that does not exist yet, and one to go on appending to.
        {"edtLogFileName", &options, [&] { dialogs.showOptions(); }, loggingPage, "orvanta.log", "alerts.log"},
        {"edtLogFileName", &options, [&] { dialogs.showOptions(); }, loggingPage, "alerts.log", "alerts.log"},
        {"edtLogArchiveFolder", &options, [&] { dialogs.showOptions(); }, loggingPage, "work", "work"},
    };
    const QString folder = QString::fromStdString(fx.file("chosen"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        bool done = false;
        // Once the field's dialog runs its loop, whichever dialog opened it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != c.dialog || !c.dialog->isVisible())
                return;
            poll.stop();
            const auto finish = qScopeGuard([&] {
                if (c.dialog->isVisible())
                    c.dialog->reject();
            });
            ASSERT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
            c.showField();
            auto* field = c.dialog->findChild<PathEdit*>(c.field);
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(field->isVisible());
            ASSERT_TRUE(field->isEnabled());
            // The user types the folder, then browses from there.
            pressThroughWindow(field);
            field->selectAll();
            typeKeys(c.dialog, folder + "/");

            QString startedIn;
            EXPECT_TRUE(browseWith(field, [&](QFileDialog* chooser) {
                startedIn = chooser->directory().absolutePath();
                // What the field takes: a file the program writes, a file
                // it reads or runs, a folder.
                const std::string name = c.field;
                const bool writes = name == "edtLFName" || name == "edtLogFileName";
                const bool folderField = name == "edtRAWorkingPath" || name == "edtLogArchiveFolder";
                EXPECT_EQ(chooser->fileMode(), writes        ? QFileDialog::AnyFile
                                               : folderField ? QFileDialog::Directory
                                                             : QFileDialog::ExistingFile);
                EXPECT_EQ(chooser->acceptMode(), writes ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
                const QStringList listed = listedBy(chooser, c.shows);
                EXPECT_TRUE(listed.contains(c.shows)) << listed.join(", ").toStdString() << " in "
                                                     << chooser->directory().absolutePath().toStdString();
                pickByName(chooser, c.pick);
            }));
            EXPECT_EQ(startedIn, folder);
            EXPECT_EQ(field->text(), folder + "/" + c.pick);
            EXPECT_TRUE(c.dialog->isVisible());

            // Cancelled with the desktop's key: nothing changes.
            const QString before = field->text();
            EXPECT_TRUE(browseWith(field, [](QFileDialog* chooser) {
                QTest::keyClick(chooser->windowHandle(), Qt::Key_Escape);
                EXPECT_TRUE(QTest::qWaitFor([chooser] { return !chooser->isVisible(); }, 5000));
            }));
            EXPECT_EQ(field->text(), before);
            ASSERT_TRUE(c.dialog->isVisible());
            // Back in the dialog (as the window manager gives the keys back
            // to the window below the chooser), it takes keys and clicks:
            // its field, then Cancel.
            c.dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(c.dialog));
            pressThroughWindow(field);
            QTest::keyClick(c.dialog->windowHandle(), Qt::Key_End);
            typeKeys(c.dialog, "x");
            EXPECT_EQ(field->text(), before + "x");
            auto* cancel = c.dialog->findChild<QPushButton*>("btnCancel");
            ASSERT_NE(cancel, nullptr);
            pressThroughWindow(cancel);
            EXPECT_FALSE(c.dialog->isVisible());
            done = true;
        });
        poll.start(10);
        c.open();
        EXPECT_TRUE(done);
        EXPECT_FALSE(c.dialog->isVisible());
    }
}
