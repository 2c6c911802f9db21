// Every editable field of every property dialog, found by walking the
// dialog's widgets, given values that rules refuse through each way a user
// brings text (typed then Enter, typed then OK, pasted, dropped), each time
// inside the dialog's own loop: OK either refuses on that field with a
// reason, or stores exactly what the field showed.
#include "forms/FieldRules.h"
#include "forms/ActionPropRules.h"
#include "forms/IpAddressEdit.h"
#include "forms/TFrmActionProp.h"
#include "forms/TFrmAddRange.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmOptions.h"

#include "common/LCOptions.h"
#include "monitoring/LEParamRules.h"
#include "model/LNAction.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNMonitor.h"
#include "project/LNActionFactory.h"
#include "support/DialogFixture.h"
#include "qt/UserInput.h"
#include "views/QtText.h"

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Named: the unity build puts this file beside others with helpers of
// their own.
namespace dialog_fields_sweep {

using StoredRecord = std::map<std::string, std::string>;

enum class Route { TypeEnter, TypeOk, Paste, Drop };

const char* routeName(Route route)
{
    switch (route) {
    case Route::TypeEnter: return "typed, Enter";
    case Route::TypeOk: return "typed, OK";
    case Route::Paste: return "pasted, OK";
    case Route::Drop: return "dropped, OK";
    }
    return "";
}

// Texts that one rule or another refuses: no number, a number past any
// range, digits with group separators (which a spin box alone would read
// as one number), blanks only, two lines (only pasted or dropped: no key
// types it), and the other line breaks, which an input method types as
// well: a line separator, a next line and a vertical tab.
const char* const kSweepValues[] = {"12x", "99999999999", "1,2,3", "   ", "a\nb", "a\u2028b", "a\u0085b", "a\vb"};

// Whether `value` reaches a field by keys: a line feed does not.
bool typeable(const std::string& value)
{
    return value.find('\n') == std::string::npos;
}

// `text` typed into the focus widget of `window`: a key for each printable
// ASCII character, the rest as an input method commits what it composed.
void typeAsUser(QWidget* window, const QString& text)
{
    for (QChar c : text) {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(target, c.toLatin1());
            continue;
        }
        QInputMethodEvent composed;
        composed.setCommitString(QString(c));
        QApplication::sendEvent(target, &composed);
    }
}

// One dialog as the sweep drives it.
struct SweptDialog
{
    std::string name;
    QDialog* dialog = nullptr;
    QPushButton* ok = nullptr;
    // Prepares a showing on fresh data that OK takes as it stands.
    std::function<void()> prepare;
    // The pages whose fields are swept, each as a user brings it up.
    std::vector<std::pair<QWidget*, std::function<void()>>> pages;
    // Everything OK stores, as texts.
    std::function<StoredRecord()> stored;
};

// A field as the user types into it.
QWidget* typingTarget(QWidget* field)
{
    if (auto* ip = qobject_cast<IpAddressEdit*>(field))
        return ip->field(0);
    if (auto* box = qobject_cast<QComboBox*>(field))
        return box->isEditable() ? box->lineEdit() : field;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        return spin->findChild<QLineEdit*>();
    return field;
}

// Where the pointer lets go of a drop on `field`: over its text, or, on an
// address field, over one of its parts in turn (`turn` picks it), each
// part being a field of its own.
QWidget* dropSpot(QWidget* field, std::size_t turn)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->viewport();
    if (auto* ip = qobject_cast<IpAddressEdit*>(field)) {
        std::vector<QWidget*> parts;
        for (QLineEdit* part : ip->findChildren<QLineEdit*>())
            if (part->isVisible())
                parts.push_back(part);
        if (!parts.empty())
            return parts[turn % parts.size()];
    }
    return typingTarget(field);
}

// The widget a drop at `at` in `spot` reaches, as the platform's drag hands
// it over: the one under the pointer, or the nearest one above it that
// takes drops; none when no widget up to the window takes them.
QWidget* dropReceiver(QWidget* spot, QPoint& at)
{
    QWidget* window = spot->window();
    const QPoint inWindow = spot->mapTo(window, at);
    QWidget* widget = window->childAt(inWindow);
    if (!widget)
        widget = window;
    while (widget && !widget->isWindow() && !widget->acceptDrops())
        widget = widget->parentWidget();
    if (!widget || !widget->acceptDrops())
        return nullptr;
    at = widget->mapFrom(window, inWindow);
    return widget;
}

// The text the field shows.
std::string shownText(QWidget* field)
{
    if (auto* ip = qobject_cast<IpAddressEdit*>(field))
        return ip->text().toStdString();
    if (auto* box = qobject_cast<QComboBox*>(field))
        return box->currentText().toStdString();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        return spin->findChild<QLineEdit*>()->text().toStdString();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit->text().toStdString();
    return {};
}

// Whether `field` takes text by a drop alone: a list to choose from, which
// no key types into; the sweep drops on it and nothing else.
bool dropOnly(const QWidget* field)
{
    const auto* box = qobject_cast<const QComboBox*>(field);
    return box && !box->isEditable();
}

// The kind of field, as the sweep counts its drops.
std::string kindOf(const QWidget* field)
{
    if (qobject_cast<const IpAddressEdit*>(field))
        return "address";
    if (qobject_cast<const QAbstractSpinBox*>(field))
        return "number";
    if (const auto* box = qobject_cast<const QComboBox*>(field))
        return box->isEditable() ? "editable list" : "list";
    if (qobject_cast<const QPlainTextEdit*>(field))
        return "memo";
    return "line";
}

// The fields under `page` a user brings text to: line edits, editable
// lists, number fields, text memos and address edits, each once (their
// inner parts are theirs), and the lists to choose from, which a drop
// reaches as well. Date and time fields are left out: they show only what
// they can store, and store it in another form.
std::vector<QWidget*> editableFields(QWidget* page)
{
    std::vector<QWidget*> fields;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        bool inner = false;
        for (QWidget* up = w->parentWidget(); up && up != page; up = up->parentWidget())
            inner = inner || qobject_cast<QComboBox*>(up) || qobject_cast<QAbstractSpinBox*>(up) ||
                    qobject_cast<IpAddressEdit*>(up);
        if (inner || qobject_cast<QDateTimeEdit*>(w))
            continue;
        auto* edit = qobject_cast<QLineEdit*>(w);
        auto* box = qobject_cast<QComboBox*>(w);
        auto* plain = qobject_cast<QPlainTextEdit*>(w);
        const bool editable = (edit && !edit->isReadOnly()) || box ||
                              (plain && !plain->isReadOnly()) || qobject_cast<QAbstractSpinBox*>(w) ||
                              qobject_cast<IpAddressEdit*>(w);
        if (editable)
            fields.push_back(w);
    }
    return fields;
}

// What a sweep of one field by one route with one value came to.
struct Outcome
{
    bool skipped = false;       // not shown or not enabled on its page
    std::string before;         // the field's text before the input
    std::string shown;          // the field's text before Enter or OK
    bool refusedAtInput = false;
    bool refusedAtOk = false;
    bool okUnavailable = false;  // OK greyed out while the field holds it
    bool focusInField = false;
    bool accepted = false;
    bool dropTaken = false;
    bool dropCopied = true;
    bool rowAdded = false;      // a list took the text as a row of its own
    QWidget* dropSpot = nullptr;  // where a drop let go
    std::vector<std::string> messages;
};

class DialogFieldsSweep
{
public:
    explicit DialogFieldsSweep(DialogFixture& fx) : fx_(fx)
    {
        // Any real message box that comes (an address edit's own) is read
        // and closed.
        QObject::connect(&boxes_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages_.push_back(box->text().toStdString());
                box->accept();
            }
        });
        boxes_.start(5);
    }

    std::vector<std::string>& messages() { return messages_; }

    // Fills every empty text field of `page` with a plain name, so that OK
    // takes the dialog before a field is swept.
    static void fillEmpty(QWidget* page)
    {
        for (QWidget* field : editableFields(page)) {
            if (!field->isEnabled())
                continue;
            if (auto* box = qobject_cast<QComboBox*>(field); box && box->currentText().isEmpty())
                box->setEditText("data");
            else if (auto* edit = qobject_cast<QLineEdit*>(field); edit && edit->text().isEmpty())
                edit->setText("data");
        }
    }

    // Opens the dialog as prepared and runs `drive` inside its loop; true
    // when it ended accepted.
    bool run(SweptDialog& d, const std::function<void()>& drive)
    {
        d.prepare();
        bool driven = false;
        whenModal(d.dialog, [&] {
            drive();
            driven = true;
            if (d.dialog->isVisible())
                d.dialog->reject();
        });
        const int result = d.dialog->exec();
        EXPECT_TRUE(driven);
        return result == QDialog::Accepted;
    }

    Outcome sweep(SweptDialog& d, std::size_t page, int index, Route route, const std::string& value)
    {
        Outcome out;
        out.accepted = run(d, [&] {
            d.pages[page].second();
            QWidget* field = editableFields(d.pages[page].first)[static_cast<std::size_t>(index)];
            if (!field->isEnabled())
                enableByTicking(d.pages[page].first, field);
            if (!field->isVisible() || !field->isEnabled()) {
                out.skipped = true;
                return;
            }
            messages_.clear();
            fx_.prompts.clear();
            auto* list = qobject_cast<QComboBox*>(field);
            const int rows = list ? list->count() : 0;
            out.before = shownText(field);
            input(field, route, value, out);
            out.shown = shownText(field);
            collect(out);
            out.refusedAtInput = !out.messages.empty();
            out.okUnavailable = !d.ok->isEnabled();
            if (route == Route::TypeEnter)
                QTest::keyClick(d.dialog->focusWidget() ? d.dialog->focusWidget() : field, Qt::Key_Return);
            else
                QTest::mouseClick(d.ok, Qt::LeftButton);
            collect(out);
            out.rowAdded = list && list->count() != rows;
            if (d.dialog->isVisible() && out.messages.size() > 0 && !out.refusedAtInput) {
                out.refusedAtOk = true;
                QWidget* focus = d.dialog->focusWidget();
                out.focusInField = focus && (focus == field || field->isAncestorOf(focus));
            }
        });
        return out;
    }

private:
    // A field a box or a choice turns on: the first of them on the page
    // that does, clicked as a user would.
    static void enableByTicking(QWidget* page, QWidget* field)
    {
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            const bool choice = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
            if (!choice || button->isChecked() || !button->isVisible() || !button->isEnabled())
                continue;
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
            if (field->isEnabled())
                return;
            if (qobject_cast<QCheckBox*>(button))
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
        }
    }

    void collect(Outcome& out)
    {
        for (const std::string& m : messages_)
            out.messages.push_back(m);
        messages_.clear();
        for (const auto& shown : fx_.prompts.shown("message"))
            out.messages.push_back(shown.text);
        fx_.prompts.clear();
    }

    void input(QWidget* field, Route route, const std::string& value, Outcome& out)
    {
        QWidget* target = typingTarget(field);
        const QString text = QString::fromStdString(value);
        if (route == Route::Drop) {
            out.dropSpot = dropSpot(field, turn_++);
            drop(out.dropSpot, text, out);
            return;
        }
        // Clicked, its text selected, as a user starts over a field.
        QTest::mouseClick(target, Qt::LeftButton);
        if (!qobject_cast<IpAddressEdit*>(field))
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        if (route == Route::Paste) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            return;
        }
        typeAsUser(field->window(), text);
    }

    // A drag from another program (a text editor's selection, a file
    // manager's file with its text): it offers a copy or a move and proposes
    // the move, as a plain drag does. What the drop ends as is what the
    // source does: a move deletes its text.
    static void drop(QWidget* spot, const QString& text, Outcome& out)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nowhere/dropped file"))});
        data.setText(text);
        QPoint at = spot->rect().center();
        QWidget* target = dropReceiver(spot, at);
        // No widget there takes drops: the drag is refused where it is.
        if (!target)
            return;
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        enter.setDropAction(Qt::MoveAction);
        // Shift asks for the move: a field that takes what is proposed moves.
        EXPECT_EQ(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return;
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        move.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(target, &move);
        QDropEvent dropped(QPointF(at), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        dropped.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(target, &dropped);
        out.dropTaken = dropped.isAccepted();
        // Taken, a copy; refused, ignored: never a move.
        out.dropCopied = !out.dropTaken || dropped.dropAction() == Qt::CopyAction;
        QApplication::processEvents();
    }

    DialogFixture& fx_;
    QTimer boxes_;
    std::vector<std::string> messages_;
    std::size_t turn_ = 0;  // the address part the next drop goes to
};

// A memo is stored as lines, each ended by CR LF.
bool storedAs(const StoredRecord& record, const std::string& shown)
{
    for (const auto& [key, value] : record) {
        QString v = QString::fromStdString(value);
        v.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (v.toStdString() == shown || v.toStdString() == shown + "\n")
            return true;
    }
    return false;
}

// Clicks the tool button that shows `item`, as a user picks a page.
void clickItem(QAction* item)
{
    for (QObject* o : item->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(o); button && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    item->trigger();
}

void clickButton(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

StoredRecord monitorRecord(const LNMonitor* m)
{
    StoredRecord record = m->params();
    record["(name)"] = m->name();
    record["(description)"] = m->description();
    return record;
}

class DialogFields : public ::testing::Test
{
protected:
    DialogFields() { owner.resize(780, 560); }

    // Sweeps every field of `d`'s pages; `what` names each case.
    void sweepAll(SweptDialog& d, std::set<std::string>& seen)
    {
        DialogFieldsSweep sweep(fx);
        // As prepared, OK takes the dialog: a refusal found below is the
        // field's own.
        {
            SCOPED_TRACE(d.name + ": as prepared");
            std::vector<std::string> why;
            const bool accepted = sweep.run(d, [&] {
                clickButton(d.ok);
                why = sweep.messages();
                for (const auto& m : fx.prompts.shown("message"))
                    why.push_back(m.text);
                fx.prompts.clear();
            });
            ASSERT_TRUE(accepted) << (why.empty() ? "" : why.front());
        }
        for (std::size_t page = 0; page < d.pages.size(); ++page) {
            const std::vector<QWidget*> fields = editableFields(d.pages[page].first);
            for (std::size_t index = 0; index < fields.size(); ++index) {
                const std::string fieldName = d.name + "/" + fields[index]->objectName().toStdString() + "#" +
                                              std::to_string(index) + "@" + std::to_string(page);
                const std::string key = d.name + "/" + fields[index]->objectName().toStdString();
                if (!fields[index]->objectName().isEmpty() && seen.count(key))
                    continue;
                for (Route route : {Route::TypeEnter, Route::TypeOk, Route::Paste, Route::Drop}) {
                    const bool multiLine = qobject_cast<QPlainTextEdit*>(fields[index]) != nullptr;
                    for (const char* value : kSweepValues) {
                        const bool typed = route == Route::TypeEnter || route == Route::TypeOk;
                        if (typed && !typeable(value))
                            continue;
                        if (route == Route::TypeEnter && multiLine)
                            continue;
                        if (route != Route::Drop && dropOnly(fields[index]))
                            continue;
                        SCOPED_TRACE(fieldName + ", " + routeName(route) + ": \"" + value + "\"");
                        const Outcome out = sweep.sweep(d, page, static_cast<int>(index), route, value);
                        if (out.skipped)
                            break;
                        seen.insert(key);
                        ++swept;
                        EXPECT_TRUE(out.dropCopied) << "the drop was taken as a move";
                        EXPECT_FALSE(out.rowAdded) << "the text became a row of the list";
                        if (route == Route::Drop) {
                            dropsTaken += out.dropTaken;
                            ++dropsByKind[kindOf(fields[index])];
                            if (qobject_cast<IpAddressEdit*>(fields[index]))
                                addressPartsDropped.insert(out.dropSpot);
                            // A list to choose from takes no text.
                            if (dropOnly(fields[index])) {
                                EXPECT_FALSE(out.dropTaken) << "a list to choose from took a drop";
                                EXPECT_EQ(out.shown, out.before);
                                continue;
                            }
                            // Refused, the field is as it was (and OK takes the
                            // dialog as prepared); taken, it holds the text.
                            if (!out.dropTaken) {
                                EXPECT_EQ(out.shown, out.before) << "a refused drop changed the field";
                                continue;
                            }
                        }
                        // One line holds no line break: OK never stores one.
                        if (!multiLine && LEParamRules::holdsLineBreak(out.shown)) {
                            ++lineBreaksShown;
                            EXPECT_FALSE(out.accepted) << "a line break was stored from a one-line field";
                        }
                        if (out.refusedAtInput)
                            continue;
                        if (out.refusedAtOk) {
                            EXPECT_TRUE(out.focusInField) << out.messages.front();
                            continue;
                        }
                        // Greyed out, OK cannot take it: the dialog's refusal.
                        if (out.okUnavailable && !out.accepted)
                            continue;
                        ASSERT_TRUE(out.accepted) << "neither stored nor refused";
                        // A name is stored without the blanks around it.
                        const std::string expected =
                            storesBare(fields[index]) ? bareName(QString::fromStdString(out.shown)).toStdString()
                                                      : out.shown;
                        EXPECT_TRUE(storedAs(d.stored(), expected))
                            << "shown \"" << out.shown << "\", stored otherwise";
                    }
                }
            }
        }
    }

    DialogFixture fx;
    QWidget owner;
    int swept = 0;
    int dropsTaken = 0;
    std::map<std::string, int> dropsByKind;
    std::set<QWidget*> addressPartsDropped;
    int lineBreaksShown = 0;
};

TEST_F(DialogFields, EveryFieldStoresWhatItShowsOrOkRefusesItThere)
{
    owner.show();
    std::set<std::string> seen;

    // The group and device dialogs, editing an element of their own.
    {
        TFrmGroupProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNGroup group(7, "Servers");
        SweptDialog d{"group", &dialog, dialog.btnOK,
                      [&] {
                          group.setName("Servers");
                          group.setDescription("racks");
                          dialog.editGroup(&group);
                      },
                      {{&dialog, [] {}}},
                      [&] { return StoredRecord{{"name", group.name()}, {"description", group.description()}}; }};
        sweepAll(d, seen);
    }
    {
        TFrmDeviceProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNDevice device(8, nullptr, "host", "127.0.0.1");
        SweptDialog d{"device", &dialog, dialog.btnOK,
                      [&] {
                          device.setName("host");
                          device.setHostName("host.lab");
                          device.setIpAddress("127.0.0.1");
                          device.setDescription("rack 2");
                          device.setAutoResolve(false);
                          dialog.editDevice(&device);
                      },
                      {{&dialog, [] {}}},
                      [&] {
                          return StoredRecord{{"name", device.name()},
                                              {"host", device.hostName()},
                                              {"address", device.ipAddress()},
                                              {"description", device.description()}};
                      }};
        sweepAll(d, seen);
    }

    // The monitor dialog: each kind's page, with the common and the
    // authorization pages.
    {
        TFrmMonitorProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNDevice device(9, nullptr, "host", "127.0.0.1");
        std::unique_ptr<LNMonitor> monitor;
        for (int row = 0; row < TFrmMonitorProp::kKindRows; ++row) {
            if (row == TFrmMonitorProp::InternetRow || row == TFrmMonitorProp::WindowsRow ||
                row == TFrmMonitorProp::FileRow)
                continue;
            SCOPED_TRACE("kind row " + std::to_string(row));
            QWidget* kindPage = dialog.pgcMonitor->widget(TFrmMonitorProp::kFirstKindPage + row);
            SweptDialog d{"monitor", &dialog, dialog.btnOK,
                          [&] {
                              monitor = dialog.newMonitor(&device);
                              dialog.pickKindRow(row);
                              dialog.edtMonitorName->setText("m");
                              DialogFieldsSweep::fillEmpty(kindPage);
                          },
                          {{dialog.pgcMonitor->widget(0), [&] { clickButton(dialog.tiCommon); }},
                           {kindPage, [&] { clickButton(dialog.tiProbe); }},
                           {dialog.pgcMonitor->widget(2), [&] {
                                if (dialog.tiAuth->isVisible() && dialog.tiAuth->isEnabled())
                                    clickButton(dialog.tiAuth);
                            }}},
                          [&] { return monitorRecord(monitor.get()); }};
            dialog.setMessageSink([&fx = fx](const std::string& key) {
                const std::string text = fx.language.getText(key);
                fx.prompts.showMessage(nullptr, UserPrompts::Icon::Warning, "Orvanta", text.empty() ? key : text);
            });
            sweepAll(d, seen);
        }
    }

    // The action dialog: a new action of each kind for a monitor of its own.
    {
        TFrmActionProp dialog(&owner, &fx.language, &fx.options);
        dialog.setPrompts(&fx.prompts);
        LNDevice device(10, nullptr, "host", "127.0.0.1");
        LNMonitor monitor(11, &device, "web", MonitorHttp, 60);
        dialog.setMonitor(&monitor);
        // A new action is the caller's once OK made it: the monitor takes it.
        for (int kind = 1; kind <= ActionPropRules::kKinds; ++kind) {
            SCOPED_TRACE("action kind " + std::to_string(kind));
            QWidget* kindPage = dialog.pgcAction->widget(kind);
            SweptDialog d{"action", &dialog, dialog.btnOK,
                          [&] {
                              if (LNAction* last = dialog.action())
                                  monitor.addAction(last);
                              dialog.newAction();
                              dialog.chooseKind(kind);
                              dialog.edtActionName->setText("a");
                              DialogFieldsSweep::fillEmpty(kindPage);
                          },
                          {{dialog.pgcAction->widget(0), [&] { clickItem(dialog.tiCommon); }},
                           {kindPage, [&] { clickItem(dialog.tiAction); }}},
                          [&] {
                              LNAction* action = dialog.action();
                              if (!action)
                                  return StoredRecord{};
                              StoredRecord record = action->params();
                              record["(name)"] = action->name();
                              record["(after)"] = std::to_string(action->after());
                              return record;
                          }};
            sweepAll(d, seen);
        }
        if (LNAction* last = dialog.action())
            monitor.addAction(last);
    }

    // The wizard's range dialog: fresh at every showing.
    {
        TFrmAddRange dialog(&owner, &fx.language);
        SweptDialog d{"range", &dialog, dialog.btnOK, [] {}, {{&dialog, [] {}}}, [&] {
                          return StoredRecord{{"start", dialog.startText()}, {"end", dialog.endText()}};
                      }};
        sweepAll(d, seen);
    }

    // The options, on a file of their own.
    {
        TFrmOptions dialog(&owner, &fx.language);
        dialog.setOptions(&fx.options);
        dialog.setPrompts(&fx.prompts);
        std::vector<std::pair<QWidget*, std::function<void()>>> pages;
        QAction* items[] = {dialog.tiGeneral, dialog.tiLogging, dialog.tiEmail, dialog.tiMessangers};
        // The fifth page is never shown.
        for (int i = 0; i < 4; ++i)
            pages.emplace_back(dialog.pgcOptions->widget(i), [item = items[i]] { clickItem(item); });
        SweptDialog d{"options", &dialog, dialog.btnOK, [] {}, pages, [&] {
                          StoredRecord record;
                          LCOptions stored(fx.options.getString("current_dir"));
                          stored.loadOptions();
                          for (const std::string& key : dialog.optionKeys())
                              record[key] = stored.getString(key);
                          return record;
                      }};
        sweepAll(d, seen);
    }

    // A sweep that found nothing would show nothing: fields, drops they
    // took, and line breaks they showed.
    EXPECT_GT(swept, 100);
    EXPECT_GT(dropsTaken, 20);
    // Every kind of field had drops, and every part of an address field.
    for (const char* kind : {"line", "number", "address", "editable list", "list", "memo"})
        EXPECT_GT(dropsByKind[kind], 0) << kind;
    EXPECT_GE(addressPartsDropped.size(), 4u);
    EXPECT_GT(lineBreaksShown, 20);
}

// A stored text longer than a line edit holds by default (32,767
// characters) opens whole in its field, and OK, with nothing or only
// another field changed, stores it exactly as it was.
TEST_F(DialogFields, ALongStoredTextStaysWholeThroughOk)
{
    owner.show();
    const std::string longName = "n" + std::string(40000, 'x') + "end";
    const std::string longText = "d" + std::string(50000, 'y') + "end";
    // Opens `dialog` and, inside its loop, runs `change`, then presses OK.
    const auto okAfter = [&](QDialog& dialog, QAbstractButton* ok, const std::function<void()>& change) {
        bool driven = false;
        whenModal(&dialog, [&] {
            change();
            clickButton(ok);
            driven = true;
            if (dialog.isVisible())
                dialog.reject();
        });
        const int result = dialog.exec();
        EXPECT_TRUE(driven);
        return result == QDialog::Accepted;
    };
    {
        SCOPED_TRACE("group");
        TFrmGroupProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNGroup group(7, longName);
        group.setDescription(longText);
        dialog.editGroup(&group);
        ASSERT_TRUE(okAfter(dialog, dialog.btnOK, [] {}));
        EXPECT_TRUE(group.name() == longName) << group.name().size();
        EXPECT_TRUE(group.description() == longText) << group.description().size();
    }
    {
        SCOPED_TRACE("device");
        TFrmDeviceProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNDevice device(8, nullptr, longName, "127.0.0.1");
        device.setHostName("host.lab");
        device.setDescription("rack 2");
        device.setAutoResolve(false);
        dialog.editDevice(&device);
        ASSERT_TRUE(okAfter(dialog, dialog.btnOK, [&] {
            EXPECT_EQ(dialog.edtDeviceName->text().size(), static_cast<qsizetype>(longName.size()));
            dialog.edtDescription->setFocus();
            dialog.edtDescription->selectAll();
            QTest::keyClicks(dialog.edtDescription, "rack 3");
        }));
        EXPECT_TRUE(device.name() == longName) << device.name().size();
        EXPECT_EQ(device.hostName(), "host.lab");
        EXPECT_EQ(device.description(), "rack 3");
    }
    {
        SCOPED_TRACE("monitor");
        TFrmMonitorProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNDevice device(9, nullptr, "host", "127.0.0.1");
        LNMonitor monitor(11, &device, longName, MonitorHttp, 60);
        monitor.setDescription(longText);
        const StoredRecord before = monitorRecord(&monitor);
        dialog.editMonitor(&monitor);
        ASSERT_TRUE(okAfter(dialog, dialog.btnOK, [] {}));
        EXPECT_TRUE(monitor.name() == longName) << monitor.name().size();
        EXPECT_TRUE(monitorRecord(&monitor) == before);
    }
}

// A monitor whose name and description are one word of 2 MiB each: its
// dialog opens with each field showing the start of its text and "…",
// within the screen, and what OK stores follows what the user did in the
// name field, as a table of edits made with the keys: nothing (stored as
// it was, description too), a word typed before the start (the rest kept
// after it), the whole replaced, the "…" deleted (the rest goes with it).
TEST_F(DialogFields, AMonitorOfAHugeNameOpensBoundedAndStoresWhatTheUserLeft)
{
    owner.show();
    const std::string name = "Start" + std::string(2 * 1024 * 1024, 'n') + "End";
    const std::string description = "About" + std::string(2 * 1024 * 1024, 'd') + "End";
    const QString shownStart = QString::fromStdString(name.substr(0, kShownCharacters));
    struct Edit
    {
        const char* what;
        std::function<void(QLineEdit*)> keys;
        std::string stored;
    };
    const Edit edits[] = {
        {"nothing", [](QLineEdit*) {}, name},
        {"a word before the start",
         [](QLineEdit* field) {
             QTest::keyClick(field, Qt::Key_Home);
             QTest::keyClicks(field, "New ");
         },
         "New " + name},
        {"the whole replaced",
         [](QLineEdit* field) {
             QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(field, "web");
         },
         "web"},
        {"the mark of the rest deleted",
         [](QLineEdit* field) {
             QTest::keyClick(field, Qt::Key_End);
             QTest::keyClick(field, Qt::Key_Backspace);
         },
         name.substr(0, kShownCharacters)},
    };
    const QRect screen = owner.screen()->availableGeometry();
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        TFrmMonitorProp dialog(&owner, &fx.language);
        dialog.setPrompts(&fx.prompts);
        LNDevice device(9, nullptr, "host", "127.0.0.1");
        LNMonitor monitor(11, &device, name, MonitorHttp, 60);
        monitor.setDescription(description);
        dialog.editMonitor(&monitor);
        bool driven = false;
        whenModal(&dialog, [&] {
            for (QLineEdit* field : {dialog.edtMonitorName, dialog.edtDescription}) {
                SCOPED_TRACE(field->objectName().toStdString());
                EXPECT_TRUE(field->isVisible());
                EXPECT_LE(field->text().size(), kShownCharacters + 1);
                EXPECT_TRUE(field->text().endsWith(QChar(0x2026))) << field->text().right(20).toStdString();
                EXPECT_LE(field->width(), screen.width());
            }
            EXPECT_TRUE(dialog.edtMonitorName->text().startsWith(shownStart));
            EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << dialog.frameGeometry().width();
            dialog.edtMonitorName->setFocus();
            edit.keys(dialog.edtMonitorName);
            clickButton(dialog.btnOK);
            driven = true;
            if (dialog.isVisible())
                dialog.reject();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_TRUE(driven);
        EXPECT_TRUE(monitor.name() == edit.stored) << monitor.name().size() << " " << monitor.name().substr(0, 20);
        EXPECT_TRUE(monitor.description() == description) << monitor.description().size();
    }
}

} // namespace dialog_fields_sweep
