/*
 * Copies the source tree's English file into a temporary program folder and loads it.
 */
#include "EnglishTexts.h"

#include <filesystem>

namespace {

std::string withLanguages(const TempDir& dir)
{
    std::filesystem::create_directories(dir.file("languages"));
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                               dir.file("languages/english.ini"));
    return dir.slashed();
}

} // namespace

// dir is declared before options, so it exists when withLanguages reads it.
EnglishTexts::EnglishTexts() : options(withLanguages(dir)), language(options)
{
    language.loadLanguage("english");
}
