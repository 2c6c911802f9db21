/*
 * Gives the update tests a local HTTP server and a signing key. UpdateSigner creates a
 * passphrase-less GnuPG key in a private temporary home and signs bytes by running gpg.
 * UpdateServer starts a Python script on a temporary folder, waits for the script to write its
 * port there and exports the address. Each page is a file under "pages/" that the script answers
 * with. UpdateScene builds these in declaration order (work, setupTemp, signer, server, setup),
 * and a test calls useEnvironment before the code under test reads TEMP or the keyring.
 */
#include "UpdateServer.h"

#include "RunCommand.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Gives "NAME=value", or "NAME=" when the variable is unset, so the child always receives the
// entry.
std::string environEntry(const char* name)
{
    const char* value = std::getenv(name);
    return std::string(name) + "=" + (value ? value : "");
}

} // namespace

// The GnuPG home is made private to the user before gpg first uses it.
UpdateSigner::UpdateSigner()
{
    ::chmod(home_.path().c_str(), 0700);
    // An empty passphrase with loopback pinentry in batch mode lets every later command run
    // without a prompt.
    const std::string gpg = "GNUPGHOME=" + shellQuote(home_.path()) + " gpg --batch --quiet --pinentry-mode loopback --passphrase '' ";
    keyring_ = home_.file("keyring.gpg");
    // The && skips the export when key generation fails, and ready_ is true only when both
    // commands exit with 0.
    ready_ = runCommand(gpg + "--quick-gen-key 'Orvanta Test <test@orvanta.example.org>' default default never 2>&1").status == 0
          && runCommand(gpg + "--export -o " + shellQuote(keyring_) + " 2>&1").status == 0;
}

// Stops the agent that gpg started for this home, so it does not outlive the temporary folder.
UpdateSigner::~UpdateSigner()
{
    runCommand("GNUPGHOME=" + shellQuote(home_.path()) + " gpgconf --kill gpg-agent 2>&1");
}

// Every call reuses the same two file names; --yes lets gpg overwrite the previous call's
// signature.
std::string UpdateSigner::sign(const std::string& bytes) const
{
    home_.write("tosign", bytes);
    runCommand("GNUPGHOME=" + shellQuote(home_.path()) + " gpg --batch --quiet --yes --pinentry-mode loopback "
               "--passphrase '' --detach-sign -o " + shellQuote(home_.file("tosign.sig")) + " "
               + shellQuote(home_.file("tosign")) + " 2>&1");
    return home_.read("tosign.sig");
}

UpdateServer::UpdateServer()
{
    // The folder of pages must exist before the script starts reading it.
    std::filesystem::create_directory(folder_.file("pages"));
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", std::string(ORV_SOURCE_DIR) + "/tests/support/update_server.py", folder_.path()},
        std::vector<std::string>{environEntry("PATH")}, folder_.file("server.log"));
    // On a failed start or after 10 seconds without a port file, port_ stays 0, so ready() is
    // false and ORV_UPDATE_SERVER is not set.
    if (!process_->started() || !waitUntil([&] { return std::filesystem::exists(folder_.file("port")); }, std::chrono::seconds(10)))
        return;
    port_ = static_cast<std::uint16_t>(std::stoi(folder_.read("port")));
    ::setenv("ORV_UPDATE_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
}

UpdateServer::~UpdateServer()
{
    ::unsetenv("ORV_UPDATE_SERVER");
}

// Writes the raw bytes; the script sends them unchanged, headers included.
void UpdateServer::page(const std::string& name, const std::string& response) const
{
    folder_.write("pages/" + name, response);
}

void UpdateServer::okPage(const std::string& name, const std::string& body, int64_t length,
                          const std::string& lengthHeader) const
{
    // For example, okPage("a", "abc") writes "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc". A
    // length of 10 claims 10 bytes and still sends 3.
    page(name, "HTTP/1.0 200 OK\r\n" + lengthHeader + ": "
                   + std::to_string(length < 0 ? static_cast<int64_t>(body.size()) : length) + "\r\n\r\n" + body);
}

void UpdateServer::remove(const std::string& name) const
{
    // Removing a page that does not exist returns false and does not throw.
    std::filesystem::remove(folder_.file("pages/" + name));
}

void UpdateServer::stall(const std::string& name) const
{
    folder_.write("pages/" + name + ".hold", "");
}

std::string UpdateServer::requests() const
{
    // Before the first request there is no log, so nothing is read and the result is empty.
    std::ifstream in(folder_.file("requests.log"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void UpdateServer::stop()
{
    // Destroys the child process, but port_ keeps its value, so ready() stays true.
    process_.reset();
}

void UpdateServer::publishSetup(const std::string& bytes, const UpdateSigner& signer) const
{
    okPage("orvanta-setup", bytes);
    okPage("orvanta-setup.sig", signer.sign(bytes));
}

// The members are built in declaration order, so work already exists when setup's text names its
// "ran" file.
UpdateScene::UpdateScene() : setup("#!/bin/sh\necho \"$@\" >> '" + work.file("ran") + "'\n")
{
    std::filesystem::create_directory(setupTemp);
    // This response has no Content-Length, and its link carries the offered version in its path.
    server.page("orvversion.html", "HTTP/1.0 200 OK\r\n\r\n<a href=\"/orvversion=1.1.4.1600/\">new</a>");
    server.okPage("update.html", "<h1>What is new</h1>");
}

UpdateScene::~UpdateScene()
{
    ::unsetenv("TEMP");
    ::unsetenv("ORV_UPDATE_KEYRING");
}

void UpdateScene::useEnvironment() const
{
    ::setenv("TEMP", setupTemp.c_str(), 1);
    ::setenv("ORV_UPDATE_KEYRING", signer.keyring().c_str(), 1);
}

