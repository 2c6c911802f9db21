// The pure rules of the action property dialog: the kind list's texts and
// pictures, which kinds carry an alert text, the texts a kind needs before
// OK, the default action name, the script templates and the help topics.
// No Qt; any thread.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace ActionPropRules {

constexpr int kKinds = 11;  // kind codes 1..11; item 0 is "no kind yet"

// The kind list's items, item i for kind code i.
extern const std::array<const char*, kKinds + 1> kKindTexts;
// The toolbar's pictures: image 0 "Common", image k + 1 kind k, image 1
// also the state without a kind.
extern const std::array<const char*, kKinds + 2> kToolbarImages;
// The kind list's pictures, image i for item i.
extern const std::array<const char*, kKinds + 1> kListImages;
// The picture of a kind code as the kind list shows it (the action lists and
// the action log show the same); null for a code outside the list.
const char* kindPicture(int kind);
// The macro menu's items in menu order.
extern const std::array<const char*, 9> kMacros;

// Kinds whose alert text is their "message": 1, 2, 3, 6, 7, 8, 9.
bool hasAlertText(int kind);

// The controls whose text the kind needs before OK (by object name).
const std::vector<const char*>& requiredTexts(int kind);
// OK's state: a name, a kind other than 0 and every needed text given;
// `textOf` reads a control's text by object name.
bool okAllowed(const std::string& name, int kind, const std::function<std::string(const char*)>& textOf);

// "<kind text> [n]" for the first n = 1, 2, ... that `taken` refuses.
std::string defaultActionName(const std::string& kindText, const std::function<bool(const std::string&)>& taken);

// The script page's templates: code (lines joined by "\r\n", each line
// ended) and the main function.
struct ScriptTemplate
{
    const char* source;
    const char* main;
};
extern const ScriptTemplate kVBScriptTemplate;
extern const ScriptTemplate kJScriptTemplate;

// The help topic and anchor of a page: 0 the common settings, 1..11 a
// kind's page, anything else as page 0.
struct HelpTopic
{
    std::string topic;
    std::string anchor;
};
HelpTopic helpTopic(int page);

} // namespace ActionPropRules
