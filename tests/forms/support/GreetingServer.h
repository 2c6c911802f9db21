// A TCP service on loopback for the window's real checks: it greets every
// connection with one line ("220 ready"), which a TCP monitor takes as the
// service answering. GUI thread; served by the test's event loop.
#pragma once

#include <QTcpServer>

#include <cstdint>

class GreetingServer
{
public:
    GreetingServer();

    bool listening() const { return server_.isListening(); }
    std::uint16_t port() const { return server_.serverPort(); }
    // No more connections: a check now finds the port closed.
    void close() { server_.close(); }

private:
    QTcpServer server_;
};
