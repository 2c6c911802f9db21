#include "monitoring/LEFileCompare.h"

#include "common/LCError.h"
#include "common/LCUtils.h"
#include "monitoring/LEFileAccess.h"

#include <cstring>

LEFileCompare::~LEFileCompare() = default;

namespace {

// Up to `size` bytes, fewer only at the end of the file; a failed read is
// the check's failure, with the system's text.
std::size_t readBlock(LEFileAccess::Reader& reader, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const long n = reader.read(buffer + done, size - done);
        if (n < 0)
            throw LCError(systemErrorText(reader.error()));
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

int LEFileCompare::compare_files()
{
    const std::string first = param("first");
    const std::string second = param("second");
    if (first == second) {
        set_status_text("Files are the same.");
        return ColorGreen;
    }
    std::unique_ptr<LEFileAccess::Reader> one;
    if (files().open(device_path(first), one) != 0)
        throw LCError("Can not open first file.");
    std::unique_ptr<LEFileAccess::Reader> two;
    if (files().open(device_path(second), two) != 0)
        throw LCError("Can not open second file.");
    if (one->size() != two->size()) {
        set_status_text("File sizes differ.");
        return ColorRed;
    }
    bool differ = false;
    if (compareContent_) {
        char a[kBlock];
        char b[kBlock];
        std::uint64_t remaining = one->size();
        while (remaining > 0) {
            const std::size_t n1 = readBlock(*one, a, kBlock);
            const std::size_t n2 = readBlock(*two, b, kBlock);
            // A file whose length changed while it was read differs; the loop
            // ends at the end of the data rather than waiting for more.
            if (n1 != n2 || std::memcmp(a, b, n1) != 0) {
                differ = true;
                break;
            }
            if (n1 == 0)
                break;
            remaining -= n1 < remaining ? n1 : remaining;
        }
    }
    set_status_text(differ ? "File contents differ." : "Files are equal.");
    return differ ? ColorRed : ColorGreen;
}

int LEFileCompare::check()
{
    compareContent_ = param("content") == "set";
    const int equal = compare_files();
    return param("what") == "equal" ? equal : (equal == ColorGreen ? ColorRed : ColorGreen);
}
