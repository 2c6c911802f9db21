/*
 * Shows message boxes and tray or desktop balloons for callers on any thread, doing the showing on
 * the thread that owns the presenter. A call from that thread shows at once; a call from another
 * thread queues its step into that thread's event loop through ask() and blocks until finish() or
 * shutdown() answers its Request. lock_ guards noDesktop_, closing_ and the waiting list, and
 * boxes_ tracks open boxes so shutdown() can close them. After shutdown() every waiting and every
 * later request comes back abandoned.
 */
#include "views/AlertPresenter.h"
#include "forms/WholeTextBox.h"

#include "views/DesktopNotifier.h"

#include <QCoreApplication>
#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <algorithm>
#include <climits>

// shutdown() answers every waiting request alike, box or balloon.
static_assert(int(LNUserAlerts::MessageAbandoned) == int(LNUserAlerts::BalloonAbandoned));

namespace {

// Qt's own display time of a tray balloon.
constexpr int kTrayDefaultMs = 10000;

// Any other value shows the information icon.
QMessageBox::Icon boxIcon(int icon)
{
    switch (icon) {
    case LNUserAlerts::IconQuestion: return QMessageBox::Question;
    case LNUserAlerts::IconWarning: return QMessageBox::Warning;
    case LNUserAlerts::IconCritical: return QMessageBox::Critical;
    default: return QMessageBox::Information;
    }
}

int clampMs(std::int64_t milliseconds)
{
    // Example: 3000000000 ms becomes INT_MAX.
    return static_cast<int>(std::min<std::int64_t>(milliseconds, INT_MAX));
}

} // namespace

AlertPresenter::AlertPresenter(BalloonShower balloon, DesktopNotifier* notifier, QObject* parent)
    : QObject(parent), balloon_(std::move(balloon)), notifier_(notifier)
{
}

AlertPresenter::~AlertPresenter()
{
    shutdown();
}

void AlertPresenter::setNoDesktop(bool value)
{
    std::lock_guard<std::mutex> guard(lock_);
    noDesktop_ = value;
}

int AlertPresenter::showMessage(const std::string& title, const std::string& text, int icon)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // noDesktop_ stops only boxes; balloons have their own no-desktop result.
        if (noDesktop_)
            return MessageNoDesktop;
    }
    const QString qTitle = QString::fromStdString(title);
    const QString qText = QString::fromStdString(text);
    if (QThread::currentThread() == thread()) {
        // Waiting here would stop the very loop that shows the box.
        present(qTitle, qText, icon, nullptr);
        // The owning thread gets MessageClosed at once while the box is still open; only other
        // threads wait for it to close.
        return MessageClosed;
    }
    return ask([this, qTitle, qText, icon](std::shared_ptr<Request> request) { present(qTitle, qText, icon, request); },
               MessageAbandoned);
}

int AlertPresenter::showBalloon(const std::string& title, const std::string& text, int icon, std::int64_t milliseconds)
{
    const QString qTitle = QString::fromStdString(title);
    const QString qText = QString::fromStdString(text);
    if (QThread::currentThread() == thread())
        return balloon(qTitle, qText, icon, milliseconds);
    return ask(
        [this, qTitle, qText, icon, milliseconds](std::shared_ptr<Request> request) {
            // A balloon's result is known at once, so the step answers its own request.
            finish(request, balloon(qTitle, qText, icon, milliseconds));
        },
        BalloonAbandoned);
}

int AlertPresenter::ask(const std::function<void(std::shared_ptr<Request>)>& step, int abandoned)
{
    auto request = std::make_shared<Request>();
    std::unique_lock<std::mutex> guard(lock_);
    // closing_ is checked under the lock shutdown() takes, so a request is either in waiting_ when
    // shutdown() answers it or abandoned here.
    if (closing_)
        return abandoned;
    waiting_.push_back(request);
    // Every request runs from the GUI thread's queue, one after the other,
    // so two balloons never interleave.
    QMetaObject::invokeMethod(this, [step, request] { step(request); }, Qt::QueuedConnection);
    // wait() releases lock_ while blocked; finish() and shutdown() set done under it, so no answer
    // is missed.
    answered_.wait(guard, [&] { return request->done; });
    return request->result;
}

int AlertPresenter::balloon(const QString& title, const QString& text, int icon, std::int64_t milliseconds)
{
    if (closing())
        return BalloonAbandoned;
    // 0 would mean "never goes away" to the tray and to the desktop alike.
    if (balloon_ && balloon_(title, text, icon, milliseconds > 0 ? clampMs(milliseconds) : kTrayDefaultMs))
        return BalloonShown;
    if (notifier_ && notifier_->notify(title, text, milliseconds > 0 ? clampMs(milliseconds) : -1))
        return BalloonShown;
    return BalloonNoDesktop;
}

void AlertPresenter::present(const QString& title, const QString& text, int icon, std::shared_ptr<Request> request)
{
    if (closing()) {
        if (request)
            finish(request, MessageAbandoned);
        return;
    }
    // WA_DeleteOnClose lets Qt delete the box on close; the QPointer in boxes_ turns null then.
    auto* box = new WholeTextBox(boxIcon(icon), title, text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // A modal dialog (a property dialog, the options, the wizard) blocks every
    // window that is not modal itself, so a box fired meanwhile (by Test, say)
    // could not be closed until the dialog was: then the box is the modal one.
    if (QApplication::activeModalWidget() != nullptr)
        box->setWindowModality(Qt::ApplicationModal);
    // Null entries are dropped before each addition, so boxes_ does not grow with closed boxes.
    boxes_.remove_if([](const QPointer<QMessageBox>& b) { return b.isNull(); });
    boxes_.emplace_back(box);
    // Closing the box answers the waiting thread; a call from the owning thread has no request, so
    // nothing waits.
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
        // A request that is already answered, by shutdown() or an earlier finish(), keeps its
        // first result.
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
            // Disconnecting first means closing the box runs no handler of this presenter.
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
    // Only boxes that still exist and are visible count.
    return static_cast<int>(std::count_if(boxes_.begin(), boxes_.end(),
                                          [](const QPointer<QMessageBox>& b) { return b && b->isVisible(); }));
}
