#include "forms/KeysAfterModal.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Whether `widget` is `window` or lies in it or in a window it owns (the
// help window a dialog holds, a box over it).
bool liesIn(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* at = widget; at != nullptr; at = at->parentWidget())
        if (at == window)
            return true;
    return false;
}

bool onScreen(const QWidget* window)
{
    return window != nullptr && window->isVisible() && !window->isMinimized();
}

// Watches every window of the application for a modal one shown or hidden.
class ModalKeysWatcher final : public QObject
{
public:
    static ModalKeysWatcher& instance()
    {
        static ModalKeysWatcher watcher;
        return watcher;
    }

    void start()
    {
        if (started_ || QCoreApplication::instance() == nullptr)
            return;
        started_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }

    void returnKeys()
    {
        if (!closed_.hadKeys)
            return;
        QWidget* window = beneath();
        if (window == nullptr)
            return;
        // Asked of the window system: activateWindow asks nothing of a
        // window Qt counts as active already, as it may while the closed
        // box's owner was last to have the keys, and leaves them nowhere.
        if (QWindow* handle = window->windowHandle())
            handle->requestActivate();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !window->isModal())
            return false;
        if (event->type() == QEvent::Show) {
            // Sent before the window is on screen: the window with the keys
            // is still the one the user worked in.
            QWidget* active = QApplication::activeWindow();
            forget(window);
            if (active != nullptr && !liesIn(active, window))
                before_.emplace_back(window, active);
            return false;
        }
        Closed closed;
        for (const auto& [modal, before] : before_)
            if (modal == window)
                closed.before = before;
        forget(window);
        QWidget* owner = window->parentWidget();
        closed.opener = owner != nullptr ? owner->window() : nullptr;
        // Only keys the program had go back: a box closed while the user
        // works in another program leaves them there.
        const QWidget* active = QApplication::activeWindow();
        closed.hadKeys = liesIn(active, window) ||
                         (active == nullptr && QGuiApplication::applicationState() == Qt::ApplicationActive);
        closed_ = closed;
        if (closed.hadKeys)
            QTimer::singleShot(0, this, [this] { returnKeys(); });
        return false;
    }

private:
    struct Closed
    {
        QPointer<QWidget> before;
        QPointer<QWidget> opener;
        bool hadKeys = false;
    };

    // The window the keys go to: the one that had them when the closed
    // window opened, unless another modal window still open blocks it; then
    // that modal window; else the closed window's owner, else the main
    // window.
    QWidget* beneath() const
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (QWidget* before = closed_.before; onScreen(before) && (modal == nullptr || liesIn(before, modal)))
            return before->window();
        if (onScreen(modal))
            return modal;
        if (QWidget* opener = closed_.opener; onScreen(opener))
            return opener;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(window) != nullptr && onScreen(window))
                return window;
        return nullptr;
    }

    void forget(const QWidget* window)
    {
        before_.erase(std::remove_if(before_.begin(), before_.end(),
                                     [&](const auto& entry) { return entry.first.isNull() || entry.first == window; }),
                      before_.end());
    }

    bool started_ = false;
    // Each modal window shown, with the window that had the keys then.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> before_;
    Closed closed_;
};

void watchFromStart()
{
    ModalKeysWatcher::instance().start();
}
Q_COREAPP_STARTUP_FUNCTION(watchFromStart)

} // namespace

void KeysAfterModal::watch()
{
    ModalKeysWatcher::instance().start();
}

void KeysAfterModal::returnKeys()
{
    ModalKeysWatcher::instance().returnKeys();
}
