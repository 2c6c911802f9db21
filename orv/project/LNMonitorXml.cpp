#include "project/LNMonitorXml.h"

#include "model/LNAction.h"
#include "project/LNActionFactory.h"
#include "project/LNActionXml.h"
#include "model/LNEnums.h"
#include "model/LNMonitor.h"
#include "project/LNXmlValue.h"

#include <ace/Log_Msg.h>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// Row k is the name written for kind k; the empty rows are kinds 0, 9 and 14.
constexpr std::array<const char*, 22> kKindNames = {
    "",         "ICMP",       "TCP",       "HTTP",     "FTP",      "SMTP",        "POP3",      "IMAP",
    "TELNET",   "",           "EVENTLOG",  "SERVSTATE", "REGSTATE", "PERFORMANCE", "",          "FILEEXIST",
    "FILESIZE", "FILECOUNT",  "FILECOMPARE", "DISKSPACE", "FILECRC", "FILECONTENT",
};

// The passwords of the TCP dialogues are held under their plain names and
// stored under "x_" + name, so that the scrambling rule covers them.
constexpr std::array<const char*, 4> kPasswordParams = {"usrPassword", "password", "passwordSmtp", "passwordPop"};

bool isPasswordParam(const std::string& name)
{
    for (const char* p : kPasswordParams)
        if (name == p)
            return true;
    return false;
}

// A password's name with any number of "x_" before it ("password",
// "x_password", "x_x_password"...).
bool isPasswordFamily(const std::string& name)
{
    std::size_t at = 0;
    while (name.compare(at, 2, "x_") == 0)
        at += 2;
    return isPasswordParam(name.substr(at));
}

// The stored name of a parameter, and back. A password family member gets
// one more "x_": "password" is stored as "x_password", and a parameter
// really named "x_password" as "x_x_password", so the two never meet under
// one name and both come back; other names are stored as they are.
std::string storedName(const std::string& param)
{
    return isPasswordFamily(param) ? "x_" + param : param;
}

std::string paramName(const std::string& stored)
{
    const bool prefixed = stored.compare(0, 2, "x_") == 0 && isPasswordFamily(stored.substr(2));
    return prefixed ? stored.substr(2) : stored;
}

// An FTP monitor written by an older monitor dialog held its password in
// memory under the stored name "x_usrPassword", so the file has it under
// "x_x_usrPassword" beside an empty "x_usrPassword". Read, the password
// takes its own name again, and the next save writes it once.
void foldOlderFtpPassword(std::map<std::string, std::string>& params)
{
    const auto older = params.find("x_usrPassword");
    if (older == params.end())
        return;
    std::string& password = params["usrPassword"];
    if (!password.empty())
        return;
    password = older->second;
    params.erase(older);
}

// What a monitor is scheduled with while its file's text is kept unread:
// a new monitor's interval, and the timeout of a file that names none.
constexpr int kUnreadInterval = 60;
constexpr int kUnreadTimeout = 30;

} // namespace

bool LNMonitorXml::isStoredScrambled(const std::string& param)
{
    return LNXmlValue::isScrambledName(storedName(param));
}

std::string LNMonitorXml::kindText(int kind)
{
    if (kind >= 0 && kind < static_cast<int>(kKindNames.size()))
        return kKindNames[static_cast<std::size_t>(kind)];
    return std::to_string(kind);
}

std::optional<int> LNMonitorXml::kindFromText(const std::string& text)
{
    const std::optional<int> n = LNXmlValue::parseInt(text);
    if (n && *n != -1)
        return n;
    for (std::size_t k = 0; k < kKindNames.size(); ++k)
        if (text == kKindNames[k])
            return static_cast<int>(k);
    return std::nullopt;
}

std::string LNMonitorXml::unknownKindStatus(const std::string& text)
{
    return "Unknown monitor kind \"" + text + "\": not checked";
}

LCXmlElement LNMonitorXml::save(const LNMonitor& monitor, LCXmlElement parent, const ScramblerKey& key,
                                const UnknownKind* unknown)
{
    const std::string name = monitor.name();
    std::vector<std::pair<std::string, std::string>> attributes;
    std::set<std::string> written;
    for (const auto& [param, value] : monitor.params()) {
        const std::string attr = storedName(param);
        if (!LCXmlElement::isValidName(attr) || !written.insert(attr).second) {
            // A name no reader takes: writing it would spoil the file.
            ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\monitorxml(%d): parameter \"%C\" of monitor \"%C\" cannot be stored; not saved\n"),
                       __LINE__, param.c_str(), name.c_str()));
            continue;
        }
        attributes.emplace_back(attr, LNXmlValue::isScrambledName(attr)
                                          ? LNXmlValue::scramble(key, value, "Parameter \"" + param + "\" of monitor \"" + name + "\"")
                                          : value);
    }

    LCXmlElement m = parent.appendChild("Monitor");
    m.setAttribute("id", std::to_string(monitor.id()));
    m.setAttribute("name", name);
    const std::string descr = monitor.description();
    if (!descr.empty())
        m.setAttribute("descr", descr);
    const int kind = monitor.monitorKind();
    if (unknown && kind == 0)
        m.setAttribute("type", unknown->text);
    else if (kind != MonitorNone)
        m.setAttribute("type", kindText(kind));
    // A text the number rule did not read goes back as the file had it.
    const std::optional<std::string> unreadInterval = monitor.unreadInterval();
    m.setAttribute("interval", unreadInterval ? *unreadInterval : std::to_string(monitor.interval()));
    if (const std::optional<std::string> unreadTimeout = monitor.unreadTimeout())
        m.setAttribute("timeout", *unreadTimeout);
    else if (monitor.timeout() != 0)
        m.setAttribute("timeout", std::to_string(monitor.timeout()));
    const int state = unknown && kind == 0 ? unknown->state : monitor.runState();
    m.setAttribute("state", state != RunStopped ? "1" : "0");

    LCXmlElement probe = m.appendChild("Probe");
    for (const auto& [attr, value] : attributes)
        probe.setAttribute(attr, value);
    for (LNAction* action : monitor.actionList())
        LNActionXml::save(*action, m, key);
    return m;
}

std::optional<LNMonitorXml::UnknownKind> LNMonitorXml::load(LNMonitor& monitor, const LCXmlElement& e, const ScramblerKey& key)
{
    std::optional<UnknownKind> unknown;
    monitor.setName(e.attribute("name"));
    if (e.hasAttribute("descr"))
        monitor.setDescription(e.attribute("descr"));

    const char* kindAttr = e.hasAttribute("type") ? "type" : e.hasAttribute("probeType") ? "probeType" : nullptr;
    if (kindAttr) {
        const std::string text = e.attribute(kindAttr);
        const std::optional<int> kind = kindFromText(text);
        monitor.setMonitorKind(kind.value_or(0));
        if (!kind)
            unknown = UnknownKind{text, 0};
    }

    // The interval and the timeout by the number rule. A text it does not
    // read is kept as it stands: the monitor is scheduled at the default
    // interval, each check ends black saying why, and a save writes the
    // text back until a value is set.
    const char* intervalAttr = e.hasAttribute("interval") ? "interval" : e.hasAttribute("probeIntervalOK") ? "probeIntervalOK" : nullptr;
    if (intervalAttr) {
        const std::string text = e.attribute(intervalAttr);
        const std::optional<int> seconds = LNMonitor::storedSeconds(text);
        monitor.setInterval(seconds.value_or(kUnreadInterval));
        if (!seconds)
            monitor.keepUnreadInterval(text);
    }
    const char* timeoutAttr = e.hasAttribute("timeout") ? "timeout" : e.hasAttribute("probeTimeout") ? "probeTimeout" : nullptr;
    const std::string timeoutText = timeoutAttr ? e.attribute(timeoutAttr) : std::string();
    const std::optional<int> timeout = timeoutAttr ? LNMonitor::storedSeconds(timeoutText) : std::optional<int>(kUnreadTimeout);
    monitor.setTimeout(timeout.value_or(kUnreadTimeout));
    if (!timeout)
        monitor.keepUnreadTimeout(timeoutText);
    // A file holds 0 or 1; any other number would claim a pause or a running
    // check that no engine knows of.
    const int state = LNXmlValue::intAttribute(e, "state", 0) != 0 ? RunScheduled : RunStopped;
    monitor.changeResult([&](LNMonitor::Result& r) {
        r.runState = unknown ? RunStopped : state;
        r.color = ColorGray;
        r.failureLevel = 0;
        if (unknown)
            r.statusText = unknownKindStatus(unknown->text);
    });
    if (unknown)
        unknown->state = state;

    // The parameters are the first child, whatever its name, unless the
    // monitor has none and starts with its actions.
    LCXmlElement child = e.firstChild();
    if (child && child.name() != "Action") {
        std::map<std::string, std::string> params;
        for (const auto& [attr, value] : child.attributes())
            params[paramName(attr)] = LNXmlValue::isScrambledName(attr) ? LNXmlValue::unscramble(key, value) : value;
        if (monitor.monitorKind() == MonitorFtp)
            foldOlderFtpPassword(params);
        for (const auto& [param, value] : params)
            monitor.setParam(param, value);
        child = child.nextSibling();
    }

    for (; child; child = child.nextSibling()) {
        const int type = LNXmlValue::intAttribute(child, "type", -1);
        LNAction* action = LNActionFactory::create(type, &monitor);
        if (!action) {
            ACE_ERROR((LM_NOTICE, ACE_TEXT("%T  project\\monitorxml(%d): monitor \"%C\": action of type \"%C\" skipped, no such kind\n"),
                       __LINE__, monitor.name().c_str(), child.attribute("type").c_str()));
            continue;
        }
        LNActionXml::load(*action, child, key);
        if (!monitor.addAction(action))
            LNAction::dispose(action);
    }
    return unknown;
}
