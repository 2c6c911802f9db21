#include "forms/IpAddressEdit.h"

#include "common/LCUtils.h"
#include "forms/UserPrompts.h"
#include "views/OrvStrings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QStringList>
#include <QValidator>

#include <utility>

namespace {

constexpr int kPartDigits = 3;
constexpr int kPartMaximum = 255;
constexpr int kParts = 4;

bool allDigits(const QString& text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

// What a part may hold: nothing, or a number from 0 to 255.
bool partTakes(const QString& text)
{
    return text.isEmpty() || (allDigits(text) && text.size() <= kPartDigits && text.toInt() <= kPartMaximum);
}

// The part's text with `text` put in at its selection or cursor.
QString withInserted(const QLineEdit* field, const QString& text)
{
    QString after = field->text();
    const int from = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    after.replace(from, field->selectedText().size(), text);
    return after;
}

// A refused text as the refusal quotes it: one line, cut short.
QString refusedShown(const QString& text)
{
    return QString::fromStdString(shownValue(text.toStdString()));
}

QString notAnAddress(const QString& text)
{
    return QStringLiteral("\"%1\" is not an IPv4 address: an address is four numbers from 0 to 255 separated by "
                          "dots.")
        .arg(refusedShown(text));
}

QString notAPart(const QString& text)
{
    return QStringLiteral("%1 is not a part of an IPv4 address: each of its four parts is a number from 0 to 255.")
        .arg(refusedShown(text));
}

} // namespace

// Every change a part takes passes here, whatever made it: the context
// menu's Paste and any other way past the key filter included.
class IpAddressEdit::PartCheck final : public QValidator
{
public:
    PartCheck(IpAddressEdit* edit, int index) : QValidator(edit), edit_(edit), index_(index) {}

    State validate(QString& input, int& /*pos*/) const override
    {
        if (partTakes(input))
            return Acceptable;
        edit_->refused(index_, input);
        return Invalid;
    }

private:
    IpAddressEdit* edit_;
    int index_;
};

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0) {
            dots_[i - 1] = new QLabel(QStringLiteral("."), this);
            row->addWidget(dots_[i - 1]);
        }
        auto* field = new QLineEdit(QStringLiteral("0"), this);
        // No length limit: it would cut a pasted text down before the
        // check sees it ("2001:db8::1" would go in as "200").
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumWidth(36);
        // Keys, pastes, drops and the middle button go through the key
        // filter and paste(); the part's check catches the rest (the
        // context menu's Paste), and paste() says why it refuses.
        field->setValidator(new PartCheck(this, static_cast<int>(i)));
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QLineEdit::customContextMenuRequested, this, [this, field, i](const QPoint& at) {
            const int index = static_cast<int>(i);
            QMenu* menu = field->createStandardContextMenu();
            menuPart_ = index;
            menuPasteRefused_ = false;
            menu->exec(field->mapToGlobal(at));
            delete menu;
            menuPart_ = -1;
            // The menu's Paste puts the clipboard in: what the part refused
            // is taken or refused here, with the reason.
            if (std::exchange(menuPasteRefused_, false))
                paste(index, QApplication::clipboard()->text());
        });
        connect(field, &QLineEdit::textChanged, this, &IpAddressEdit::fieldChanged);
        field->installEventFilter(this);
        row->addWidget(field);
        fields_[i] = field;
    }
    other_ = new QLineEdit(this);
    other_->setObjectName("edtOtherAddress");
    other_->hide();
    row->addWidget(other_);
    connect(other_, &QLineEdit::textEdited, this, &IpAddressEdit::fieldChanged);
    // The focus given to the edit (a caption's mnemonic, setFocus) goes to
    // the part a user types into first.
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(fields_[0]);
    lastText_ = text();
}

void IpAddressEdit::showOther(bool other)
{
    for (QWidget* w : fields_)
        w->setVisible(!other);
    for (QWidget* w : dots_)
        w->setVisible(!other);
    other_->setVisible(other);
    setFocusProxy(other ? other_ : fields_[0]);
}

QString IpAddressEdit::text() const
{
    if (!other_->isHidden())
        return other_->text();
    QStringList parts;
    for (const QLineEdit* field : fields_)
        parts << QString::number(field->text().toInt());
    return parts.join(QLatin1Char('.'));
}

bool IpAddressEdit::isDotted(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts)
        if (!allDigits(part) || part.size() > kPartDigits || part.toInt() > kPartMaximum)
            return false;
    return true;
}

void IpAddressEdit::setText(const QString& text)
{
    const bool other = !text.isEmpty() && !isDotted(text);
    const QStringList parts = isDotted(text) ? text.split(QLatin1Char('.')) : QStringList{"0", "0", "0", "0"};
    run_.start = -1;
    pending_ = false;
    advancedTo_ = -1;
    refusal_.reset();
    settingText_ = true;
    other_->setText(other ? text : QString());
    showOther(other);
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(QString::number(parts[static_cast<int>(i)].toInt()));
    settingText_ = false;
    fieldChanged();
}

void IpAddressEdit::setHeld(bool held)
{
    held_ = held;
    other_->setReadOnly(held);
    for (QLineEdit* field : fields_) {
        field->setReadOnly(held);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, held ? palette.color(QPalette::Button) : QColor(Qt::white));
        field->setPalette(palette);
    }
}

int IpAddressEdit::fieldMinimum(int index) const
{
    return held_ ? fields_.at(index)->text().toInt() : 0;
}

int IpAddressEdit::fieldMaximum(int index) const
{
    return held_ ? fields_.at(index)->text().toInt() : kPartMaximum;
}

void IpAddressEdit::fieldChanged()
{
    if (settingText_)
        return;
    const QString now = text();
    if (now == lastText_)
        return;
    lastText_ = now;
    // Changed since a refusal: the address is what the parts show again.
    refusal_.reset();
    emit textChanged(now);
}

bool IpAddressEdit::focusField(int index, Place place)
{
    if (index < 0 || index >= kParts)
        return false;
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    movingFocus_ = true;
    field->setFocus(Qt::OtherFocusReason);
    movingFocus_ = false;
    current_ = index;
    if (place == Place::All)
        field->selectAll();
    else if (place == Place::End)
        field->end(false);
    else
        field->home(false);
    selectPlaceholder(index);
    return true;
}

void IpAddressEdit::selectPlaceholder(int index)
{
    // A lone "0" is a placeholder: shown selected, the first digit takes
    // its place.
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    if (field->text() == QLatin1String("0"))
        field->selectAll();
}

int IpAddressEdit::indexOf(const QObject* watched) const
{
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == watched)
            return static_cast<int>(i);
    return -1;
}

void IpAddressEdit::refuse(const QString& reason)
{
    refusal_ = Refusal{current_, reason};
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    prompts.showMessage(window(), UserPrompts::Icon::Warning, OrvStrings::kProductName, reason.toStdString());
}

std::optional<IpAddressEdit::Refusal> IpAddressEdit::refusal() const
{
    if (pending_)
        return Refusal{current_, notAnAddress(run_.keys)};
    return refusal_;
}

void IpAddressEdit::endWaitQuietly()
{
    if (!std::exchange(pending_, false))
        return;
    refusal_ = Refusal{current_, notAnAddress(run_.keys)};
    run_.start = -1;
}

bool IpAddressEdit::paste(int index, const QString& text)
{
    if (held_)
        return false;
    run_.start = -1;
    pending_ = false;
    current_ = index;
    const QString pasted = text.trimmed();
    // Nothing to paste: nothing happens, as in any field.
    if (pasted.isEmpty())
        return false;
    // A whole address goes into all four parts; digits into this one.
    if (isDotted(pasted)) {
        setText(pasted);
        focusField(kParts - 1, Place::End);
        return true;
    }
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    if (allDigits(pasted)) {
        if (!field->hasSelectedText() && field->text() == QLatin1String("0"))
            field->selectAll();
        const QString after = withInserted(field, pasted);
        if (!partTakes(after)) {
            refuse(notAPart(after));
            return false;
        }
        field->insert(pasted);
        return true;
    }
    if (pasted.contains(QLatin1Char(':')))
        refuse(QStringLiteral("\"%1\" is an IPv6 address. This field takes an IPv4 address: four numbers "
                              "from 0 to 255 separated by dots.")
                   .arg(refusedShown(pasted)));
    else
        refuse(notAnAddress(pasted));
    return false;
}

void IpAddressEdit::refused(int index, const QString& changed)
{
    // The context menu's Paste: taken up when the menu has closed.
    if (index == menuPart_) {
        menuPasteRefused_ = true;
        return;
    }
    // Any other way: what was put in is the difference from the part's
    // text, which the part keeps meanwhile.
    QMetaObject::invokeMethod(
        this, [this, index, changed] { offered(index, changed); }, Qt::QueuedConnection);
}

void IpAddressEdit::offered(int index, const QString& changed)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    const QString old = field->text();
    int head = 0;
    while (head < old.size() && head < changed.size() && old[head] == changed[head])
        ++head;
    int tail = 0;
    while (tail < old.size() - head && tail < changed.size() - head
           && old[old.size() - 1 - tail] == changed[changed.size() - 1 - tail])
        ++tail;
    field->setSelection(head, old.size() - head - tail);
    paste(index, changed.mid(head, changed.size() - head - tail));
}

bool IpAddressEdit::typeDigit(int index, QChar digit)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    if (!field->hasSelectedText() && field->text() == QLatin1String("0"))
        field->selectAll();
    if (!field->hasSelectedText() && field->text().size() >= kPartDigits
        && field->cursorPosition() == field->text().size()) {
        // A full part: the digit starts the next one.
        if (focusField(index + 1))
            return typeDigit(index + 1, digit);
        return overflow(index, digit);
    }
    const QString after = withInserted(field, QString(digit));
    if (!partTakes(after)) {
        refuse(notAPart(after));
        return false;
    }
    field->insert(QString(digit));
    if (field->text().size() == kPartDigits && field->cursorPosition() == kPartDigits && focusField(index + 1))
        advancedTo_ = index + 1;
    return true;
}

bool IpAddressEdit::typeKey(int index, QChar key, int advancedTo)
{
    if (key != QLatin1Char('.'))
        return typeDigit(index, key);
    // The next part, as in any address field; a "." with nothing typed in
    // this part stays here.
    if (advancedTo == index || fields_[static_cast<std::size_t>(index)]->text().isEmpty())
        return true;
    return focusField(index + 1) || overflow(index, key);
}

bool IpAddressEdit::overflow(int index, QChar key)
{
    // A "." past the last part of a run begun in a later part may open a
    // dotted address typed from there: the keys wait until they make one
    // (typed again from the first part) or cannot (refused).
    if (key == QLatin1Char('.') && run_.start > 0) {
        pending_ = true;
        return true;
    }
    if (key == QLatin1Char('.'))
        refuse(notAnAddress(run_.start == 0 ? run_.keys : text() + key));
    else
        refuse(notAPart(fields_[static_cast<std::size_t>(index)]->text() + key));
    return false;
}

bool IpAddressEdit::startsAddress(const QString& keys)
{
    const QStringList parts = keys.split(QLatin1Char('.'));
    if (parts.size() > kParts)
        return false;
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        if (parts[i].isEmpty() ? !last : !partTakes(parts[i]))
            return false;
    }
    return true;
}

bool IpAddressEdit::pendingKey(QKeyEvent* key)
{
    const QString typed = key->text();
    const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    const QChar c = typed.size() == 1 ? (typed.at(0) == QLatin1Char(',') ? QLatin1Char('.') : typed.at(0)) : QChar();
    if (plain && (c == QLatin1Char('.') || (c.isDigit() && c.unicode() < 128))) {
        run_.keys += c;
        if (isDotted(run_.keys)) {
            pending_ = false;
            retype();
            return true;
        }
        if (startsAddress(run_.keys))
            return true;
    }
    // Any other key ends the run short of an address: the "." that began
    // the wait is refused, and the key (Enter, Tab) does nothing else.
    endPending();
    return true;
}

void IpAddressEdit::endPending()
{
    if (!std::exchange(pending_, false))
        return;
    const QString keys = run_.keys;
    run_.start = -1;
    refuse(notAnAddress(keys));
}

void IpAddressEdit::retype()
{
    const TypedRun run = run_;
    settingText_ = true;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(run.before[i]);
    settingText_ = false;
    run_.start = 0;
    run_.keys.clear();
    focusField(0);
    advancedTo_ = -1;
    for (QChar key : run.keys) {
        run_.keys += key;
        const int advancedTo = std::exchange(advancedTo_, -1);
        if (!typeKey(current_, key, advancedTo)) {
            run_.keys.chop(1);
            break;
        }
    }
    fieldChanged();
}

bool IpAddressEdit::fieldKeyPress(int index, QKeyEvent* key)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    current_ = index;
    const int advancedTo = std::exchange(advancedTo_, -1);
    if (key->matches(QKeySequence::Paste)) {
        paste(index, QApplication::clipboard()->text());
        return true;
    }
    if (held_)
        return false;
    if (pending_)
        return pendingKey(key);
    const QString typed = key->text();
    const bool plain = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (plain && typed.size() == 1) {
        QChar c = typed.at(0) == QLatin1Char(',') ? QLatin1Char('.') : typed.at(0);
        if (c == QLatin1Char('.') || (c.isDigit() && c.unicode() < 128)) {
            if (run_.start < 0) {
                run_.start = index;
                run_.keys.clear();
                for (std::size_t i = 0; i < fields_.size(); ++i)
                    run_.before[i] = fields_[i]->text();
                // Digits typed onto the end of a part's own belong to the run.
                if (!field->hasSelectedText() && field->text() != QLatin1String("0"))
                    run_.keys = field->text().left(field->cursorPosition());
            }
            run_.keys += c;
            if (!typeKey(index, c, advancedTo))
                run_.keys.chop(1);
            return true;
        }
    }
    run_.start = -1;
    const bool noSelection = !field->hasSelectedText();
    switch (key->key()) {
    case Qt::Key_Backspace:
        if (field->text().isEmpty())
            focusField(index - 1, Place::End);
        return field->text().isEmpty();
    case Qt::Key_Left:
        if (key->modifiers() == Qt::NoModifier && noSelection && field->cursorPosition() == 0 && index > 0) {
            focusField(index - 1, Place::End);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (key->modifiers() == Qt::NoModifier && noSelection && field->cursorPosition() == field->text().size()
            && focusField(index + 1, Place::Start))
            return true;
        return false;
    default:
        break;
    }
    // Any other character has no place in an address part.
    if (plain && typed.size() == 1 && typed.at(0).isPrint()) {
        refuse(QStringLiteral("\"%1\" has no place in an IPv4 address: an address is four numbers from 0 to 255 "
                              "separated by dots.")
                   .arg(refusedShown(typed)));
        return true;
    }
    return false;
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    const int index = indexOf(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return fieldKeyPress(index, static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn: {
        // Reached from elsewhere (a click, Tab, the program): a new start.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!movingFocus_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            run_.start = -1;
            advancedTo_ = -1;
        }
        current_ = index;
        selectPlaceholder(index);
        return QWidget::eventFilter(watched, event);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A click takes the whole part, so the digits typed next replace
        // it; so does the middle button, whose paste of the selection
        // follows on its release.
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::LeftButton && button != Qt::MiddleButton)
            return false;
        run_.start = -1;
        advancedTo_ = -1;
        focusField(index);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton)
            return false;
        if (QApplication::clipboard()->supportsSelection())
            paste(index, QApplication::clipboard()->text(QClipboard::Selection));
        return true;
    case QEvent::FocusOut:
        // Left before the keys made an address: the wait ends refused.
        if (pending_ && !movingFocus_) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QMetaObject::invokeMethod(this, [this] { endPending(); }, Qt::QueuedConnection);
        }
        return QWidget::eventFilter(watched, event);
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Only ever a copy: the source keeps its text whatever the part does
        // with it.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!held_ && drag->mimeData()->hasText() && (drag->possibleActions() & Qt::CopyAction)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        // A drop takes the whole part, as a click and a paste would; one the
        // part refuses is not taken, so the source loses nothing.
        auto* drop = static_cast<QDropEvent*>(event);
        drop->ignore();
        if (held_ || !drop->mimeData()->hasText() || !(drop->possibleActions() & Qt::CopyAction))
            return true;
        focusField(index);
        if (paste(index, drop->mimeData()->text())) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
