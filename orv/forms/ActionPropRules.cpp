/*
 * Defines the action dialog's lookup tables and small rules, all keyed by kind codes 1..11, with 0
 * meaning no kind yet. The tables are plain arrays read by index, and kindPicture guards that
 * index. requiredTexts maps a kind to control names; okAllowed checks them through a reader the
 * caller supplies, so the rules need no widgets. defaultActionName and helpTopic build a name or a
 * help anchor from a number.
 */
#include "forms/ActionPropRules.h"

#include <map>

namespace ActionPropRules {

const std::array<const char*, kKinds + 1> kKindTexts = {
    "Select new action", "Show message",        "Write to log file", "Show tray message",
    "Play sound",        "Execute application", "Send email",        "Send jabber message",
    "Write to event log", "Restart computer",   "Restart service",   "Execute script",
};

// This array has one entry more than kKinds: index 0 is the common picture and index 1 also stands
// for no kind, so kind k sits at k + 1. For example, kind 1 is at index 2, and both hold the same
// picture.
const std::array<const char*, kKinds + 2> kToolbarImages = {
    "QPL_ACTION_COMMON",   "QPL_ACTION_ALERT_MSG",  "QPL_ACTION_ALERT_MSG",        "QPL_ACTION_ALERT_FILE",
    "QPL_ACTION_ALERT_POPUP", "QPL_ACTION_ALERT_SOUND", "QPL_ACTION_EXEC_APP",       "QPL_ACTION_EMAIL",
    "QPL_ACTION_JABBER",   "QPL_ACTION_EVENT_LOG",  "QPL_ACTION_PC_RESTART",       "QPL_ACTION_SERVICES_RESTART",
    "QPL_ACTION_SCRIPT",
};

const std::array<const char*, kKinds + 1> kListImages = {
    "QPL_ACTION_COMMON",   "QPL_ACTION_ALERT_MSG",  "QPL_ACTION_ALERT_FILE", "QPL_ACTION_ALERT_POPUP",
    "QPL_ACTION_ALERT_SOUND", "QPL_ACTION_EXEC_APP", "QPL_ACTION_EMAIL",     "QPL_ACTION_JABBER",
    "QPL_ACTION_EVENT_LOG", "QPL_ACTION_PC_RESTART", "QPL_ACTION_SERVICES_RESTART", "QPL_ACTION_SCRIPT",
};

const char* kindPicture(int kind)
{
    // Item 0 is accepted as well, so 0..11 map to pictures; 12 or -1 give null.
    return kind >= 0 && kind <= kKinds ? kListImages[static_cast<std::size_t>(kind)] : nullptr;
}

const std::array<const char*, 9> kMacros = {
    "%TIME_STAMP%",  "%MONITOR_NAME%", "%DESCRIPTION%", "%MONITOR_COLOR%", "%DEVICE_NAME%",
    "%HOST_NAME%",   "%IP_ADDRESS%",   "%PORT%",        "%RESULT%",
};

bool hasAlertText(int kind)
{
    switch (kind) {
    // Every other value, including 0 and codes outside 1..11, has no alert text.
    case 1: case 2: case 3: case 6: case 7: case 8: case 9:
        return true;
    default:
        return false;
    }
}

const std::vector<const char*>& requiredTexts(int kind)
{
    // Built once, on the first call. Kinds without an entry (1, 3, 8, 9) need no text, and kind 6
    // needs two.
    static const std::map<int, std::vector<const char*>> required = {
        {2, {"edtLFName"}},     {4, {"edtPSFile"}},     {5, {"edtRAName"}},
        {6, {"edtRecipient", "edtSender"}},             {7, {"edtJabberId"}},
        {10, {"cmbRSService"}}, {11, {"edtESMain"}},
    };
    // Static because it is returned by reference and must outlive the call.
    static const std::vector<const char*> none;
    const auto it = required.find(kind);
    return it == required.end() ? none : it->second;
}

bool okAllowed(const std::string& name, int kind, const std::function<std::string(const char*)>& textOf)
{
    // A text of blanks names nothing: no action, file, address or service.
    const auto blank = [](const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; };
    // An empty name also counts as blank, since find_first_not_of then returns npos. Kind 0 is
    // refused.
    if (blank(name) || kind < 1 || kind > kKinds)
        return false;
    for (const char* control : requiredTexts(kind))
        if (blank(textOf(control)))
            return false;
    return true;
}

std::string defaultActionName(const std::string& kindText, const std::function<bool(const std::string&)>& taken)
{
    // Has no upper bound and ends only when taken refuses a name. If "Show message [1]" and "[2]"
    // are taken, the result is "Show message [3]".
    for (int n = 1;; ++n) {
        std::string name = kindText + " [" + std::to_string(n) + "]";
        if (!taken(name))
            return name;
    }
}

const ScriptTemplate kVBScriptTemplate = {"function Main\r\nrem  Add your code here...\r\nend function\r\n", "Main"};
const ScriptTemplate kJScriptTemplate = {"function Main()\r\n{\r\n\t//  Add your code here...\r\n}\r\n", "Main()"};

HelpTopic helpTopic(int page)
{
    // Page 3 gives actdesc/anchor3; pages 0, 12 and -1 give actions/anchor1.
    if (page >= 1 && page <= kKinds)
        return {"actdesc", "anchor" + std::to_string(page)};
    return {"actions", "anchor1"};
}

} // namespace ActionPropRules
