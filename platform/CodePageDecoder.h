// Turns text of a Windows code page (CP1251, CP1250, CP1252 ...) into UTF-8
// through glibc's iconv, the counterpart of MultiByteToWideChar. Owned and
// used by one thread at a time: the conversion state is the object's own.
#pragma once

#include <string>

namespace platform {

class CodePageDecoder
{
public:
    // A code page name iconv knows ("CP1251"). When iconv does not know it,
    // decode() keeps ASCII and turns every other byte into U+FFFD.
    explicit CodePageDecoder(const std::string& codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    bool valid() const;
    // A byte the code page leaves undefined becomes U+FFFD; decoding goes on
    // behind it.
    std::string decode(const std::string& bytes);

private:
    void* cd_;  // iconv_t
};

} // namespace platform
