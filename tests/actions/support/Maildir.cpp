/*
 * Prepares a Maildir that an outside server can write into and reads the delivered messages back
 * in delivery order. It polls because delivery happens after the server has answered.
 * makeCertificate produces a key and a self-signed certificate with the openssl tool.
 */
#include "support/Maildir.h"

#include "RunCommand.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

Maildir::Maildir(std::string path) : path_(std::move(path))
{
    for (const char* sub : {"", "/new", "/cur", "/tmp"}) {
        fs::create_directories(path_ + sub);
        // All four folders get every permission bit, the top one included, because a writer
        // running as another user must be able to enter it as well.
        fs::permissions(path_ + sub, fs::perms::all);
    }
}

std::vector<std::string> Maildir::messages() const
{
    std::vector<std::pair<fs::file_time_type, std::string>> files;
    for (const char* sub : {"/new", "/cur"}) {
        // A missing folder yields no entries through the error code instead of throwing.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(path_ + sub, ec))
            if (entry.is_regular_file())
                files.emplace_back(entry.last_write_time(), entry.path().string());
    }
    // Pairs sort by write time, and by path when two files share the same time.
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const auto& f : files) {
        std::ifstream in(f.second, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        out.push_back(text.str());
    }
    return out;
}

bool Maildir::waitFor(std::size_t count) const
{
    // Polls the folder: the server's delivery agent gives no other sign.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (messages().size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool makeCertificate(const std::string& folder, const std::string& name)
{
    const CommandResult r = runCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj " + shellQuote("/CN=" + name) +
                                       " -addext " + shellQuote("subjectAltName=DNS:" + name) + " -keyout " +
                                       shellQuote(folder + "/key.pem") + " -out " + shellQuote(folder + "/cert.pem") + " 2>&1");
    // The key is made readable to group and others so that a server running as another user can
    // load it. The tool's output is dropped and only success is reported.
    if (r.status == 0)
        fs::permissions(folder + "/key.pem", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    return r.status == 0;
}
