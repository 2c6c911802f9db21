/*
 * Builds a throwaway Postfix and dovecot pair inside a temporary folder and runs both as child
 * processes. The constructor writes every configuration file, starts dovecot for SASL, runs
 * Postfix's check, then starts Postfix in the foreground and waits for dovecot's auth socket. A
 * failed step returns early, leaving ready_ false and the reason in setupLog_. log() gathers that
 * reason, the maillog file and Postfix's own output, and the destructor stops Postfix before
 * dovecot.
 */
#include "support/PostfixServer.h"

#include "RunCommand.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

PostfixServer::PostfixServer(bool startTls)
{
    // Postfix's daemons run as the postfix user: the folders must be
    // reachable for them, and some of them theirs.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    // The queue and data folders and dovecot's run and state folders must exist before either
    // program starts.
    for (const char* sub : {"etc", "queue/private", "data", "mail", "dovecot/run", "dovecot/state"})
        fs::create_directories(dir_.file(sub));
    bob_ = std::make_unique<Maildir>(dir_.file("mail/bob"));
    // The mail tree is handed to the postfix user because virtual delivery below runs with that
    // user's uid and gid and must write bob's Maildir.
    runCommand("chown postfix " + shellQuote(dir_.file("data")) + " " + shellQuote(dir_.file("queue/private")) + " && chown -R postfix " +
               shellQuote(dir_.file("mail")));
    // Without a certificate nothing is started: ready_ stays false and log() begins with the
    // reason.
    if (startTls && !makeCertificate(dir_.file("etc"), "mail.orv.test")) {
        setupLog_ = "no certificate";
        return;
    }
    port_ = ServerProcess::freePort();
    // Prints the postfix user's uid and gid separated by one space, e.g. "105 110", which splits
    // into uid "105" and gid "110" for the static virtual maps.
    const CommandResult ids = runCommand("printf '%s %s' $(id -u postfix) $(id -g postfix)");
    const std::string uid = ids.output.substr(0, ids.output.find(' '));
    const std::string gid = ids.output.substr(ids.output.find(' ') + 1);
    // An empty mydestination means nothing is delivered locally, and orv.test is a virtual domain
    // whose only mailbox is bob. A recipient first meets the access map, which refuses reject250,
    // and is then accepted only for a SASL-authenticated client, so every other client is
    // rejected.
    std::string mainCf =
        "compatibility_level = 3.6\n"
        "queue_directory = " + dir_.file("queue") + "\n"
        "data_directory = " + dir_.file("data") + "\n"
        "command_directory = /usr/sbin\ndaemon_directory = /usr/lib/postfix/sbin\n"
        "mail_owner = postfix\nsetgid_group = postdrop\n"
        "myhostname = mail.orv.test\nmydomain = orv.test\nmyorigin = orv.test\nmydestination =\n"
        "inet_interfaces = 127.0.0.1\ninet_protocols = ipv4\nmynetworks = 127.0.0.0/8\n"
        "maillog_file_prefixes = " + dir_.path() + "\nmaillog_file = " + dir_.file("maillog") + "\n"
        "virtual_mailbox_domains = orv.test\nvirtual_mailbox_base = " + dir_.file("mail") + "\n"
        "virtual_mailbox_maps = texthash:" + dir_.file("etc/vmailbox") + "\n"
        "virtual_uid_maps = static:" + uid + "\nvirtual_gid_maps = static:" + gid + "\n"
        "smtpd_sasl_auth_enable = yes\nsmtpd_sasl_type = dovecot\nsmtpd_sasl_path = private/auth\n"
        "smtpd_recipient_restrictions = check_recipient_access texthash:" + dir_.file("etc/access") + ", permit_sasl_authenticated, reject\n"
        "smtpd_relay_restrictions = permit_sasl_authenticated, reject\n"
        "alias_maps =\nalias_database =\nlocal_recipient_maps =\n"
        "smtpd_tls_loglevel = 1\nsmtpd_error_sleep_time = 0\n";
    // Without STARTTLS the server offers no TLS at all.
    if (startTls)
        mainCf += "smtpd_tls_security_level = may\nsmtpd_tls_cert_file = " + dir_.file("etc/cert.pem") + "\nsmtpd_tls_key_file = " +
                  dir_.file("etc/key.pem") + "\n";
    else
        mainCf += "smtpd_tls_security_level = none\n";
    dir_.write("etc/main.cf", mainCf);
    // The first service binds smtpd to the chosen loopback port; the rest are the internal daemons
    // that queue, rewrite and deliver.
    dir_.write("etc/master.cf",
               "127.0.0.1:" + std::to_string(port_) + " inet n - n - - smtpd\n"
               "pickup unix n - n 60 1 pickup\ncleanup unix n - n - 0 cleanup\nqmgr unix n - n 300 1 qmgr\n"
               "rewrite unix - - n - - trivial-rewrite\nbounce unix - - n - 0 bounce\ndefer unix - - n - 0 bounce\n"
               "trace unix - - n - 0 bounce\nverify unix - - n - 1 verify\nflush unix n - n 1000? 0 flush\n"
               "proxymap unix - - n - - proxymap\nsmtp unix - - n - - smtp\nrelay unix - - n - - smtp\n"
               "showq unix n - n - - showq\nerror unix - - n - - error\nretry unix - - n - - error\n"
               "discard unix - - n - - discard\nlocal unix - n n - - local\nvirtual unix - n n - - virtual\n"
               "anvil unix - - n - 1 anvil\nscache unix - - n - 1 scache\npostlog unix-dgram n - n - 1 postlogd\n"
               "tlsmgr unix - - n 1000? 1 tlsmgr\n");
    dir_.write("etc/vmailbox", "bob@orv.test bob/\n");
    dir_.write("etc/access", "reject250@orv.test 550 5.1.1 <reject250@orv.test>: Recipient address rejected\n");
    // This passwd-file entry is the mailer/sendit pair that SASL logins are checked against.
    dir_.write("dovecot/users", "mailer:{PLAIN}sendit\n");
    // The auth listener sits at queue/private/auth, which is smtpd_sasl_path private/auth relative
    // to the queue folder. Mode 0666 lets smtpd, running as postfix, connect to it.
    dir_.write("dovecot/dovecot.conf",
               "protocols =\nbase_dir = " + dir_.file("dovecot/run") + "\nstate_dir = " + dir_.file("dovecot/state") + "\n"
               "log_path = " + dir_.file("dovecot/dovecot.log") + "\nssl = no\nauth_mechanisms = plain login\n"
               "disable_plaintext_auth = no\n"
               "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + dir_.file("dovecot/users") + "\n}\n"
               "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=" + dir_.file("dovecot") + "\n}\n"
               "service auth {\n  unix_listener " + dir_.file("queue/private/auth") + " {\n    mode = 0666\n  }\n}\n");

    // The postfix command opens syslog before it reads main.cf unless its
    // environment names the postlog service: so it logs to the maillog file
    // (through postlogd, or straight into the file while that is not up)
    // from its first line on, as master and its daemons then do.
    const std::string postlogService = dir_.file("queue/public/postlog");
    const std::string postlogEnv = "POSTLOG_SERVICE=" + shellQuote(postlogService) + " POSTLOG_HOSTNAME=mail.orv.test ";
    postfixCommand_ = postlogEnv + "postfix -c " + shellQuote(dir_.file("etc"));

    // dovecot runs in the foreground with no port to wait for; its readiness is the auth socket
    // checked further down.
    dovecot_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"/usr/sbin/dovecot", "-F", "-c", dir_.file("dovecot/dovecot.conf")}, std::vector<std::uint16_t>{},
        dir_.file("dovecot/out.log"));
    // The integrity check makes the queue folders and takes seconds on a
    // busy machine: it runs here without the start's time limit, and
    // "quick-start" tells the start not to run it again.
    const CommandResult check = runCommand(postfixCommand_ + " check 2>&1");
    if (check.status != 0) {
        setupLog_ = check.output;
        return;
    }
    dir_.write("queue/quick-start", "");
    // env passes the same logging variables that postfixCommand_ carries, and start-fg keeps
    // master as this child process.
    postfix_ = std::make_unique<ServerProcess>(std::vector<std::string>{"/usr/bin/env", "POSTLOG_SERVICE=" + postlogService,
                                                                        "POSTLOG_HOSTNAME=mail.orv.test", "/usr/sbin/postfix", "-c",
                                                                        dir_.file("etc"), "start-fg"},
                                               std::vector<std::uint16_t>{port_}, dir_.file("postfix.out"));
    // The auth socket appears once dovecot's auth service listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms for up to 10 s; a socket still missing after that leaves ready_ false.
    while (!fs::exists(dir_.file("queue/private/auth")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ready_ = postfix_ && postfix_->ready() && fs::exists(dir_.file("queue/private/auth"));
}

PostfixServer::~PostfixServer()
{
    // Setup ended before Postfix was started, so only dovecot can be running.
    if (!postfix_) {
        dovecot_.reset();
        return;
    }
    postfix_.reset();
    // master leaves its daemons to end on their own; "stop" waits for them.
    runCommand(postfixCommand_ + " stop >/dev/null 2>&1");
    // dovecot goes last because smtpd uses its auth socket until Postfix has stopped.
    dovecot_.reset();
}

std::string PostfixServer::log() const
{
    std::ifstream in(dir_.file("maillog"));
    std::ostringstream text;
    text << in.rdbuf();
    // The setup reason comes first, then the maillog, then what the Postfix process printed, if it
    // was started.
    return setupLog_ + text.str() + (postfix_ ? postfix_->log() : std::string());
}
