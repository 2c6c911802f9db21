/*
 * Binds a datagram socket at a path in its own temporary folder. receive() polls for one datagram
 * and reads it with room for one passed descriptor. When a memory file came, it swaps in that
 * file's contents, then hands the bytes to parse(). A socket that fails to bind leaves fd_ at -1,
 * and every receive then returns none.
 */
#include "JournalListener.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

JournalListener::JournalListener() : path_(dir_.file("socket"))
{
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // A path longer than sun_path is cut short, which leaves room for the terminating zero.
    std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

JournalListener::~JournalListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::map<std::string, std::string>> JournalListener::receive(int ms)
{
    if (fd_ < 0)
        return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1)
        return std::nullopt;
    // A datagram longer than 256 KiB is cut to that length.
    std::vector<char> buffer(256 * 1024);
    iovec io{buffer.data(), buffer.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_, &msg, MSG_CMSG_CLOEXEC);
    if (n < 0)
        return std::nullopt;
    std::string bytes(buffer.data(), static_cast<size_t>(n));
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // The entry came as a memory file, as journald takes big ones.
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
        struct stat st {};
        ::fstat(fd, &st);
        // The whole contents of the passed file replace the datagram's bytes.
        bytes.assign(static_cast<size_t>(st.st_size), '\0');
        const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
        ::close(fd);
        if (got != st.st_size)
            return std::nullopt;
    }
    return parse(bytes);
}

std::optional<std::map<std::string, std::string>> JournalListener::parse(const std::string& bytes)
{
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t eol = bytes.find('\n', at);
        if (eol == std::string::npos)
            return std::nullopt;
        const std::string line = bytes.substr(at, eol - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            // A later field of the same name replaces the earlier one.
            fields[line.substr(0, eq)] = line.substr(eq + 1);
            at = eol + 1;
            continue;
        }
        // NAME, a 64-bit little-endian length, the value, a line break.
        if (eol + 9 > bytes.size())
            return std::nullopt;
        uint64_t length = 0;
        for (int i = 0; i < 8; ++i)
            length |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[eol + 1 + i])) << (8 * i);
        const size_t start = eol + 9;
        if (start + length + 1 > bytes.size() || bytes[start + length] != '\n')
            return std::nullopt;
        fields[line] = bytes.substr(start, length);
        at = start + length + 1;
    }
    return fields;
}
