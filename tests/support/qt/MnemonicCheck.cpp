/*
 * Checks mnemonics as a user meets them. underlinedLetter reads a text's letter. mnemonicFaults
 * and captionsShownIn find texts that lack one or share one. pressCaptionLetters and
 * pressChoiceLetters press Alt with each letter and watch where the focus or check state goes.
 * execDriven runs such checks inside a modal dialog's own loop, where exec() would otherwise block
 * the test.
 */
#include "qt/MnemonicCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <map>

QChar underlinedLetter(const QString& text)
{
    // The loop stops one short of the end, so a trailing '&' underlines nothing. For example,
    // "Save && &Quit" skips the "&&" pair and returns 'q'.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

std::vector<std::string> mnemonicFaults(const NamedTexts& texts)
{
    std::vector<std::string> faults;
    // Keeps the first holder of each letter, so a third sharer is also reported against the first
    // one.
    std::map<QChar, std::string> holders;
    for (const auto& [name, text] : texts) {
        const QChar letter = underlinedLetter(text);
        if (letter.isNull()) {
            faults.push_back("none: " + name + " \"" + text.toStdString() + "\"");
            continue;
        }
        // emplace does not replace an existing entry; `held` then points at the earlier holder.
        auto [held, added] = holders.emplace(letter, name);
        if (!added)
            faults.push_back("shared '" + QString(letter).toStdString() + "': " + held->second + ", " + name);
    }
    return faults;
}

NamedTexts captionsShownIn(QWidget* window)
{
    NamedTexts captions;
    // Only labels with a buddy count, since a label without a field has nothing to focus.
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->buddy() && !label->text().isEmpty())
            captions.emplace_back(label->objectName().toStdString(), label->text());
    // Check boxes and radio buttons are listed even without a letter, so mnemonicFaults reports
    // them. Other buttons are listed only when they underline a letter.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty() &&
            (isChoice(button) || !underlinedLetter(button->text()).isNull()))
            captions.emplace_back(button->objectName().toStdString(), button->text());
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
        if (box->isVisible() && !box->title().isEmpty())
            captions.emplace_back(box->objectName().toStdString(), box->title());
    return captions;
}

namespace {

// Alt and the text's letter; a button's mnemonic clicks it a moment
// later (as if pressed and let go), so this waits until `done` holds.
bool pressLetterOf(QWidget* window, const QString& text, const std::function<bool()>& done)
{
    // For A to Z, the Qt::Key codes equal the upper-case character codes.
    QTest::keyClick(window->windowHandle(), static_cast<Qt::Key>(underlinedLetter(text).toUpper().unicode()),
                    Qt::AltModifier);
    QElapsedTimer clock;
    clock.start();
    // Processes events for up to 5 seconds, 20 ms at a time, so a delayed click can land.
    while (!done() && clock.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The radio button checked beside `radio` (its group's, or its parent's
// when it has no group), or none.
QRadioButton* checkedBeside(QRadioButton* radio)
{
    // A radio button in a group uses the group's checked button. Otherwise it uses auto-exclusive
    // siblings under the same parent, the ones Qt makes exclusive.
    if (radio->group())
        return qobject_cast<QRadioButton*>(radio->group()->checkedButton());
    for (QRadioButton* other : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (other->isChecked() && other->autoExclusive())
            return other;
    return nullptr;
}

} // namespace

bool isChoice(const QWidget* widget)
{
    return qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget);
}

CaptionKeys pressChoiceLetters(QWidget* window)
{
    CaptionKeys keys;
    // Hidden or disabled widgets and empty texts are skipped and reported nowhere.
    const auto usable = [](QWidget* w, const QString& text) {
        return w->isVisible() && w->isEnabled() && !text.isEmpty();
    };
    // Toggled twice, so the dialog is left as it was.
    const auto toggles = [&](QWidget* w, const QString& text, const std::function<bool()>& checked) {
        // A text without a letter is missed without any key press.
        const std::string name = w->objectName().toStdString();
        if (underlinedLetter(text).isNull()) {
            keys.missed.push_back(name);
            return;
        }
        const bool before = checked();
        // The first press must change the state and the second must restore it. If the first
        // fails, && skips the second.
        const bool toggled = pressLetterOf(window, text, [&] { return checked() != before; }) &&
                             pressLetterOf(window, text, [&] { return checked() == before; });
        (toggled ? keys.reached : keys.missed).push_back(name);
    };
    for (QCheckBox* box : window->findChildren<QCheckBox*>())
        if (usable(box, box->text()))
            toggles(box, box->text(), [box] { return box->isChecked(); });
    // Only checkable group boxes have a state for a letter to toggle.
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
        if (box->isCheckable() && usable(box, box->title()))
            toggles(box, box->title(), [box] { return box->isChecked(); });
    for (QRadioButton* radio : window->findChildren<QRadioButton*>()) {
        // A radio button that is already checked is skipped, because pressing its letter would
        // change nothing to see.
        if (!usable(radio, radio->text()) || radio->isChecked())
            continue;
        const std::string name = radio->objectName().toStdString();
        if (underlinedLetter(radio->text()).isNull()) {
            keys.missed.push_back(name);
            continue;
        }
        // Taken before the press, because afterwards the newly selected button is the checked one.
        QRadioButton* before = checkedBeside(radio);
        const bool selected = pressLetterOf(window, radio->text(), [radio] { return radio->isChecked(); });
        (selected ? keys.reached : keys.missed).push_back(name);
        // The choice made before comes back by its own letter.
        if (selected && before && before->isVisible() && before->isEnabled() &&
            !underlinedLetter(before->text()).isNull())
            pressLetterOf(window, before->text(), [before] { return before->isChecked(); });
    }
    return keys;
}

CaptionKeys pressCaptionLetters(QWidget* window)
{
    CaptionKeys keys;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // The buddy must be enabled too; a disabled field cannot take the focus.
        if (!label->isVisible() || !label->isEnabled() || !label->buddy() || !label->buddy()->isEnabled())
            continue;
        const std::string name = label->objectName().toStdString();
        const QChar letter = underlinedLetter(label->text()).toUpper();
        if (letter.isNull()) {
            keys.missed.push_back(name);
            continue;
        }
        // Unlike the choices, nothing here waits; the focus is read right after the key click.
        QTest::keyClick(window->windowHandle(), static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
        QWidget* field = label->buddy();
        // Follows the focus proxies to the widget that really takes the focus.
        while (field->focusProxy())
            field = field->focusProxy();
        QWidget* focus = QApplication::focusWidget();
        // Focus on a child of the field also counts, such as an editor inside a composite field.
        if (focus && (focus == field || field->isAncestorOf(focus)))
            keys.reached.push_back(name);
        else
            keys.missed.push_back(name);
    }
    return keys;
}

int execDriven(QDialog* dialog, const std::function<void()>& drive)
{
    QTimer poll;
    poll.setInterval(10);
    // Waits until the dialog is both the active modal widget and the active window, so keys and
    // clicks from drive reach it.
    QObject::connect(&poll, &QTimer::timeout, dialog, [&] {
        if (QApplication::activeModalWidget() != dialog || !dialog->isActiveWindow())
            return;
        // The timer is stopped before drive runs, so drive runs once even when it processes events
        // itself.
        poll.stop();
        drive();
    });
    poll.start();
    // poll lives on this stack frame, so it stays valid for as long as exec() runs.
    return dialog->exec();
}
