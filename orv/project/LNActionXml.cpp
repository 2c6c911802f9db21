#include "project/LNActionXml.h"

#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "model/LNAction.h"
#include "model/LNActionNumbers.h"
#include "project/LNXmlValue.h"

#include <ace/Log_Msg.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

void LNActionXml::save(const LNAction& action, LCXmlElement monitor, const ScramblerKey& key)
{
    std::vector<std::pair<std::string, std::string>> params;
    for (const auto& [name, value] : action.params()) {
        if (!LCXmlElement::isValidName(name)) {
            // Written, it would make the whole file unreadable.
            ACE_ERROR((LM_ERROR, ACE_TEXT("%T  project\\actionxml(%d): parameter \"%C\" of action \"%C\" has no storable name; not saved\n"),
                       __LINE__, name.c_str(), action.name().c_str()));
            continue;
        }
        // A secret is one line as typed: the line-break marks would turn
        // its own "!$" and "!@" into breaks on the way back.
        params.emplace_back(name, LNXmlValue::isScrambledName(name)
                                      ? LNXmlValue::scramble(key, value, "Parameter \"" + name + "\" of action \"" + action.name() + "\"")
                                      : LCOptions::escapeMultiline(value));
    }

    LCXmlElement e = monitor.appendChild("Action");
    e.setAttribute("enabled", LNXmlValue::boolWord(action.enabled()));
    e.setAttribute("type", std::to_string(action.type()));
    e.setAttribute("name", action.name());
    e.setAttribute("green", LNXmlValue::boolWord(action.green()));
    e.setAttribute("red", LNXmlValue::boolWord(action.red()));
    e.setAttribute("black", LNXmlValue::boolWord(action.black()));
    // A count the number rule did not read goes back as the file had it.
    const std::optional<std::string> unreadAfter = action.unreadAfter();
    e.setAttribute("after", unreadAfter ? *unreadAfter : std::to_string(action.after()));
    e.setAttribute("repeatedly", LNXmlValue::flag(action.repeatedly()));
    e.setAttribute("onstartup", LNXmlValue::flag(action.onstartup()));
    for (const auto& [name, value] : params)
        e.appendChild(name).setText(value);
}

void LNActionXml::load(LNAction& action, const LCXmlElement& e, const ScramblerKey& key)
{
    action.setEnabled(LNXmlValue::boolAttribute(e, "enabled", true));
    action.setName(e.hasAttribute("name") ? e.attribute("name") : std::string("Action"));
    if (e.hasAttribute("green"))
        action.setGreen(LNXmlValue::readBool(e.attribute("green")));
    else if (e.hasAttribute("whenGoesUp"))
        action.setGreen(LNXmlValue::readBool(e.attribute("whenGoesUp")));
    if (e.hasAttribute("red"))
        action.setRed(LNXmlValue::readBool(e.attribute("red")));
    else if (e.hasAttribute("whenGoesDown"))
        action.setRed(LNXmlValue::readBool(e.attribute("whenGoesDown")));
    action.setBlack(LNXmlValue::boolAttribute(e, "black", false));
    // By the number rule; any other text is kept as it stands, the action
    // counting as after 1 meanwhile and each run failing with the reason.
    const std::string after = e.hasAttribute("after") ? e.attribute("after") : "1";
    const std::optional<int> count = LNActionNumbers::storedAfter(after);
    action.setAfter(count.value_or(1));
    if (!count)
        action.keepUnreadAfter(after);
    action.setRepeatedly(LNXmlValue::boolAttribute(e, "repeatedly", false));
    action.setOnstartup(LNXmlValue::boolAttribute(e, "onstartup", false));

    for (LCXmlElement p = e.firstChild(); p; p = p.nextSibling()) {
        const std::string name = p.name();
        // Secrets never held a line break, so the files written with the
        // marks applied to them read the same without.
        action.setParam(name, LNXmlValue::isScrambledName(name) ? LNXmlValue::unscramble(key, p.text())
                                                                 : LCOptions::unescapeMultiline(p.text()));
    }
}
