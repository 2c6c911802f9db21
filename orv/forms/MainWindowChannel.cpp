#include "forms/MainWindowChannel.h"

#include "common/LCMaintainLog.h"
#include "platform/WindowChannel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <chrono>
#include <thread>

namespace {

// Longest request line we wait for; anything longer is no request of ours.
constexpr qsizetype kMaxLine = 64;

} // namespace

MainWindowChannel::MainWindowChannel(const std::string& windowClass, QObject* parent)
    : QObject(parent),
      windowClass_(windowClass),
      path_(QString::fromStdString(platform::windowChannelPath(windowClass))),
      lock_(path_.isEmpty() ? std::string() : path_.toStdString() + ".lock", 0600)
{
}

MainWindowChannel::~MainWindowChannel()
{
    if (server_) {
        server_->close();  // also removes the socket file
        delete server_;
    }
    // The lock goes after the socket, with the member.
}

MainWindowChannel::Claim MainWindowChannel::claim()
{
    return lock_.claim();
}

bool MainWindowChannel::listen()
{
    if (!lock_.held())
        return false;
    if (server_)
        return server_->isListening();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file already there was left by a
    // process that ended without cleaning up.
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_)) {
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  Cannot listen on %C: %C\n"), path_.toUtf8().constData(),
                   server_->errorString().toUtf8().constData()));
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &MainWindowChannel::accept);
    return true;
}

bool MainWindowChannel::listening() const
{
    return server_ && server_->isListening();
}

bool MainWindowChannel::askRunningToShow(int waitMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (platform::sendWindowRequest(windowClass_, "show"))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The first instance holds the lock but may not listen yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool MainWindowChannel::closeWaiting()
{
    if (!listening())
        return false;
    closeSeen_ = false;
    // Both accept and read here and now, through the slots the loop would
    // call: the connections are accepted at once, the lines read as far
    // as they have come.
    server_->waitForNewConnection(0);
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>())
        if (socket->state() == QLocalSocket::ConnectedState)
            socket->waitForReadyRead(0);
    return closeSeen_;
}

void MainWindowChannel::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void MainWindowChannel::read(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxLine + 1).trimmed();
        if (line == "close") {
            closeSeen_ = true;
            socket->write("ok\n");
            socket->flush();
            emit closeRequested();
        } else if (line == "show") {
            socket->write("ok\n");
            socket->flush();
            emit showRequested();
        } else {
            socket->write("unknown\n");
            socket->flush();
        }
    }
    if (socket->bytesAvailable() > kMaxLine)
        socket->abort();
}
