/*
 * Action kind 7 sends one XMPP message. read maps the parameters to settings, execute expands body
 * and subject, and send logs in with the account from the "jabber_" options. send then sends the
 * message and closes the stream. A JID without '@' fails before any connection is made. The
 * expanded body is the run's result.
 */
#include "actions/LNAMsgJabber.h"

#include "actions/Jabber.h"
#include "common/LCError.h"
#include "common/LCOptions.h"
#include "model/LNEnums.h"

LNAMsgJabber::LNAMsgJabber(LNMonitor* monitor) : LNAction(monitor, ActionMsgJabber) {}

LNAMsgJabber::~LNAMsgJabber() = default;

LNAMsgJabber::Settings LNAMsgJabber::read(const Params& params)
{
    Settings s;
    s.message = value(params, "message");
    s.subject = value(params, "subject");
    s.to = value(params, "to");
    return s;
}

void LNAMsgJabber::send(const Settings& settings, const LCOptions& options, MessageStream::Closing closing)
{
    const std::string jid = options.getString("jabber_jid");
    const std::size_t at = jid.find('@');
    if (at == std::string::npos)
        throw LCError("JID \"" + jid + "\" is invalid.");
    // The domain ends before a resource; the stream is addressed to it even
    // when the server to connect to is given by hand.
    const std::string domain = jid.substr(at + 1, jid.find('/', at + 1) - (at + 1));
    Jabber jabber(std::move(closing));
    jabber.setUser(jid.substr(0, at));
    jabber.setPassword(options.getString("jabber_passwd"));
    jabber.setHost(options.getBool("jabber_manual") ? options.getString("jabber_host") : domain);
    jabber.setPort(static_cast<std::uint16_t>(options.getInt("jabber_port")));
    jabber.setDomain(domain);
    // login, sendMessage and closeStream run in this order on one Jabber object, so the message
    // goes out only on an authenticated stream.
    jabber.login();
    jabber.sendMessage(settings.to, settings.subject, settings.message);
    jabber.closeStream();
}

void LNAMsgJabber::execute()
{
    Settings s = read(runParams());
    expandMacros(s.message);
    expandMacros(s.subject);
    send(s, *LCOptions::instance(), &LNAction::closing);
    setResult(s.message);
}
