/*
 * Builds a private program folder for dialog tests and reads back values from config files. The
 * fixture constructor creates the Qt test application first. It then copies the English language
 * file into the folder and builds the options and language objects over that folder. It also
 * routes every help request into a list that tests inspect. configValue asks Python's configparser
 * to parse a file and keeps the results in a process-wide cache. It re-runs Python only when the
 * file's bytes change.
 */
#include "DialogFixture.h"

#include "RunCommand.h"
#include "qt/QtApplication.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

std::string makeFolder(const TempDir& dir, const std::string& name)
{
    // An empty name uses the temporary folder itself; otherwise a subfolder is created inside it.
    const std::string folder = name.empty() ? dir.path() : dir.file(name);
    std::filesystem::create_directories(folder + "/languages");
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) + "/programfolder/languages/english.ini",
                               folder + "/languages/english.ini");
    return folder + "/";
}

} // namespace

DialogFixture::DialogFixture(const std::string& folderName)
    : folder_((testApplication(), makeFolder(dir, folderName))), options(folder_), language(options)
{
    language.setHelpOpener([this](const std::string& page, const std::string& anchor) { help_.emplace_back(page, anchor); });
    language.loadLanguage("english");
}

std::string configValue(const std::string& configFile, const std::string& section, const std::string& key)
{
    // Python starts slowly on a busy machine: one run per file content,
    // printing "section<TAB>key<TAB>value" lines (values hold no line breaks).
    static std::string cachedBytes;
    static std::map<std::string, std::string> cached;
    std::ifstream in(configFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Python runs only when the content differs from the last parse or no parse has succeeded yet.
    if (bytes != cachedBytes || cached.empty()) {
        const std::string script = "import configparser,sys\n"
                                   "c=configparser.RawConfigParser(strict=False)\n"
                                   "c.read(sys.argv[1], encoding='utf-8')\n"
                                   "for s in c.sections():\n"
                                   "  for k,v in c.items(s): sys.stdout.write(s+'\\t'+k+'\\t'+v+'\\n')\n";
        const CommandResult r = runCommand("python3 -c " + shellQuote(script) + " " + shellQuote(configFile));
        // A failed run leaves the old cache and bytes untouched, so the next call tries again.
        if (r.status != 0)
            return "<python failed: " + r.output + ">";
        cached.clear();
        std::istringstream lines(r.output);
        for (std::string line; std::getline(lines, line);) {
            const auto a = line.find('\t');
            // The value is everything after the second tab, so tabs inside a value survive. For
            // example, "general\tload_data\t0" is stored as "general/load_data" → "0".
            const auto b = line.find('\t', a + 1);
            if (a != std::string::npos && b != std::string::npos)
                cached[line.substr(0, a) + "/" + line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
        }
        cached[""] = "";  // read, even when empty
        cachedBytes = bytes;
    }
    // configparser lowercases option names by default, so the key is lowercased to match, while
    // the section is looked up as given.
    std::string lowered = key;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = cached.find(section + "/" + lowered);
    return it == cached.end() ? "<missing>" : it->second;
}
