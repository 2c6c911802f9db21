/*
 * Carries SIGTERM from the signal handler to the GUI thread through one process-wide non-blocking
 * pipe. A socket notifier drains that pipe and emits terminationRequested, while pending checks
 * for an unread byte without taking it. StartTermination listens during the start and rejects
 * dialogs until handOver.
 */
#include "app/TerminationSignal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

void onTerminate(int)
{
    // errno is kept across the write, so the code the signal interrupted sees it unchanged.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a pending request; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent)
{
    // A second object, or a failed pipe2, leaves the notifier null and installs no handler, so
    // installed() is false.
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignal::drain);
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted rather than failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (!notifier_)
        return;
    struct sigaction action {};
    // The default action is restored before the pipe closes, so no handler writes to a closed
    // descriptor.
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

bool TerminationSignal::pending()
{
    if (pipeFds[0] < 0)
        return false;
    pollfd p{pipeFds[0], POLLIN, 0};
    // Polls without waiting and reads nothing, so the byte stays for drain.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

void TerminationSignal::drain()
{
    char buffer[16];
    // The read end is non-blocking, so the loop ends once the pipe is empty, and several queued
    // bytes give one emission.
    while (::read(pipeFds[0], buffer, sizeof(buffer)) > 0) {
    }
    emit terminationRequested();
}

StartTermination::StartTermination(TerminationSignal& signal)
{
    connect(&signal, &TerminationSignal::terminationRequested, this, &StartTermination::take);
}

StartTermination::~StartTermination()
{
    if (filtering_)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool StartTermination::handOver()
{
    disconnect();
    if (filtering_)
        QCoreApplication::instance()->removeEventFilter(this);
    filtering_ = false;
    return requested_;
}

void StartTermination::take()
{
    if (requested_)
        return;
    requested_ = true;
    // The boxes open now are answered at once (their loops end when this
    // returns); one shown later, from its own loop.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
    QCoreApplication::instance()->installEventFilter(this);
    filtering_ = true;
}

bool StartTermination::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show)
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    // The event always goes on to its receiver.
    return false;
}
