/*
 * Passes the Telnet check when the greeting's first non-blank byte is 255, the IAC byte that opens
 * option negotiation; any other greeting fails red.
 */
#include "monitoring/LETelnetHandler.h"

#include "monitoring/LEProtocolText.h"

LETelnetHandler::LETelnetHandler(const LEEngineContext& context) : LETCPHandlerBase(context) {}

void LETelnetHandler::start_dialogue()
{
    start_read(true);
}

void LETelnetHandler::analyse_response()
{
    // The first byte decides, so whatever has arrived is enough.
    const std::string& r = reply();
    const std::size_t first = r.find_first_not_of(" \t");
    // Leading spaces and tabs are skipped; an empty or all-blank reply gives npos and fails.
    success_ = first != std::string::npos && static_cast<unsigned char>(r[first]) == 255;
    if (!success_) {
        probe_fail(LEProtocolText::refused("No option negotiation in the greeting", reply()), FailLevel::Red);
        return;
    }
    probe_end();
}
