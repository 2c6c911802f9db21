/*
 * Reads a file through one descriptor in 64 KiB chunks, appending each chunk until read returns 0;
 * a read interrupted by a signal is simply retried.
 */
#include "platform/FileText.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> readFileText(const std::string& path)
{
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            return text;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Any other read error discards the text gathered so far.
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace platform
