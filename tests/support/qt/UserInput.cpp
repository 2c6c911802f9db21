#include "qt/UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

void typeKeys(QWidget* window, const QString& keys)
{
    for (QChar key : keys) {
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, key.toLatin1());
    }
}

NextMessageBox::NextMessageBox(int button) : text_(std::make_shared<QString>()), poll_(new QTimer)
{
    QObject::connect(poll_, &QTimer::timeout, [text = text_, poll = poll_, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        poll->stop();
        if (QAbstractButton* chosen = button != 0 ? box->button(QMessageBox::StandardButton(button)) : nullptr) {
            chosen->click();
            return;
        }
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    poll_->start(5);
}

NextMessageBox::~NextMessageBox()
{
    delete poll_;
}
