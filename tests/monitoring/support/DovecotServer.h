// Dovecot serving POP3 and IMAP on free loopback ports from a configuration
// of its own in a temporary folder: one user "tester" (password "secret")
// with a Maildir that tests fill and inspect. Test thread only.
#pragma once

#include "ServerProcess.h"
#include "TempDir.h"

#include <cstdint>
#include <memory>
#include <string>

class DovecotServer
{
public:
    static const char* program() { return "/usr/sbin/dovecot"; }
    static bool installed() { return ServerProcess::haveProgram(program()); }

    DovecotServer();

    bool ready() const { return process_ && process_->ready(); }
    std::string log() const { return process_ ? process_->log() : std::string(); }
    std::uint16_t popPort() const { return popPort_; }
    std::uint16_t imapPort() const { return imapPort_; }

    // The Maildir folders into which mail is delivered (files in "new").
    std::string maildir() const { return dir_.path() + "/mail/tester"; }
    // Puts a message into the mailbox.
    void deliver(const std::string& name, const std::string& message) const;
    // Messages in the mailbox, read or unread.
    int messageCount() const;

private:
    TempDir dir_;
    std::uint16_t popPort_ = 0;
    std::uint16_t imapPort_ = 0;
    std::unique_ptr<ServerProcess> process_;
};
