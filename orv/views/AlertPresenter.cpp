#include "views/AlertPresenter.h"

#include "common/ProductName.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <algorithm>

AlertPresenter::AlertPresenter(BalloonShower balloon, QObject* parent) : QObject(parent), balloon_(std::move(balloon))
{
}

AlertPresenter::~AlertPresenter()
{
    shutdown();
}

int AlertPresenter::showMessage(const std::string& title, const std::string& text)
{
    const QString qTitle = QString::fromStdString(title.empty() ? std::string(kProductName) : title);
    const QString qText = QString::fromStdString(text);
    auto request = std::make_shared<Request>();
    if (QThread::currentThread() == thread()) {
        // Waiting here would stop the very loop that shows the box.
        present(qTitle, qText, nullptr);
        return MessageClosed;
    }
    std::unique_lock<std::mutex> guard(lock_);
    if (closing_)
        return MessageAbandoned;
    waiting_.push_back(request);
    QMetaObject::invokeMethod(
        this, [this, qTitle, qText, request] { present(qTitle, qText, request); }, Qt::QueuedConnection);
    answered_.wait(guard, [&] { return request->done; });
    return request->result;
}

void AlertPresenter::showBalloon(const std::string& title, const std::string& text, int icon, int milliseconds)
{
    if (closing() || !balloon_)
        return;
    const QString qTitle = QString::fromStdString(title.empty() ? std::string(kProductName) : title);
    const QString qText = QString::fromStdString(text);
    // Every balloon is shown from the GUI thread's queue, one after the
    // other, so two requests never interleave.
    QMetaObject::invokeMethod(
        this, [this, qTitle, qText, icon, milliseconds] {
            if (!closing())
                balloon_(qTitle, qText, icon, milliseconds);
        },
        Qt::QueuedConnection);
}

void AlertPresenter::present(const QString& title, const QString& text, std::shared_ptr<Request> request)
{
    if (closing()) {
        if (request)
            finish(request, MessageAbandoned);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    boxes_.remove_if([](const QPointer<QMessageBox>& b) { return b.isNull(); });
    boxes_.emplace_back(box);
    connect(box, &QMessageBox::finished, this, [this, request](int) {
        if (request)
            finish(request, MessageClosed);
    });
    box->show();
}

void AlertPresenter::finish(const std::shared_ptr<Request>& request, int result)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (request->done)
            return;
        request->done = true;
        request->result = result;
        waiting_.remove(request);
    }
    answered_.notify_all();
}

void AlertPresenter::shutdown()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
        for (const auto& request : waiting_) {
            request->done = true;
            request->result = MessageAbandoned;
        }
        waiting_.clear();
    }
    answered_.notify_all();
    for (const QPointer<QMessageBox>& box : boxes_) {
        if (box) {
            box->disconnect(this);
            box->close();
        }
    }
    boxes_.clear();
}

bool AlertPresenter::closing() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return closing_;
}

int AlertPresenter::openBoxes() const
{
    return static_cast<int>(std::count_if(boxes_.begin(), boxes_.end(),
                                          [](const QPointer<QMessageBox>& b) { return b && b->isVisible(); }));
}
