// A private smbd on a free loopback port, run in the foreground by the test
// with its configuration and state in a temporary folder, standing in for a
// Windows computer: a share of its own, its registry and service manager
// answering `net rpc`, and one account (root, the only user every test
// machine has) with a known password in a private password database. Ended
// with the object, every process it started included: smbd's helpers
// (samba-dcerpcd and its rpcd_* workers) leave smbd's process group, so they
// are found by the configuration file they name. Test thread only.
#pragma once

#include "TempDir.h"

#include <string>
#include <vector>
#include <sys/types.h>

class SambaServer
{
public:
    static constexpr const char* kShare = "orvshare";
    // The same folder, open to anonymous users too.
    static constexpr const char* kPublicShare = "orvpublic";
    static constexpr const char* kUser = "root";
    static constexpr const char* kPassword = "Orv-7-Secret";

    struct Options
    {
        std::string address = "127.0.0.1";  // a loopback address it listens on alone
        std::string globalLines;             // added to [global], one "name = value" a line
        std::string shareLines;              // further share sections, after the server's own
    };

    SambaServer();
    explicit SambaServer(const Options& options);
    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    bool ready() const { return ready_; }
    // Why the server did not come up.
    const std::string& why() const { return why_; }
    int port() const { return port_; }
    static const char* user() { return kUser; }
    static const char* password() { return kPassword; }

    // The server's own folder (configuration, state, share).
    const std::string& folder() const { return dir_.path(); }
    // The processes whose command line names this server's folder: smbd and
    // every helper it started.
    static std::vector<pid_t> processesOf(const std::string& folder);

    // A file of the share, by its name inside it.
    std::string file(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
    std::string why_;
};
