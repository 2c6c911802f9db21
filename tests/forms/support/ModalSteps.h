// Steps through the program's modal windows as a user meets them: a step run
// inside the loop of the modal window a command opens, and that window's
// Cancel button. GUI thread.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWizard>

#include <functional>
#include <string>

// The button a user presses to cancel the window: its Cancel, or null.
inline QAbstractButton* cancelButtonOf(QWidget* window)
{
    if (auto* wizard = qobject_cast<QWizard*>(window))
        return wizard->button(QWizard::CancelButton);
    for (auto* box : window->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::RejectRole && button->isVisible())
                return button;
    for (auto* button : window->findChildren<QAbstractButton*>("btnCancel"))
        if (button->isVisible())
            return button;
    return nullptr;
}

// Runs `open`, which a modal window's own loop may hold. Once a modal window
// other than `below` is up, `act` gets it and must close it. Returns the
// window's object name (its class's without one), or "" when `open` showed
// none.
inline std::string throughModal(const std::function<void()>& open, const std::function<void(QWidget*)>& act,
                                QWidget* below = nullptr)
{
    bool returned = false;
    bool handled = false;
    std::string shown;
    const auto up = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && modal != below ? modal : nullptr;
    };
    QTimer::singleShot(0, [&] {
        // Still inside `open`: a dialog's loop runs this; wait for its window.
        if (!returned)
            (void)QTest::qWaitFor([&] { return up() != nullptr || returned; }, 20000);
        if (QWidget* modal = up()) {
            shown = modal->objectName().toStdString();
            if (shown.empty())
                shown = modal->metaObject()->className();
            act(modal);
        }
        handled = true;
    });
    open();
    returned = true;
    if (!QTest::qWaitFor([&] { return handled; }, 60000))
        ADD_FAILURE() << "the modal window's step did not end";
    return shown;
}
