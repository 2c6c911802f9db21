#include "platform/HostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

std::string firstIPv4Address(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
        return std::string();
    char buffer[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    const bool written = ::inet_ntop(AF_INET, &in->sin_addr, buffer, sizeof buffer) != nullptr;
    ::freeaddrinfo(list);
    return written ? std::string(buffer) : std::string();
}

} // namespace platform
