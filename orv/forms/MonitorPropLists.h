// What the monitor dialog's refresh buttons list about the monitor's
// device, and its credentials test. `root` is the device's share root
// ("\\host\"). Each asks the computer (this one's systemd or journal, or
// another's SMB server) and may take a moment; a computer that cannot be
// asked gives an empty list and the reason. No Qt; any thread (the dialogs
// read the service lists on a worker).
#pragma once

#include <string>
#include <vector>

namespace MonitorPropLists {

// The host of a share root without its backslashes.
std::string hostOfRoot(const std::string& root);

// What a dialog says when the computer could not be asked: "The services
// of <host> cannot be listed: <reason>"; `what` is "The services" and such.
std::string notListedText(const std::string& what, const std::string& root, const std::string& error);

// A list, or why there is none: `error` names the reason (a refused logon,
// a host that does not answer) and is empty when the computer answered,
// even with an empty list.
struct Listing
{
    std::vector<std::string> items;
    std::string error;
};

// "name [display name]" per service: this computer's systemd services, or
// another computer's services through its service manager (`net rpc`),
// logged on with the credentials when both are given.
Listing services(const std::string& root, const std::string& user, const std::string& password);

// The sources of the named event log of this computer, each once, in the
// order the log first names them; none for another computer, whose logs do
// not reach us (the reason says so).
Listing eventSources(const std::string& root, const std::string& logName);

// The disk shares of the device's server, with the credentials when both
// are given.
Listing shares(const std::string& root, const std::string& user, const std::string& password);

// The credentials test: a connection to the "admin$" share. 0 and an empty
// text when it was made; else the failure's code and text.
struct Logon
{
    int code = 0;
    std::string text;
};
Logon checkLogon(const std::string& root, const std::string& user, const std::string& password);

} // namespace MonitorPropLists
