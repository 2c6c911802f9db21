// The project file's "Action" element: an action's settings as attributes
// and each parameter as a child element, multi-line values escaped and
// "x_" values scrambled. Static; GUI thread.
#pragma once

#include "common/LCXmlElement.h"

class LNAction;
struct ScramblerKey;

class LNActionXml
{
public:
    // Appends "Action" to the monitor's element. Throws LCError, before
    // appending anything, for an "x_" value too long to be stored scrambled.
    static void save(const LNAction& action, LCXmlElement monitor, const ScramblerKey& key);
    // The settings (with their defaults and the older names "whenGoesUp" and
    // "whenGoesDown") and the parameters. The type was chosen by the caller
    // when it made the action.
    static void load(LNAction& action, const LCXmlElement& e, const ScramblerKey& key);
};
