/*
 * Decodes bytes in the named code page to UTF-8 with one iconv handle, opened in the constructor
 * and closed in the destructor only if it opened. Input that is all ASCII comes back unchanged. If
 * the code page could not be opened, each byte of 0x80 or above becomes U+FFFD. Otherwise each
 * byte iconv cannot convert becomes U+FFFD and conversion goes on after it.
 */
#include "platform/CodePageDecoder.h"

#include <cerrno>
#include <iconv.h>

namespace platform {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

iconv_t handle(void* cd)
{
    return static_cast<iconv_t>(cd);
}

bool isAscii(const std::string& bytes)
{
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return false;
    return true;
}

} // namespace

CodePageDecoder::CodePageDecoder(const std::string& codePage)
    : cd_(::iconv_open("UTF-8", codePage.c_str()))
{
}

CodePageDecoder::~CodePageDecoder()
{
    if (valid())
        ::iconv_close(handle(cd_));
}

bool CodePageDecoder::valid() const
{
    // iconv_open gives (iconv_t)-1 when it cannot open the code page.
    return handle(cd_) != reinterpret_cast<iconv_t>(-1);
}

std::string CodePageDecoder::decode(const std::string& bytes)
{
    if (isAscii(bytes))
        return bytes;
    std::string out;
    if (!valid()) {
        for (unsigned char c : bytes) {
            if (c < 0x80)
                out.push_back(static_cast<char>(c));
            else
                out.append(kReplacement);
        }
        return out;
    }
    ::iconv(handle(cd_), nullptr, nullptr, nullptr, nullptr);  // fresh state
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // One code page byte gives at most four UTF-8 bytes.
    std::string buffer(bytes.size() * 4 + 4, '\0');
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = ::iconv(handle(cd_), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (rc != static_cast<size_t>(-1))
            break;
        // E2BIG only means the buffer is full: it was already appended, so convert the rest into
        // it again.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: a byte without a character in this code page.
        out.append(kReplacement);
        // Skips just the one bad byte, so "a", a bad byte, "b" gives "a", U+FFFD, "b".
        ++in;
        --inLeft;
        ::iconv(handle(cd_), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace platform
