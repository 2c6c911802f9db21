#include "forms/FieldRules.h"

#include "forms/IpAddressEdit.h"
#include "forms/NumberSpin.h"
#include "forms/UserPrompts.h"
#include "common/LCUtils.h"
#include "monitoring/LEParamRules.h"
#include "views/OrvStrings.h"
#include "views/QtText.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStringList>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVariant>

#include <arpa/inet.h>

#include <algorithm>

namespace {

// Every refusal quotes the value it refuses this way: one line, cut short.
std::string quoted(const QString& text)
{
    return quotedValue(text.toStdString());
}

std::optional<std::string> numberFault(const NumberSpin* spin)
{
    if (spin->holdsNumber())
        return std::nullopt;
    // As it stands: a blank before or after it is part of what is refused.
    const QString text = spin->shownText();
    std::string range = "a whole number from " + std::to_string(spin->minimum()) + " to " + std::to_string(spin->maximum());
    if (spin->wholeSteps() && spin->singleStep() > 1)
        range += " in steps of " + std::to_string(spin->singleStep());
    range += ".";
    // A number written as the field shows one: no blank, no plus sign, no
    // group separator.
    const std::optional<long> whole = LEParamRules::wholeNumber(text.toStdString());
    const bool number = whole && QString::number(*whole) == text;
    if (!number)
        return "The value " + quoted(text) + " is not a number: the field takes " + range;
    return "The value " + quoted(text) + " is not " + range;
}

bool isAddress(const QString& text)
{
    const std::string bytes = text.toStdString();
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, bytes.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, bytes.c_str(), buffer) == 1;
}

std::optional<std::string> lineFault(const QString& text, bool secret = false)
{
    if (!LEParamRules::holdsLineBreak(text.toStdString()))
        return std::nullopt;
    if (secret)
        return "The field holds a line break: it takes one line.";
    return "The text " + quoted(text) + " holds a line break: the field takes one line.";
}

// The first row of `list` half ticked for a value of the options file that
// reads as neither yes nor no; null when there is none.
QTreeWidgetItem* unreadRow(const QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        if (row->checkState(0) == Qt::PartiallyChecked && row->data(0, kUnreadValueRole).isValid())
            return row;
    }
    return nullptr;
}

// The fault of one control; `field` becomes the control to show.
std::optional<std::string> faultOf(QWidget* control, QWidget*& field)
{
    field = control;
    if (auto* spin = qobject_cast<NumberSpin*>(control))
        return numberFault(spin);
    if (auto* list = qobject_cast<QTreeWidget*>(control)) {
        const QTreeWidgetItem* row = unreadRow(list);
        if (row == nullptr)
            return std::nullopt;
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            if (!row->text(c).isEmpty())
                texts << row->text(c);
        return "The options file holds " + quoted(row->data(0, kUnreadValueRole).toString()) + " for the tick of \"" +
               texts.join(QStringLiteral(" - ")).toStdString() +
               "\", which is neither yes (1) nor no (0): tick or clear the box.";
    }
    if (auto* ip = qobject_cast<IpAddressEdit*>(control)) {
        // What the parts refused is what the user put in: OK says so again
        // until the user changes the address.
        ip->endWaitQuietly();
        if (const std::optional<IpAddressEdit::Refusal> refusal = ip->refusal(); refusal && !ip->held()) {
            field = ip->field(std::clamp(refusal->part, 0, 3));
            return refusal->reason.toStdString();
        }
        QLineEdit* other = ip->otherLine();
        if (ip->held() || other->isHidden() || isAddress(other->text()))
            return std::nullopt;
        field = other;
        return "The text " + quoted(other->text()) + " is not an IP address.";
    }
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->isEditable() ? lineFault(box->currentText()) : std::nullopt;
    if (auto* tick = qobject_cast<QCheckBox*>(control)) {
        const QVariant unread = tick->property(kUnreadValueProperty);
        if (tick->checkState() != Qt::PartiallyChecked || !unread.isValid())
            return std::nullopt;
        return "The options file holds " + quoted(unread.toString()) + " for \"" +
               tick->text().remove(QLatin1Char('&')).toStdString() +
               "\", which is neither yes (1) nor no (0): tick or clear the box.";
    }
    auto* edit = qobject_cast<QLineEdit*>(control);
    if (!edit || edit->isReadOnly())
        return std::nullopt;
    // The parts of a spin box, a list or an address edit are their owner's.
    for (QWidget* up = edit->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QComboBox*>(up) || qobject_cast<IpAddressEdit*>(up))
            return std::nullopt;
    return lineFault(storedText(edit), edit->echoMode() != QLineEdit::Normal);
}

// Offers a drag to the field as a copy alone, and answers the drag's source
// with what the field did with that offer.
class CopyDrops final : public QObject
{
public:
    explicit CopyDrops(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (passing_ || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        // A field's own text moved within it stays a move.
        if (drop->source() == watched)
            return false;
        drop->ignore();
        if (!(drop->possibleActions() & Qt::CopyAction))
            return true;
        const bool taken = offerCopy(watched, drop);
        if (taken) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        }
        return true;
    }

private:
    bool offerCopy(QObject* field, QDropEvent* drop)
    {
        const QPointF at = drop->position();
        const Qt::MouseButtons buttons = drop->buttons();
        const Qt::KeyboardModifiers modifiers = drop->modifiers();
        passing_ = true;
        bool taken = false;
        if (drop->type() == QEvent::DragEnter) {
            QDragEnterEvent copy(at.toPoint(), Qt::CopyAction, drop->mimeData(), buttons, modifiers);
            QCoreApplication::sendEvent(field, &copy);
            taken = copy.isAccepted();
        } else if (drop->type() == QEvent::DragMove) {
            QDragMoveEvent copy(at.toPoint(), Qt::CopyAction, drop->mimeData(), buttons, modifiers);
            QCoreApplication::sendEvent(field, &copy);
            taken = copy.isAccepted();
        } else {
            QDropEvent copy(at, Qt::CopyAction, drop->mimeData(), buttons, modifiers);
            QCoreApplication::sendEvent(field, &copy);
            taken = copy.isAccepted();
        }
        passing_ = false;
        return taken;
    }

    bool passing_ = false;
};

// Whether `control` is hidden where it stands, up to its page (a page of a
// stack is hidden while another one shows) or `root`: a field the user
// cannot see is no field to refuse on. What it carries still passes the
// checks' own rules.
bool hiddenOnItsPage(const QWidget* control, const QWidget* root)
{
    for (const QWidget* w = control; w && w != root; w = w->parentWidget()) {
        if (qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return true;
    }
    return false;
}

} // namespace

void refuseOnField(QWidget* dialog, UserPrompts* prompts, QWidget* field, const std::string& text)
{
    (prompts ? *prompts : UserPrompts::standard())
        .showMessage(dialog, UserPrompts::Icon::Warning, OrvStrings::kProductName, text);
    // After the box: it gives the focus back to where it was.
    field->setFocus(Qt::OtherFocusReason);
    if (auto* list = qobject_cast<QTreeWidget*>(field)) {
        // The row at fault, for Space to tick it.
        if (QTreeWidgetItem* row = unreadRow(list))
            list->setCurrentItem(row);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

bool takeFieldsAndName(QWidget* dialog, UserPrompts* prompts, QLineEdit* name, const std::string& noName)
{
    if (const std::optional<FieldFault> fault = fieldFault({dialog})) {
        refuseOnField(dialog, prompts, fault->field, fault->text);
        return false;
    }
    if (!takeBareName(name)) {
        refuseOnField(dialog, prompts, name, noName);
        return false;
    }
    return true;
}

void takeDropsAsCopies(QWidget* dialog)
{
    auto* filter = new CopyDrops(dialog);
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        edit->installEventFilter(filter);
    // Text views take drops on their viewport.
    for (QPlainTextEdit* plain : dialog->findChildren<QPlainTextEdit*>())
        plain->viewport()->installEventFilter(filter);
    for (QTextEdit* rich : dialog->findChildren<QTextEdit*>())
        rich->viewport()->installEventFilter(filter);
}

void holdWholeTexts(QWidget* dialog)
{
    // What a QLineEdit holds when nothing set its most.
    const int defaultMost = QLineEdit().maxLength();
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        if (edit->maxLength() == defaultMost)
            edit->setMaxLength(kWholeTextLength);
}

std::optional<FieldFault> fieldFault(const std::vector<QWidget*>& roots)
{
    for (QWidget* root : roots) {
        if (!root)
            continue;
        for (QWidget* control : root->findChildren<QWidget*>()) {
            if (!control->isEnabled() || hiddenOnItsPage(control, root))
                continue;
            QWidget* field = nullptr;
            if (std::optional<std::string> text = faultOf(control, field))
                return FieldFault{field, *text};
        }
    }
    return std::nullopt;
}

namespace {

// The property of a field that holds what showStoredText kept of its text.
const char* const kKeptRest = "orvKeptRest";

} // namespace

void showStoredText(QLineEdit* field, const QString& text)
{
    const QString shown = qtCut(text);
    if (shown.size() == text.size()) {
        field->setProperty(kKeptRest, QVariant());
        field->setText(text);
        return;
    }
    // The rest before the text, so that nothing reading the field on its
    // change finds the "…" without it.
    field->setProperty(kKeptRest, text.mid(shown.size() - 1));
    field->setText(shown);
    // The start in view, as a field shows a text just given.
    field->setCursorPosition(0);
}

QString storedText(const QLineEdit* field)
{
    const QVariant rest = field->property(kKeptRest);
    const QString text = field->text();
    if (!rest.isValid() || !text.endsWith(QChar(0x2026)))
        return text;
    return text.chopped(1) + rest.toString();
}

QString bareName(const QString& text)
{
    return text.trimmed();
}

namespace {

const char* const kStoresBare = "orvStoresBare";

} // namespace

void storeBare(QWidget* field)
{
    field->setProperty(kStoresBare, true);
}

bool storesBare(const QWidget* field)
{
    return field->property(kStoresBare).toBool();
}

void takeBareTexts(QWidget* root)
{
    for (QWidget* field : root->findChildren<QWidget*>()) {
        if (!storesBare(field))
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            takeBareName(edit);
        else if (auto* box = qobject_cast<QComboBox*>(field); box && box->isEditable()) {
            if (const QString bare = bareName(box->currentText()); bare != box->currentText())
                box->setEditText(bare);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
            if (const QString bare = bareName(plain->toPlainText()); bare != plain->toPlainText())
                plain->setPlainText(bare);
        }
    }
}

std::string nameFault(const QString& name)
{
    if (bareName(name).isEmpty())
        return "Please enter a name: blanks alone name nothing.";
    if (lineFault(name))
        return "The name " + quoted(name) +
               " holds a line break: a name takes one line.";
    return {};
}

bool takeBareName(QLineEdit* name)
{
    const QString whole = storedText(name);
    const QString bare = bareName(whole);
    if (bare != whole)
        showStoredText(name, bare);
    return !bare.isEmpty();
}
