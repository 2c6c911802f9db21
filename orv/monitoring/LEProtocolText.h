// Reading the replies and checking the parameters of the line-based
// protocols the TCP checks speak (FTP, SMTP, POP3, IMAP, NNTP), shared so
// that each handler keeps only its dialogue.
// Plain functions of their arguments; any thread.
#pragma once

#include <initializer_list>
#include <string>

class LNMonitor;

class LEProtocolText
{
public:
    // At least one whole line (ended by LF, so CR LF too) has arrived.
    static bool lineComplete(const std::string& reply);
    // A numbered reply is whole: one line, or for "ddd-" the lines up to
    // the one that starts with the same code and a blank (FTP and SMTP).
    static bool codedReplyComplete(const std::string& reply);
    // A status line followed by a data block that ends with a line holding
    // only "." (the multi-line replies of POP3 and NNTP).
    static bool dataBlockComplete(const std::string& reply);

    // The reply's code: the decimal number at the start of its first line
    // (leading blanks skipped), 0 when it does not start with a digit.
    // Only the start counts, never a number further on.
    static int replyCode(const std::string& reply);
    // Blank-delimited token `index` (from 0) of the first line; "" when the
    // line has fewer. CR and LF end a token too.
    static std::string token(const std::string& reply, int index);

    // The red result of a step the server answered wrongly: the step and
    // the server's first reply line, as a status text ("Password refused:
    // 530 Login incorrect.").
    static std::string refused(const std::string& step, const std::string& reply);

    static bool hasLineBreak(const std::string& text);
    // An ASCII digit, whatever the locale.
    static bool isDigit(char c);
    // This computer's name for greeting a mail server: a bare HELO is
    // refused by real servers, so "localhost" when the system has none.
    static std::string localHostName();
    // The status text for the first of `keys` whose value would carry CR
    // or LF into a command, or "" when none would. Reads the parameters.
    static std::string lineBreakFault(LNMonitor& monitor, std::initializer_list<const char*> keys);
};
