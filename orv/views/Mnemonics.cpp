#include "views/Mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

#include <functional>
#include <set>
#include <vector>

namespace {

// Where a text given a mnemonic here is kept on its object.
constexpr const char* kGivenText = "orvGivenMnemonicText";

// One entry that may take a mnemonic: its object and how its text is read
// and written.
struct MnemonicEntry
{
    QObject* object;
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

// The position of the text's single '&', or -1.
int mnemonicMark(const QString& text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return i;
        ++i;
    }
    return -1;
}

// Gives each entry without a mnemonic of its own the first free letter of
// its text; the entries with one keep it, and so do the `taken` letters.
void giveMnemonics(const std::vector<MnemonicEntry>& entries, std::set<QChar> taken)
{
    std::vector<const MnemonicEntry*> open;
    for (const MnemonicEntry& entry : entries) {
        const QString own = ownMnemonicText(entry.object, entry.get());
        if (own != entry.get())
            entry.set(own);
        const QChar letter = mnemonicOf(own);
        if (letter.isNull())
            open.push_back(&entry);
        else
            taken.insert(letter);
    }
    for (const MnemonicEntry* entry : open) {
        const QString text = entry->get();
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('&')) {
                ++i;  // "&&" is an ampersand
                continue;
            }
            const QChar letter = text[i].toLower();
            if (!text[i].isLetterOrNumber() || taken.count(letter))
                continue;
            taken.insert(letter);
            const QString given = text.left(i) + QLatin1Char('&') + text.mid(i);
            entry->object->setProperty(kGivenText, given);
            entry->set(given);
            break;
        }
    }
}

// Gives the captions of a caption's window their letters each time the
// caption is shown: by then its page is complete and translated, and the
// captions shown beside it are known.
class CaptionWatch final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            giveCaptionMnemonics(static_cast<QWidget*>(watched)->window());
        return false;
    }
};

std::vector<MnemonicEntry> entriesOf(const QList<QAction*>& actions)
{
    std::vector<MnemonicEntry> entries;
    for (QAction* action : actions)
        if (!action->isSeparator() && !action->text().isEmpty())
            entries.push_back({action, [action] { return action->text(); },
                               [action](const QString& v) { action->setText(v); }});
    return entries;
}

} // namespace

QString withoutMnemonic(const QString& text)
{
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

QChar mnemonicOf(const QString& text)
{
    const int mark = mnemonicMark(text);
    return mark < 0 ? QChar() : text[mark + 1].toLower();
}

QString ownMnemonicText(const QObject* object, const QString& text)
{
    const QVariant given = object->property(kGivenText);
    if (!given.isValid() || given.toString() != text)
        return text;
    QString own = text;
    own.remove(mnemonicMark(text), 1);
    return own;
}

void giveMenuMnemonics(QMenu* menu)
{
    giveMnemonics(entriesOf(menu->actions()), {});
}

void giveMenuBarMnemonics(QMenuBar* bar)
{
    giveMnemonics(entriesOf(bar->actions()), {});
}

void giveCaptionMnemonics(QWidget* window)
{
    std::vector<MnemonicEntry> captions;
    std::set<QChar> taken;
    const auto shown = [window](QWidget* w) { return w->isVisibleTo(window) || w == window; };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!shown(w))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy() && label->textFormat() != Qt::RichText)
            captions.push_back({label, [label] { return label->text(); },
                                [label](const QString& v) { label->setText(v); }});
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !mnemonicOf(button->text()).isNull())
            taken.insert(mnemonicOf(button->text()));
        else if (auto* box = qobject_cast<QGroupBox*>(w); box && !mnemonicOf(box->title()).isNull())
            taken.insert(mnemonicOf(box->title()));
    }
    giveMnemonics(captions, taken);
}

void tieCaption(QLabel* caption, QWidget* field)
{
    caption->setBuddy(field);
    if (caption->findChild<CaptionWatch*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    caption->installEventFilter(new CaptionWatch(caption));
}
