#include "support/XmppServers.h"

#include "RunCommand.h"
#include "support/Maildir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file under `folder` whose path holds `part`, joined.
std::string filesUnder(const std::string& folder, const std::string& part)
{
    std::string out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().string().find(part) != std::string::npos)
            out += readAll(it->path().string());
    return out;
}

bool accepts(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

} // namespace

ProsodyServer::ProsodyServer()
{
    if (!makeCertificate(dir_.path(), "orv.test")) {
        setupLog_ = "no certificate";
        return;
    }
    port_ = ServerProcess::freePort();
    // run_as_root: prosody otherwise switches to its own user, who cannot
    // enter the test's private folder.
    dir_.write("prosody.cfg.lua",
               "run_as_root = true\nprosody_user = \"root\"\nprosody_group = \"root\"\n"
               "modules_enabled = { \"disco\"; \"roster\"; \"saslauth\"; \"tls\"; \"ping\"; }\n"
               "modules_disabled = { \"s2s\"; }\n"
               "pidfile = \"" + dir_.file("prosody.pid") + "\"\n"
               "data_path = \"" + dir_.file("data") + "\"\n"
               "certificates = \"" + dir_.path() + "\"\n"
               "authentication = \"internal_hashed\"\n"
               "c2s_require_encryption = true\n"
               "c2s_ports = { " + std::to_string(port_) + " }\n"
               "c2s_interfaces = { \"127.0.0.1\" }\n"
               "c2s_direct_tls_ports = { }\n"
               "s2s_ports = { }\nhttp_ports = { }\nhttps_ports = { }\n"
               "log = { { levels = { min = \"info\" }, to = \"console\" } }\n"
               "VirtualHost \"orv.test\"\n"
               "ssl = { certificate = \"" + dir_.file("cert.pem") + "\"; key = \"" + dir_.file("key.pem") + "\"; }\n");
    fs::create_directories(dir_.file("data"));
    if (!prosodyctl("register bob orv.test bobpw") || !prosodyctl("register alice orv.test secret"))
        return;
    process_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/prosody", "--config", dir_.file("prosody.cfg.lua"), "-F"}, std::vector<std::uint16_t>{port_},
        dir_.file("prosody.log"));
}

bool ProsodyServer::prosodyctl(const std::string& arguments) const
{
    const CommandResult r = runCommand("prosodyctl --config " + shellQuote(dir_.file("prosody.cfg.lua")) + " " + arguments + " 2>&1");
    if (r.status != 0)
        const_cast<ProsodyServer*>(this)->setupLog_ += r.output;
    return r.status == 0;
}

std::string ProsodyServer::log() const
{
    return setupLog_ + (process_ ? process_->log() : std::string());
}

std::string ProsodyServer::offlineStore() const
{
    return filesUnder(dir_.file("data"), "offline");
}

EjabberdServer::EjabberdServer()
{
    port_ = ServerProcess::freePort();
    node_ = "orvtest" + std::to_string(port_) + "@localhost";
    // ejabberdctl runs the node as the ejabberd user, who must reach the
    // configuration and own the database and log folders.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::create_directories(dir_.file("spool"));
    fs::create_directories(dir_.file("logs"));
    runCommand("chown ejabberd:ejabberd " + shellQuote(dir_.file("spool")) + " " + shellQuote(dir_.file("logs")));
    // Erlang's name server of our own, in the foreground on a port of its
    // own: the one Erlang starts by itself is a daemon that logs to the
    // machine's syslog, listens on every address and outlives the test.
    const std::uint16_t epmdPort = ServerProcess::freePort();
    epmd_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/bin/epmd", "-port", std::to_string(epmdPort), "-address", "127.0.0.1"},
        std::vector<std::uint16_t>{epmdPort}, dir_.file("epmd.log"));
    if (!epmd_->ready()) {
        log_ = "epmd did not come up: " + epmd_->log();
        return;
    }
    dir_.write("ejabberdctl.cfg", "ERL_OPTIONS=\"-env ERL_CRASH_DUMP_BYTES 0 -start_epmd false\"\n"
                                  "export ERL_EPMD_PORT=" + std::to_string(epmdPort) + "\n"
                                  "EJABBERD_CONFIG_PATH=" + dir_.file("ejabberd.yml") + "\n"
                                  "EJABBERD_PID_PATH=" + dir_.file("spool/ejabberd.pid") + "\n"
                                  "ERLANG_NODE=" + node_ + "\n");
    dir_.write("inetrc", "{lookup,[\"file\",\"native\"]}.\n{host,{127,0,0,1}, [\"localhost\"]}.\n");
    dir_.write("ejabberd.yml",
               "hosts:\n  - \"orv.test\"\n"
               "loglevel: info\n"
               "auth_method: internal\n"
               "auth_password_format: plain\n"
               "listen:\n"
               "  -\n    port: " + std::to_string(port_) + "\n    ip: \"127.0.0.1\"\n    module: ejabberd_c2s\n    starttls: false\n"
               "    shaper: none\n"
               "access_rules:\n  local:\n    allow: all\n  c2s:\n    allow: all\n"
               "shaper_rules:\n  max_user_offline_messages: 5000\n"
               "modules:\n"
               "  mod_legacy_auth: {}\n"
               "  mod_offline:\n    access_max_user_messages: max_user_offline_messages\n"
               "  mod_roster: {}\n  mod_disco: {}\n  mod_ping: {}\n");
    for (const char* f : {"ejabberdctl.cfg", "inetrc", "ejabberd.yml"})
        fs::permissions(dir_.file(f), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    log_ += ctl("start");
    // Erlang takes a few seconds to start; its listening port is the sign.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && !ready_) {
        ready_ = accepts(port_);
        if (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ready_) {
        log_ += readAll(dir_.file("logs/ejabberd.log")) + readAll(dir_.file("logs/error.log"));
        return;
    }
    log_ += ctl("register bob orv.test bobpw");
    log_ += ctl("register alice orv.test secret");
}

EjabberdServer::~EjabberdServer()
{
    if (!epmd_ || !epmd_->ready())
        return;
    ctl("stop");
    // The node must be gone before its folders are removed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (accepts(port_) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::string EjabberdServer::ctl(const std::string& arguments) const
{
    // Run as root, ejabberdctl switches to the ejabberd user with su, which
    // goes through PAM and logs the session to the machine's syslog: the
    // switch is made here with setpriv instead, and HOME names the spool so
    // that Erlang keeps its cookie there rather than in ejabberd's home.
    const std::string spool = shellQuote(dir_.file("spool"));
    const std::string asEjabberd = ::geteuid() == 0 ? "/usr/bin/setpriv --reuid=ejabberd --regid=ejabberd --init-groups " : "";
    const CommandResult r = runCommand("cd " + spool + " && HOME=" + spool + " timeout 60 " + asEjabberd + "ejabberdctl --config-dir " +
                                       shellQuote(dir_.path()) + " --spool " + spool + " --logs " + shellQuote(dir_.file("logs")) + " --node " +
                                       node_ + " " + arguments + " 2>&1");
    return r.output;
}

std::string EjabberdServer::offlineStore() const
{
    const std::string dump = dir_.file("spool/dump.txt");
    ctl("dump " + shellQuote(dump));
    return readAll(dump);
}
