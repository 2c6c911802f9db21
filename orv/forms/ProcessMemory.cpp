/*
 * Reads statm's second field, the resident page count, and multiplies it by the system page size;
 * a failed read or page size gives 0.
 */
#include "forms/ProcessMemory.h"

#include <fstream>
#include <unistd.h>

std::uint64_t workingSetSize()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? resident * static_cast<std::uint64_t>(page) : 0;
}
