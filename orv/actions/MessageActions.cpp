#include "actions/MessageActions.h"

#include "actions/Email.h"
#include "actions/Jabber.h"
#include "common/LCError.h"
#include "common/LCOptions.h"

namespace {

// A missing key reads as empty; the map is the run's own copy and never
// gains a key.
std::string param(const MessageParams& params, const char* key)
{
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

std::string expanded(const MessageParams& params, const char* key, const MacroExpander& expand)
{
    std::string text = param(params, key);
    if (expand)
        expand(text);
    return text;
}

} // namespace

std::string runEmailAction(const MessageParams& params, const LCOptions& options, const MacroExpander& expand,
                           MessageStream::Closing closing)
{
    const std::string body = expanded(params, "message", expand);
    Email mail(options, std::move(closing));
    mail.setFrom(param(params, "from"));
    mail.setTo(param(params, "to"));
    mail.setSubject(expanded(params, "subject", expand));
    mail.setBody(body);
    mail.setDirect(param(params, "transport") == "auto");
    mail.send();
    return body;
}

std::string runJabberAction(const MessageParams& params, const LCOptions& options, const MacroExpander& expand,
                            MessageStream::Closing closing)
{
    const std::string body = expanded(params, "message", expand);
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
    const std::string subject = expanded(params, "subject", expand);
    jabber.login();
    jabber.sendMessage(param(params, "to"), subject, body);
    jabber.closeStream();
    return body;
}
