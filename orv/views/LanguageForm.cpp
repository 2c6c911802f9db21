#include "views/LanguageForm.h"
#include "views/Mnemonics.h"
#include "views/QtText.h"

#include "common/LCDialogDefaults.h"
#include "common/LCLanguage.h"
#include "common/LCLanguageFile.h"
#include "common/LCUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMetaClassInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

namespace {


// The form's controls in creation order, depth first. Qt's own parts
// (a spin box's line edit "qt_spinbox_lineedit", a tab widget's stack ...)
// and unnamed objects are no controls of ours; their named children are.
QList<QObject*> controlsOf(QWidget* form)
{
    QList<QObject*> controls;
    for (QObject* child : form->findChildren<QObject*>()) {
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            controls.append(child);
    }
    return controls;
}

// The tab widget that shows this page, if it is one of its pages.
QTabWidget* tabWidgetOf(QWidget* page, int& index)
{
    QWidget* stack = page->parentWidget();
    if (!qobject_cast<QStackedWidget*>(stack))
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

// name + 1, name + 2, ... for each of `count` columns or items: `translate`
// takes the key, a reader and a writer of that column's or item's text.
template <typename Translate, typename Get, typename Set>
void translateIndexed(const std::string& name, int count, Translate translate, Get get, Set set)
{
    for (int n = 1; n <= count; ++n)
        translate(name + std::to_string(n), [&] { return get(n - 1); }, [&](const QString& v) { set(n - 1, v); });
}

// An item's hint of its own; empty where it shows its caption as its hint,
// which follows the caption by itself.
QString ownHint(const QAction* item)
{
    QAction plain;
    plain.setText(item->text());
    return item->toolTip() == plain.toolTip() ? QString() : item->toolTip();
}

// Unticks even the ticked button of an exclusive group, which Qt otherwise
// refuses: a reset may leave a group with nothing chosen.
void setButtonChecked(QAbstractButton* button, bool on)
{
    if (button->isChecked() == on)
        return;
    if (on) {
        button->setChecked(true);
        return;
    }
    QButtonGroup* group = button->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = button->autoExclusive();
    if (groupExclusive)
        group->setExclusive(false);
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(autoExclusive);
    if (groupExclusive)
        group->setExclusive(true);
}

// Composite edits of our own (an IP address edit) name the text property
// a default goes to in their class info "DialogDefault".
void applyDeclaredDefault(QObject* control, const std::string& value)
{
    const QMetaObject* meta = control->metaObject();
    const int info = meta->indexOfClassInfo("DialogDefault");
    if (info < 0)
        return;
    control->setProperty(meta->classInfo(info).value(), qt(value));
}

} // namespace

LanguageForm::LanguageForm(QWidget* form, const std::string& windowKey, LCLanguage* language)
    : form_(form), language_(windowKey.empty() ? nullptr : language)
{
    if (language_)
        language_->registerWindow(windowKey, this);
}

LanguageForm::~LanguageForm()
{
    if (language_)
        language_->unregisterWindow(this);
}

void LanguageForm::translateText(QObject* control, const std::string& slot, const std::string& value,
                                 const std::function<QString()>& get, const std::function<void(const QString&)>& set)
{
    const auto id = std::make_pair(static_cast<const QObject*>(control), slot);
    auto replaced = replaced_.find(id);
    // A control made at the address of one that has gone is not that one.
    if (replaced != replaced_.end() && replaced->second.control.isNull()) {
        replaced_.erase(replaced);
        replaced = replaced_.end();
    }
    if (!value.empty()) {
        const QString text = qt(value);
        if (replaced == replaced_.end())
            replaced_.emplace(id, Replaced{control, ownMnemonicText(control, get()), text});
        else
            replaced->second.given = text;
        set(text);
        return;
    }
    if (replaced == replaced_.end())
        return;
    // The form's own text comes back, unless the program has shown another
    // text there since (a window caption naming the project).
    if (withoutMnemonic(get()) == withoutMnemonic(replaced->second.given))
        set(replaced->second.own);
    replaced_.erase(replaced);
}

void LanguageForm::applyCaption(QObject* control, const std::string& name, const LCLanguageFile& file,
                                const std::string& section)
{
    const auto translate = [&](const std::string& key, const std::function<QString()>& get,
                               const std::function<void(const QString&)>& set) {
        translateText(control, "caption " + key, file.readString(section, key), get, set);
    };
    // Lists take their columns or items under name + n, and show their first
    // item afterwards, whether or not anything was translated.
    if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        translateIndexed(
            name, tree->columnCount(), translate, [tree](int i) { return tree->headerItem()->text(i); },
            [tree](int i, const QString& v) { tree->headerItem()->setText(i, v); });
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(control)) {
        translateIndexed(
            name, table->columnCount(), translate,
            [table](int i) { return table->horizontalHeaderItem(i) ? table->horizontalHeaderItem(i)->text() : QString(); },
            [table](int i, const QString& v) {
                if (!table->horizontalHeaderItem(i))
                    table->setHorizontalHeaderItem(i, new QTableWidgetItem);
                table->horizontalHeaderItem(i)->setText(v);
            });
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        translateIndexed(
            name, combo->count(), translate, [combo](int i) { return combo->itemText(i); },
            [combo](int i, const QString& v) { combo->setItemText(i, v); });
        if (combo->count() > 0)
            combo->setCurrentIndex(0);
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        translateIndexed(
            name, list->count(), translate, [list](int i) { return list->item(i)->text(); },
            [list](int i, const QString& v) { list->item(i)->setText(v); });
        if (list->count() > 0)
            list->setCurrentRow(0);
        return;
    }

    if (auto* action = qobject_cast<QAction*>(control))
        translate(name, [action] { return action->text(); }, [action](const QString& v) { action->setText(v); });
    else if (auto* menu = qobject_cast<QMenu*>(control))
        translate(name, [menu] { return menu->title(); }, [menu](const QString& v) { menu->setTitle(v); });
    else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->pixmap().isNull())  // a picture has no caption; a text would replace it
            translate(name, [label] { return label->text(); }, [label](const QString& v) { label->setText(v); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        translate(name, [button] { return button->text(); }, [button](const QString& v) { button->setText(v); });
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        translate(name, [box] { return box->title(); }, [box](const QString& v) { box->setTitle(v); });
    else if (auto* widget = qobject_cast<QWidget*>(control)) {
        int index = -1;
        if (QTabWidget* tabs = tabWidgetOf(widget, index))
            translate(name, [tabs, index] { return tabs->tabText(index); },
                      [tabs, index](const QString& v) { tabs->setTabText(index, v); });
    }
}

void LanguageForm::applyCaptions(const LCLanguageFile& file, const std::string& section)
{
    QWidget* form = form_;
    translateText(form, "caption Caption", file.readString(section, "Caption"), [form] { return form->windowTitle(); },
                  [form](const QString& v) { form->setWindowTitle(v); });
    for (QObject* control : controlsOf(form_))
        applyCaption(control, control->objectName().toStdString(), file, section);
    // A caption the file replaced without a mnemonic gets one.
    for (QMenuBar* bar : form_->findChildren<QMenuBar*>())
        giveMenuBarMnemonics(bar);
    giveCaptionMnemonics(form_);
}

void LanguageForm::applyHints(const LCLanguageFile& file, const std::string& section)
{
    for (QObject* control : controlsOf(form_)) {
        const std::string value = file.readString(section, control->objectName().toStdString());
        const std::string slot = "hint " + control->objectName().toStdString();
        const auto translate = [&](auto* hinted) {
            translateText(control, slot, value, [hinted] { return hinted->toolTip(); },
                          [hinted](const QString& v) { hinted->setToolTip(v); });
        };
        const auto translateItem = [&](QAction* item) {
            translateText(control, slot, value, [item] { return ownHint(item); },
                          [item](const QString& v) { item->setToolTip(v); });
        };
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            translate(button);
        else if (auto* action = qobject_cast<QAction*>(control))
            translateItem(action);
        else if (auto* menu = qobject_cast<QMenu*>(control))
            translateItem(menu->menuAction());
        else if (auto* label = qobject_cast<QLabel*>(control); label && !label->pixmap().isNull())
            translate(label);  // a picture; text labels take no hint
    }
}

void LanguageForm::applyDefaults(const LCDialogDefaults& defaults, const std::string& prefix)
{
    for (QObject* control : controlsOf(form_)) {
        const std::string value = defaults.value(prefix + control->objectName().toStdString());
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(qt(value));
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            spin->setValue(static_cast<int>(writtenNumber(value).value_or(0)));
        else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
            // A typed text is no entry: selecting the first entry again
            // would leave it standing.
            if (combo->isEditable())
                combo->setEditText(combo->count() > 0 ? combo->itemText(0) : QString());
        } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
            setButtonChecked(static_cast<QAbstractButton*>(control), value == "true");
        else if (auto* action = qobject_cast<QAction*>(control)) {
            // An exclusive action group lets a program untick its checked
            // action, unlike a button group.
            if (action->isCheckable())
                action->setChecked(value == "true");
        } else if (auto* dateTime = qobject_cast<QDateTimeEdit*>(control))
            dateTime->setDateTime(QDateTime::currentDateTime());
        else
            applyDeclaredDefault(control, value);
    }
}
