/*
 * Action kind 6 sends one e-mail. read maps the parameters to settings, execute expands the body
 * and subject, and send builds an Email from the options and settings and sends it. send is
 * static, so it can send from settings without an action object. Failures come back as LCError
 * from the mail classes.
 */
#include "actions/LNAMsgEmail.h"

#include "actions/Email.h"
#include "common/LCOptions.h"
#include "model/LNEnums.h"

LNAMsgEmail::LNAMsgEmail(LNMonitor* monitor) : LNAction(monitor, ActionMsgEmail) {}

LNAMsgEmail::~LNAMsgEmail() = default;

LNAMsgEmail::Settings LNAMsgEmail::read(const Params& params)
{
    Settings s;
    s.message = value(params, "message");
    s.subject = value(params, "subject");
    s.from = value(params, "from");
    s.to = value(params, "to");
    // Only the exact word "auto" selects direct delivery; anything else goes through the
    // configured server.
    s.direct = value(params, "transport") == "auto";
    return s;
}

void LNAMsgEmail::send(const Settings& settings, const LCOptions& options, MessageStream::Closing closing)
{
    // The closing callback goes to the mail connection, so a program that is closing cuts a
    // waiting dialogue short.
    Email mail(options, std::move(closing));
    mail.setFrom(settings.from);
    mail.setTo(settings.to);
    mail.setSubject(settings.subject);
    mail.setBody(settings.message);
    mail.setDirect(settings.direct);
    mail.send();
}

void LNAMsgEmail::execute()
{
    Settings s = read(runParams());
    // "from" and "to" are not expanded, only body and subject.
    expandMacros(s.message);
    expandMacros(s.subject);
    send(s, *LCOptions::instance(), &LNAction::closing);
    // The body may be empty; the result says what happened.
    setResult("Mail sent to " + s.to + ".");
}
