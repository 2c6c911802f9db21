#include "actions/LNAAlertFile.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "model/LNEnums.h"
#include "platform/FileAttributes.h"
#include "platform/SystemTime.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

LNAAlertFile::LNAAlertFile(LNMonitor* monitor) : LNAction(monitor, ActionAlertFile) {}

LNAAlertFile::~LNAAlertFile() = default;

LNAAlertFile::Settings LNAAlertFile::read(const Params& params)
{
    Settings s;
    s.message = value(params, "message");
    s.file = value(params, "file");
    return s;
}

void LNAAlertFile::execute()
{
    Settings s = read(runParams());
    expandMacros(s.message);

    // O_APPEND and the whole line in one write: lines of runs that write to
    // the same file at once never interleave, and no run overwrites another.
    // A file made anew by root in another user's folder is that user's.
    // A device (/dev/null) is written as a file; a FIFO is refused, never
    // waited on.
    const int fd = platform::openToAppend(s.file, 0666, nullptr, nullptr, true);
    if (fd < 0)
        throw LCError("Can not open file \"" + s.file + "\".");
    const std::string line = "[" + dateTimeText(platform::localNow()) + "]\t" + s.message + "\n";
    ssize_t written;
    do
        written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    // A full disk shows in the write or only in the close: either way the
    // line is not there, and the run must not claim it is.
    const bool closed = ::close(fd) == 0;
    if (written != static_cast<ssize_t>(line.size()) || !closed)
        throw LCError("Can not write file \"" + s.file + "\".");
    setResult(s.message);
}
