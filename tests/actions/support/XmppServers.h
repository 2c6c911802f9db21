// Real XMPP servers for the tests, each on a free loopback port with a
// configuration and data of its own in a temporary folder, serving the
// domain "orv.test" with the users alice (password "secret") and bob
// ("bobpw"). Test thread only.
#pragma once

#include "ServerProcess.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <string>

// Prosody with the login settings it ships with: hashed passwords (SCRAM),
// encryption required; its certificate is a throwaway self-signed one for
// "orv.test" (folder()/cert.pem).
class ProsodyServer
{
public:
    static bool installed() { return ServerProcess::haveProgram("/usr/bin/prosody"); }

    ProsodyServer();

    bool ready() const { return process_ && process_->ready(); }
    std::string log() const;
    std::uint16_t port() const { return port_; }
    const std::string& folder() const { return dir_.path(); }
    // Everything the server stored for bob while he was offline.
    std::string offlineStore() const;

private:
    bool prosodyctl(const std::string& arguments) const;

    TempDir dir_;
    std::uint16_t port_ = 0;
    std::string setupLog_;
    std::unique_ptr<ServerProcess> process_;
};

// ejabberd with the digest login (mod_legacy_auth, plain password storage),
// no STARTTLS, offline storage; its Erlang node on loopback, with a name
// server (epmd) of its own. Everything it logs stays in its folder.
class EjabberdServer
{
public:
    static bool installed() { return ServerProcess::haveProgram("/usr/sbin/ejabberdctl"); }

    EjabberdServer();
    ~EjabberdServer();

    bool ready() const { return ready_; }
    std::string log() const { return log_; }
    std::uint16_t port() const { return port_; }
    // bob's offline messages as ejabberdctl lists them... or its database
    // dump holding them.
    std::string offlineStore() const;

private:
    std::string ctl(const std::string& arguments) const;

    TempDir dir_;
    std::uint16_t port_ = 0;
    std::string node_;
    bool ready_ = false;
    std::string log_;
    std::unique_ptr<ServerProcess> epmd_;
};
