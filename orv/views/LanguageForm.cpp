#include "views/LanguageForm.h"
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

// name + 1, name + 2, ... for each of `count` columns or items.
template <typename Set>
void applyIndexed(const LCLanguageFile& file, const std::string& section, const std::string& name, int count,
                  Set set)
{
    for (int n = 1; n <= count; ++n) {
        const std::string value = file.readString(section, name + std::to_string(n));
        if (!value.empty())
            set(n - 1, qt(value));
    }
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

void LanguageForm::applyCaption(QObject* control, const std::string& name, const LCLanguageFile& file,
                                const std::string& section)
{
    // Lists take their columns or items under name + n, and show their first
    // item afterwards, whether or not anything was translated.
    if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        applyIndexed(file, section, name, tree->columnCount(),
                     [tree](int i, const QString& v) { tree->headerItem()->setText(i, v); });
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(control)) {
        applyIndexed(file, section, name, table->columnCount(), [table](int i, const QString& v) {
            if (!table->horizontalHeaderItem(i))
                table->setHorizontalHeaderItem(i, new QTableWidgetItem);
            table->horizontalHeaderItem(i)->setText(v);
        });
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        applyIndexed(file, section, name, combo->count(),
                     [combo](int i, const QString& v) { combo->setItemText(i, v); });
        if (combo->count() > 0)
            combo->setCurrentIndex(0);
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(control)) {
        applyIndexed(file, section, name, list->count(),
                     [list](int i, const QString& v) { list->item(i)->setText(v); });
        if (list->count() > 0)
            list->setCurrentRow(0);
        return;
    }

    const std::string value = file.readString(section, name);
    if (value.empty())
        return;
    const QString text = qt(value);
    if (auto* action = qobject_cast<QAction*>(control))
        action->setText(text);
    else if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->pixmap().isNull())  // a picture has no caption; a text would replace it
            label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
    else if (auto* widget = qobject_cast<QWidget*>(control)) {
        int index = -1;
        if (QTabWidget* tabs = tabWidgetOf(widget, index))
            tabs->setTabText(index, text);
    }
}

void LanguageForm::applyCaptions(const LCLanguageFile& file, const std::string& section)
{
    const std::string caption = file.readString(section, "Caption");
    if (!caption.empty())
        form_->setWindowTitle(qt(caption));
    for (QObject* control : controlsOf(form_))
        applyCaption(control, control->objectName().toStdString(), file, section);
}

void LanguageForm::applyHints(const LCLanguageFile& file, const std::string& section)
{
    for (QObject* control : controlsOf(form_)) {
        const std::string value = file.readString(section, control->objectName().toStdString());
        if (value.empty())
            continue;
        const QString hint = qt(value);
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setToolTip(hint);
        else if (auto* action = qobject_cast<QAction*>(control))
            action->setToolTip(hint);
        else if (auto* menu = qobject_cast<QMenu*>(control))
            menu->menuAction()->setToolTip(hint);
        else if (auto* label = qobject_cast<QLabel*>(control); label && !label->pixmap().isNull())
            label->setToolTip(hint);  // a picture; text labels take no hint
    }
}

void LanguageForm::applyDefaults(const LCDialogDefaults& defaults, const std::string& prefix)
{
    for (QObject* control : controlsOf(form_)) {
        const std::string value = defaults.value(prefix + control->objectName().toStdString());
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(qt(value));
        else if (auto* spin = qobject_cast<QSpinBox*>(control))
            spin->setValue(toNumber(value));
        else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            if (combo->count() > 0)
                combo->setCurrentIndex(0);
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
