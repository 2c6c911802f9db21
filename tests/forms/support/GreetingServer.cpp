/*
 * Accepts loopback TCP connections, sends each one a single greeting line, and deletes every
 * socket once it disconnects.
 */
#include "GreetingServer.h"

#include <QTcpSocket>

GreetingServer::GreetingServer()
{
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* peer = server_.nextPendingConnection()) {
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            peer->write("220 ready\r\n");
        }
    });
    server_.listen(QHostAddress::LocalHost);
}
