/*
 * Builds language-file content for tests. encodeIn converts UTF-8 through iconv and turns any
 * failure into a test failure, and writeLanguageFile puts the bytes under the languages folder of
 * a temporary program folder.
 */
#include "support/LanguageFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iconv.h>

std::string encodeIn(const std::string& utf8, const std::string& codePage)
{
    iconv_t cd = ::iconv_open(codePage.c_str(), "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << codePage;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    // Leaves room for four output bytes per input byte plus four spare; the resize below trims
    // whatever iconv left unused.
    std::string out(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    EXPECT_NE(rc, static_cast<size_t>(-1)) << "text does not fit " << codePage;
    out.resize(out.size() - outLeft);
    return out;
}

void writeLanguageFile(const TempDir& programFolder, const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(programFolder.file("languages"));
    programFolder.write("languages/" + name + ".ini", bytes);
}
