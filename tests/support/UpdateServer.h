// The scripted update server of the update tests (update_server.py) on a
// free loopback port, and a throwaway OpenPGP key that signs its setups.
// Each page is the exact bytes the server sends for a path's last part, so
// a test writes 404s, lower-case headers or short bodies as it likes. The
// constructor points ORV_UPDATE_SERVER (and ORV_UPDATE_KEYRING, with a
// signer) at them. One test thread.
#pragma once

#include "ChildProcess.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <string>

class UpdateSigner
{
public:
    // A new key in a GnuPG home of its own; `keyring` is its public key.
    UpdateSigner();
    ~UpdateSigner();
    bool ready() const { return ready_; }
    const std::string& keyring() const { return keyring_; }
    // The detached binary signature of `bytes`.
    std::string sign(const std::string& bytes) const;

private:
    TempDir home_;
    std::string keyring_;
    bool ready_ = false;
};

class UpdateServer
{
public:
    UpdateServer();
    ~UpdateServer();
    bool ready() const { return port_ != 0; }
    std::uint16_t port() const { return port_; }

    // The whole answer to a request for `name`.
    void page(const std::string& name, const std::string& response) const;
    // A 200 answer with a Content-Length of `length` (the body's own by
    // default) and `body`.
    void okPage(const std::string& name, const std::string& body, int64_t length = -1,
                const std::string& lengthHeader = "Content-Length") const;
    void remove(const std::string& name) const;
    // After sending `name` the server keeps the connection open, silent.
    void stall(const std::string& name) const;
    // Every request the server took, head by head.
    std::string requests() const;
    // Ends the server: later requests find nothing listening.
    void stop();

    // The setup, its signature by `signer` and the two pages.
    void publishSetup(const std::string& bytes, const UpdateSigner& signer) const;

private:
    TempDir folder_;
    std::unique_ptr<ChildProcess> process_;
    std::uint16_t port_ = 0;
};

// What an update test stands on: the server offering version "1.1.4.1600"
// with its information page, a signer, a setup script that appends its
// arguments to "ran" at every start, and an empty folder for downloads.
class UpdateScene
{
public:
    UpdateScene();
    // Clears what useEnvironment set.
    ~UpdateScene();
    bool ready() const { return server.ready() && signer.ready(); }
    // TEMP at the downloads' folder, ORV_UPDATE_KEYRING at the signer's key.
    // Separate from the constructor: temporary folders made afterwards
    // would land among the downloads.
    void useEnvironment() const;
    // The setup's starts, one line of arguments each.
    std::string runs() const { return work.read("ran"); }

    TempDir work;
    const std::string setupTemp = work.file("temp");
    UpdateSigner signer;
    UpdateServer server;
    const std::string setup;
};

