#include "forms/IpAddressEdit.h"

#include "forms/UserPrompts.h"
#include "views/OrvStrings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QStringList>

namespace {

constexpr int kPartDigits = 3;
constexpr int kPartMaximum = 255;

bool allDigits(const QString& text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

} // namespace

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
        field->setMaxLength(kPartDigits);
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumWidth(36);
        // Every way in goes through paste() or the key filter, which say
        // why they refuse; a drop would slip past both.
        field->setAcceptDrops(false);
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QLineEdit::customContextMenuRequested, this, [this, field, i](const QPoint& at) {
            QMenu* menu = field->createStandardContextMenu();
            if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
                disconnect(paste, &QAction::triggered, nullptr, nullptr);
                connect(paste, &QAction::triggered, this, [this, i] { this->paste(static_cast<int>(i)); });
            }
            menu->exec(field->mapToGlobal(at));
            delete menu;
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
    emit textChanged(now);
}

bool IpAddressEdit::focusField(int index, bool selectAll)
{
    if (index < 0 || index >= static_cast<int>(fields_.size()))
        return false;
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    field->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        field->selectAll();
    else
        field->end(false);
    return true;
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
    UserPrompts& prompts = prompts_ ? *prompts_ : UserPrompts::standard();
    prompts.showMessage(window(), UserPrompts::Icon::Warning, OrvStrings::kProductName, reason.toStdString());
}

void IpAddressEdit::paste(int index)
{
    if (held_)
        return;
    const QString pasted = QApplication::clipboard()->text().trimmed();
    // A whole address goes into all four parts; digits into this one.
    if (isDotted(pasted)) {
        setText(pasted);
        focusField(3, false);
        return;
    }
    if (allDigits(pasted) && pasted.size() <= kPartDigits) {
        QLineEdit* field = fields_[static_cast<std::size_t>(index)];
        QString after = field->text();
        const int from = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
        after.replace(from, field->selectedText().size(), pasted);
        if (after.size() <= kPartDigits && after.toInt() <= kPartMaximum) {
            field->insert(pasted);
            return;
        }
    }
    if (pasted.contains(QLatin1Char(':')))
        refuse(QStringLiteral("\"%1\" is an IPv6 address. This field takes an IPv4 address: four numbers "
                              "from 0 to 255 separated by dots.")
                   .arg(pasted));
    else
        refuse(QStringLiteral("\"%1\" is not an IPv4 address: an address is four numbers from 0 to 255 "
                              "separated by dots.")
                   .arg(pasted));
}

void IpAddressEdit::typeDigit(int index, QChar digit)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    // A lone "0" is a placeholder: the first digit takes its place.
    if (!field->hasSelectedText() && field->text() == QLatin1String("0"))
        field->selectAll();
    if (!field->hasSelectedText() && field->text().size() >= kPartDigits) {
        // A full part: the digit starts the next one.
        if (field->cursorPosition() == field->text().size() && focusField(index + 1))
            typeDigit(index + 1, digit);
        return;
    }
    QString after = field->text();
    const int from = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    after.replace(from, field->selectedText().size(), digit);
    if (after.toInt() > kPartMaximum) {
        refuse(QStringLiteral("%1 is not a part of an IPv4 address: each of its four parts is a number from 0 "
                              "to 255.")
                   .arg(after));
        return;
    }
    field->insert(QString(digit));
    if (field->text().size() == kPartDigits && field->cursorPosition() == kPartDigits && focusField(index + 1))
        advancedTo_ = index + 1;
}

bool IpAddressEdit::fieldKeyPress(int index, QKeyEvent* key)
{
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    const int advancedTo = std::exchange(advancedTo_, -1);
    if (key->matches(QKeySequence::Paste)) {
        paste(index);
        return true;
    }
    if (held_)
        return false;
    const QString typed = key->text();
    if (typed == QLatin1String(".") || typed == QLatin1String(",")) {
        // The next part, as in any address field; a "." with nothing typed
        // in this part stays here.
        if (advancedTo != index && !field->text().isEmpty())
            focusField(index + 1);
        return true;
    }
    const bool noSelection = !field->hasSelectedText();
    switch (key->key()) {
    case Qt::Key_Backspace:
        if (field->text().isEmpty())
            focusField(index - 1, false);
        return field->text().isEmpty();
    case Qt::Key_Left:
        if (key->modifiers() == Qt::NoModifier && noSelection && field->cursorPosition() == 0 && index > 0) {
            focusField(index - 1, false);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (key->modifiers() == Qt::NoModifier && noSelection && field->cursorPosition() == field->text().size()
            && focusField(index + 1, false)) {
            fields_[static_cast<std::size_t>(index + 1)]->home(false);
            return true;
        }
        return false;
    default:
        break;
    }
    if (typed.size() == 1 && typed.at(0).isDigit() && typed.at(0).unicode() < 128) {
        typeDigit(index, typed.at(0));
        return true;
    }
    // Any other character has no place in an address part.
    return typed.size() == 1 && typed.at(0).isPrint();
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event)
{
    const int index = indexOf(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    QLineEdit* field = fields_[static_cast<std::size_t>(index)];
    switch (event->type()) {
    case QEvent::KeyPress:
        return fieldKeyPress(index, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A click takes the whole part, so the digits typed next replace
        // it; the middle button's paste of the selection is no way in.
        advancedTo_ = -1;
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            field->setFocus(Qt::MouseFocusReason);
            field->selectAll();
            return true;
        }
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
