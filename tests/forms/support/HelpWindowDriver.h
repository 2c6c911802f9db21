// What the help window tests share: the help opened from the dialogs on the
// source tree's pages, the help shown, a rectangle as text, and a step run
// inside a modal window's own loop once it is on screen.
#pragma once

#include "common/LCLanguage.h"
#include "forms/TFrmHelp.h"
#include "support/DialogFixture.h"

#include <QApplication>
#include <QFileInfo>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

inline const QString kHelpPagesFolder = QStringLiteral(ORV_SOURCE_DIR "/programfolder/help/qplhelp-en/");

// The dialogs' help topics open in the program's help window.
inline void openHelpInWindow(LCLanguage& language)
{
    language.setHelpOpener([](const std::string& file, const std::string& anchor) {
        TFrmHelp::showTopic(kHelpPagesFolder + QFileInfo(QString::fromStdString(file)).fileName(),
                            QString::fromStdString(anchor));
    });
}

inline void openHelpInWindow(DialogFixture& fx)
{
    openHelpInWindow(fx.language);
}

inline std::string rectText(const QRect& r)
{
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

// The help window when it is on screen; else null.
inline TFrmHelp* shownHelp()
{
    TFrmHelp* help = TFrmHelp::current();
    return help != nullptr && help->isVisible() && help->windowHandle() != nullptr &&
                   help->windowHandle()->isExposed()
               ? help
               : nullptr;
}

// Runs `step` once the modal window of type T shows up, in its loop.
template <typename T>
void whenShown(std::function<void(T*)> step)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
            window != nullptr && window->windowHandle() != nullptr && window->windowHandle()->isExposed()) {
            step(window);
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}
