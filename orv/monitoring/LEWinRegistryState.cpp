/*
 * Reads one registry value of a remote Windows computer through platform::SambaNet with the
 * target's credentials, writes what was found into the status text, and tests it with the
 * monitor's rule. This computer is refused with an LCError, and SambaNet errors are rethrown as
 * LCError; both report black. The rule sees three outcomes: missing, found with text, or present
 * but unreadable.
 */
#include "monitoring/LEWinRegistryState.h"

#include "common/LCError.h"
#include "monitoring/LEWinTarget.h"
#include "model/LNMonitor.h"
#include "platform/SambaNet.h"

#include <stdexcept>
#include <vector>

namespace {

// Only the five exact root names are kept; any other key, an empty or lowercase one included,
// reads from HKEY_LOCAL_MACHINE.
std::string rootKey(const std::string& key)
{
    for (const char* name : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                             "HKEY_PERFORMANCE_DATA"})
        if (key == name)
            return key;
    return "HKEY_LOCAL_MACHINE";
}

// Splits on spaces, newlines and tabs, skipping runs of them: " a  b\n" gives "a" and "b".
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while ((start = text.find_first_not_of(" \n\t", start)) != std::string::npos) {
        const size_t end = text.find_first_of(" \n\t", start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // When no delimiter follows, end is npos, and the next search from npos ends the loop.
        start = end;
    }
    return out;
}

bool applyRule(const std::string& rule, const platform::RegistryValue& v, const std::string& value)
{
    using platform::RegistryValue;
    // Presence rules see an unreadable value as existing.
    if (rule == "exist")
        return v.outcome != RegistryValue::Missing;
    if (rule == "not_exist")
        return v.outcome == RegistryValue::Missing;
    // Every comparing rule fails on a missing or unreadable value.
    if (v.outcome != RegistryValue::Found)
        return false;
    if (rule == "equal")
        return value == v.text;
    if (rule == "not_equal")
        return value != v.text;
    const std::vector<std::string> list = words(value);
    // Words are matched as case-sensitive substrings: value "run stop" matches text "running"
    // under any_word.
    if (rule == "any_word") {
        for (const auto& w : list)
            if (v.text.find(w) != std::string::npos)
                return true;
        return false;
    }
    // An empty word list makes all_words green and any_word red.
    if (rule == "all_words") {
        for (const auto& w : list)
            if (v.text.find(w) == std::string::npos)
                return false;
        return true;
    }
    // An unknown rule word is red.
    return false;
}

} // namespace

LEWinRegistryState::~LEWinRegistryState() = default;

int LEWinRegistryState::check()
{
    return check_with(&check_monitor);
}

int LEWinRegistryState::check_monitor(LNMonitor& monitor, std::string& status)
{
    const LEWinTarget target = LEWinTarget::of(monitor);
    if (target.local)
        throw LCError("This computer has no registry: the registry check needs a Windows computer.");
    platform::RegistryValue v;
    try {
        v = platform::SambaNet(target.host, target.user, target.password)
                .registryValue(rootKey(monitor.getParam("key")), monitor.getParam("subkey"), monitor.getParam("field"));
    } catch (const std::runtime_error& e) {
        throw LCError(e.what());
    }
    switch (v.outcome) {
    case platform::RegistryValue::Missing:
        status = "Field doesn`t exist.";
        break;
    case platform::RegistryValue::Found:
        status = "Field exists. Its value is \"" + v.text + "\".";
        break;
    case platform::RegistryValue::Unreadable:
        // What we cannot read is named by its type, never shown as empty data.
        status = "Field exists. Its value is \"<" + (v.type.empty() ? std::string("unreadable") : v.type) + ">\".";
        break;
    }
    return applyRule(monitor.getParam("rule"), v, monitor.getParam("value")) ? ColorGreen : ColorRed;
}
