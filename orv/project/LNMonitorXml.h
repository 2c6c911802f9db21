// The project file's "Monitor" element: settings as attributes, then
// "Probe" with one attribute per parameter and one "Action" per action.
// Static; GUI thread.
#pragma once

#include "common/LCXmlElement.h"

#include <optional>
#include <string>

class LNMonitor;
struct ScramblerKey;

class LNMonitorXml
{
public:
    // A kind text of a file that names no kind the program knows (a newer
    // version's, or a typing error). The monitor is held with kind 0 and
    // this is kept beside it, so that saving gives the file its text back.
    struct UnknownKind
    {
        std::string text;
        int state = 0;  // the run state the file gave (0 or 1)
    };

    // Appends "Monitor" with its "Probe" and "Action" children to the parent
    // and returns it. `unknown`, for a monitor read with an unknown kind
    // that still has kind 0, gives the kind text and state written back.
    // Throws LCError when a value is too long to be stored scrambled; the
    // caller's document is then incomplete and must be dropped.
    static LCXmlElement save(const LNMonitor& monitor, LCXmlElement parent, const ScramblerKey& key,
                             const UnknownKind* unknown = nullptr);
    // Every attribute but the id, the parameters and the actions; the
    // actions are made by LNActionFactory and owned by the monitor. A kind
    // text that names no kind gives kind 0, run state 0, a status text that
    // names it, and the returned record.
    static std::optional<UnknownKind> load(LNMonitor& monitor, const LCXmlElement& e, const ScramblerKey& key);

    // Whether the parameter's value is written scrambled: its name begins
    // "x_", or it is one of the TCP dialogues' passwords, which are written
    // under "x_" and their name.
    static bool isStoredScrambled(const std::string& param);

    // The name a kind is written as: its table name, the empty name for 0,
    // 9 and 14, and the decimal number for kinds without a row. Kind -1 (not
    // chosen) has no text: its monitor is written without "type".
    static std::string kindText(int kind);
    // The kind of a file's text: a number as it is, else the first table row
    // with exactly that name; none when no row has it.
    static std::optional<int> kindFromText(const std::string& text);
    // The status text of a monitor whose kind text names no kind.
    static std::string unknownKindStatus(const std::string& text);
};
