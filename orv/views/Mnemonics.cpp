#include "views/Mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QVariant>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

// Where a text given a mnemonic here is kept on its object.
constexpr const char* kGivenText = "orvGivenMnemonicText";
// Marks a push button that takes a letter as a check box does.
constexpr const char* kWantsMnemonic = "orvWantsMnemonic";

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

// The letters of a text that a mnemonic may take, in the text's order:
// each with its position, "&&" (an ampersand) passed over.
std::vector<std::pair<QChar, int>> lettersOf(const QString& text)
{
    std::vector<std::pair<QChar, int>> letters;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (text[i].isLetterOrNumber())
            letters.emplace_back(text[i].toLower(), i);
    }
    return letters;
}

// Finds entry `at` a free letter, moving an entry given one before to
// another of its letters where that frees one (so that many entries sharing
// few letters all get one); the earlier letters of a text come first.
bool findLetter(std::size_t at, const std::vector<std::vector<std::pair<QChar, int>>>& letters,
                std::map<QChar, std::size_t>& holder, std::vector<int>& chosen, std::set<QChar>& tried)
{
    for (std::size_t k = 0; k < letters[at].size(); ++k) {
        const QChar letter = letters[at][k].first;
        if (!tried.insert(letter).second)
            continue;
        const auto held = holder.find(letter);
        if (held == holder.end() || findLetter(held->second, letters, holder, chosen, tried)) {
            holder[letter] = at;
            chosen[at] = static_cast<int>(k);
            return true;
        }
    }
    return false;
}

// Gives each entry without a mnemonic of its own a free letter of its text,
// the first free one where it can; the entries with one keep it, and so do
// the `taken` letters.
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
    std::vector<std::vector<std::pair<QChar, int>>> letters;
    for (const MnemonicEntry* entry : open) {
        letters.push_back({});
        for (const auto& letter : lettersOf(entry->get()))
            if (!taken.count(letter.first))
                letters.back().push_back(letter);
    }
    std::map<QChar, std::size_t> holder;
    std::vector<int> chosen(open.size(), -1);
    for (std::size_t at = 0; at < open.size(); ++at) {
        std::set<QChar> tried;
        findLetter(at, letters, holder, chosen, tried);
    }
    for (std::size_t at = 0; at < open.size(); ++at) {
        if (chosen[at] < 0)
            continue;
        const QString text = open[at]->get();
        const int i = letters[at][static_cast<std::size_t>(chosen[at])].second;
        const QString given = text.left(i) + QLatin1Char('&') + text.mid(i);
        open[at]->object->setProperty(kGivenText, given);
        open[at]->set(given);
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

// Has the window's mnemonics given out again whenever `widget` is shown.
// The watch is marked by a property: it has no meta-object of its own to be
// found by.
void watchShowing(QWidget* widget)
{
    constexpr const char* kWatched = "orvMnemonicWatch";
    if (widget->property(kWatched).toBool())
        return;
    widget->setProperty(kWatched, true);
    widget->installEventFilter(new CaptionWatch(widget));
}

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
        auto* choice = qobject_cast<QAbstractButton*>(w);
        if (choice && !qobject_cast<QCheckBox*>(w) && !qobject_cast<QRadioButton*>(w) &&
            !w->property(kWantsMnemonic).toBool())
            choice = nullptr;
        auto* box = qobject_cast<QGroupBox*>(w);
        // A check box or box coming up (its page shown, its row enabled)
        // may take a letter a caption shown before it holds.
        if (choice || box)
            watchShowing(w);
        if (!shown(w))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy() && label->textFormat() != Qt::RichText)
            captions.push_back({label, [label] { return label->text(); },
                                [label](const QString& v) { label->setText(v); }});
        else if (choice && !choice->text().isEmpty())
            captions.push_back({choice, [choice] { return choice->text(); },
                                [choice](const QString& v) { choice->setText(v); }});
        else if (box && !box->title().isEmpty())
            captions.push_back({box, [box] { return box->title(); }, [box](const QString& v) { box->setTitle(v); }});
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !mnemonicOf(button->text()).isNull())
            taken.insert(mnemonicOf(button->text()));
    }
    giveMnemonics(captions, taken);
}

void giveButtonMnemonic(QAbstractButton* button)
{
    button->setProperty(kWantsMnemonic, true);
    watchShowing(button);
}

void tieCaption(QLabel* caption, QWidget* field)
{
    caption->setBuddy(field);
    watchShowing(caption);
}
