/*
 * Starts the shared SMTP test script on a free port, delivering into its own Maildir.
 */
#include "support/SmtpSink.h"

// Members initialize in declaration order, so box_ and port_ are ready before server_ reads them.
SmtpSink::SmtpSink(const std::string& folder)
    : box_(folder + "/box"), port_(ServerProcess::freePort()),
      server_({ServerProcess::python(), ORV_SOURCE_DIR "/tests/monitoring/servers/smtp_server.py", std::to_string(port_), box_.path()}, {port_},
              folder + "/smtp.log")
{
}
