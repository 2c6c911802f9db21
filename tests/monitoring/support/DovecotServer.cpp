/*
 * Builds a private Dovecot setup under a temporary folder and starts Dovecot on it. The
 * constructor picks two free ports, makes the run and Maildir folders, chooses the accounts
 * Dovecot runs and serves mail as, writes a plain-text password file and dovecot.conf, and then
 * launches the server in the foreground on both ports. deliver and messageCount work on the
 * Maildir files directly and do not go through the server.
 */
#include "support/DovecotServer.h"

#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives an empty string for a uid that has no passwd entry.
std::string userName(uid_t uid)
{
    const passwd* pw = ::getpwuid(uid);
    return pw != nullptr ? pw->pw_name : std::string();
}

bool userExists(const char* name)
{
    return ::getpwnam(name) != nullptr;
}

} // namespace

DovecotServer::DovecotServer()
{
    popPort_ = ServerProcess::freePort();
    imapPort_ = ServerProcess::freePort();
    const std::string root = dir_.path();
    fs::create_directories(root + "/run");
    for (const char* sub : {"new", "cur", "tmp"})
        fs::create_directories(maildir() + "/" + sub);

    // Run as root (as CI does), Dovecot drops to its own users and refuses
    // to serve mail as root: the mail then belongs to "nobody", and the
    // folders must let those users through.
    std::string loginUser = userName(::getuid());
    // By default the login, internal and mail roles all use the calling user, with no mail group.
    std::string internalUser = loginUser;
    std::string mailUser = loginUser;
    std::string mailGroup;
    // The switch happens only for root and only when all three accounts exist; getpwnam("nobody")
    // below cannot be null because userExists has just checked it.
    if (::getuid() == 0 && userExists("dovenull") && userExists("dovecot") && userExists("nobody")) {
        loginUser = "dovenull";
        internalUser = "dovecot";
        mailUser = "nobody";
        const group* g = ::getgrgid(::getpwnam("nobody")->pw_gid);
        // When nobody's gid has no group entry, the name stays empty and the userdb line below
        // leaves gid out.
        mailGroup = g != nullptr ? g->gr_name : std::string();
        ::chmod(root.c_str(), 0755);
        for (const std::string& d : {root + "/mail", maildir(), maildir() + "/new", maildir() + "/cur", maildir() + "/tmp"})
            ::chmod(d.c_str(), 0777);
    }

    // The passwd-file line has the form user:{PLAIN}password, which matches scheme=PLAIN in the
    // passdb block.
    dir_.write("passwd", "tester:{PLAIN}secret\n");
    std::string conf;
    conf += "base_dir = " + root + "/run\n";
    conf += "state_dir = " + root + "/run\n";
    conf += "log_path = /dev/stderr\n";
    conf += "protocols = pop3 imap\n";
    conf += "listen = 127.0.0.1\n";
    conf += "ssl = no\n";
    conf += "disable_plaintext_auth = no\n";
    conf += "default_internal_user = " + internalUser + "\n";
    conf += "default_login_user = " + loginUser + "\n";
    // Allows a userdb uid as low as 0, so whatever account is chosen above passes Dovecot's uid
    // check.
    conf += "first_valid_uid = 0\n";
    conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + root + "/passwd\n}\n";
    conf += "userdb {\n  driver = static\n  args = uid=" + mailUser + (mailGroup.empty() ? "" : " gid=" + mailGroup) +
            " home=" + root + "/mail/%u\n}\n";
    conf += "mail_location = maildir:" + root + "/mail/%u\n";
    // Port 0 turns off the TLS listeners, so only the two plain ports picked above are bound.
    conf += "service pop3-login {\n  inet_listener pop3 {\n    port = " + std::to_string(popPort_) +
            "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n";
    conf += "service imap-login {\n  inet_listener imap {\n    port = " + std::to_string(imapPort_) +
            "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n";
    dir_.write("dovecot.conf", conf);

    // ServerProcess gets both ports, and ready() is taken from it.
    process_ = std::make_unique<ServerProcess>(std::vector<std::string>{program(), "-F", "-c", dir_.file("dovecot.conf")},
                                               std::vector<std::uint16_t>{popPort_, imapPort_}, dir_.file("dovecot.log"));
}

// Writes into tmp and then renames into new, as Maildir does, so the server never sees a
// half-written message; dir_.write and temp name the same file.
void DovecotServer::deliver(const std::string& name, const std::string& message) const
{
    const std::string temp = maildir() + "/tmp/" + name;
    dir_.write("mail/tester/tmp/" + name, message);
    ::chmod(temp.c_str(), 0666);
    fs::rename(temp, maildir() + "/new/" + name);
}

// Counts regular files in new and cur; files still in tmp are not counted.
int DovecotServer::messageCount() const
{
    int n = 0;
    for (const char* sub : {"/new", "/cur"})
        for (const auto& entry : fs::directory_iterator(maildir() + sub))
            if (entry.is_regular_file())
                ++n;
    return n;
}
