#include "qt/MnemonicCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <map>

QChar underlinedLetter(const QString& text)
{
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
    std::map<QChar, std::string> holders;
    for (const auto& [name, text] : texts) {
        const QChar letter = underlinedLetter(text);
        if (letter.isNull()) {
            faults.push_back("none: " + name + " \"" + text.toStdString() + "\"");
            continue;
        }
        auto [held, added] = holders.emplace(letter, name);
        if (!added)
            faults.push_back("shared '" + QString(letter).toStdString() + "': " + held->second + ", " + name);
    }
    return faults;
}

NamedTexts captionsShownIn(QWidget* window)
{
    NamedTexts captions;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->buddy() && !label->text().isEmpty())
            captions.emplace_back(label->objectName().toStdString(), label->text());
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && !underlinedLetter(button->text()).isNull())
            captions.emplace_back(button->objectName().toStdString(), button->text());
    return captions;
}

CaptionKeys pressCaptionLetters(QWidget* window)
{
    CaptionKeys keys;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->isEnabled() || !label->buddy() || !label->buddy()->isEnabled())
            continue;
        const std::string name = label->objectName().toStdString();
        const QChar letter = underlinedLetter(label->text()).toUpper();
        if (letter.isNull()) {
            keys.missed.push_back(name);
            continue;
        }
        QTest::keyClick(window->windowHandle(), static_cast<Qt::Key>(letter.unicode()), Qt::AltModifier);
        QWidget* field = label->buddy();
        while (field->focusProxy())
            field = field->focusProxy();
        QWidget* focus = QApplication::focusWidget();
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
    QObject::connect(&poll, &QTimer::timeout, dialog, [&] {
        if (QApplication::activeModalWidget() != dialog || !dialog->isActiveWindow())
            return;
        poll.stop();
        drive();
    });
    poll.start();
    return dialog->exec();
}
