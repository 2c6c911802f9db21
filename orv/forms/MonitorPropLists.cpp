/*
 * Answers the monitor dialog's list requests and its credentials test for a device named by its
 * share root. Each entry point first reduces the root to a host with hostOfRoot. services and
 * eventSources read this computer through the platform helpers, and services reaches another host
 * through SambaNet. shares and checkLogon connect through LCRemoteResource. Each failure comes
 * back as data, a Listing's error or a Logon's code and text, not as an exception.
 */
#include "forms/MonitorPropLists.h"

#include "common/LCUtils.h"
#include "monitoring/LCRemoteResource.h"
#include "platform/EventJournal.h"
#include "platform/SambaNet.h"
#include "platform/SystemServices.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <stdexcept>

namespace MonitorPropLists {

std::string hostOfRoot(const std::string& root)
{
    // Leading backslashes are skipped, and the host runs to the next backslash or the end. For
    // example, \\host\share gives "host". An empty root, or one made only of backslashes, gives
    // "".
    const size_t first = root.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    const size_t end = root.find('\\', first);
    return root.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

std::string notListedText(const std::string& what, const std::string& root, const std::string& error)
{
    const std::string host = hostOfRoot(root);
    // For example, "The services", a root for host pc and the error "x" give "The services of pc
    // cannot be listed: x". A root with no host gives "the device" instead.
    return what + " of " + (host.empty() ? std::string("the device") : host) + " cannot be listed: " + error;
}

Listing services(const std::string& root, const std::string& user, const std::string& password)
{
    const std::string host = hostOfRoot(root);
    Listing listing;
    if (platform::isThisComputer(host)) {
        platform::ServiceListing local = platform::readSystemServices(host);
        for (const platform::ServiceEntry& s : local.services)
            listing.items.push_back(s.name + " [" + s.displayName + "]");
        // On this computer, the services that were read are kept even when an error is also
        // reported.
        listing.error = std::move(local.error);
        return listing;
    }
    try {
        // A new SambaNet is built for each call; an exception from building it or from services()
        // is caught below.
        for (const platform::ServiceEntry& s : platform::SambaNet(host, user, password).services())
            listing.items.push_back(s.name + " [" + s.displayName + "]");
    } catch (const std::exception& e) {
        // The list is cleared after a failure so that a partial list is never returned.
        listing.items.clear();
        listing.error = e.what();
    }
    return listing;
}

Listing eventSources(const std::string& root, const std::string& logName)
{
    Listing listing;
    // Another computer's logs are not read: an error comes back at once, with no items.
    if (!platform::isThisComputer(hostOfRoot(root))) {
        listing.error = "The event logs of another computer cannot be read from here.";
        return listing;
    }
    std::set<std::string> seen;
    try {
        platform::EventJournal().read(logName, [&](const platform::EventRecord& record) {
            // Empty sources are skipped. The set drops repeats, so items keep the order in which
            // each source first appears.
            if (!record.source.empty() && seen.insert(record.source).second)
                listing.items.push_back(record.source);
        });
    } catch (const std::exception& e) {
        // A log that cannot be read adds nothing, not half of it.
        listing.items.clear();
        listing.error = e.what();
    }
    return listing;
}

Listing shares(const std::string& root, const std::string& user, const std::string& password)
{
    Listing listing;
    // Without a host no connection is attempted.
    if (hostOfRoot(root).empty()) {
        listing.error = "The device has no address.";
        return listing;
    }
    // The list comes from the server itself, not from a share: the
    // connection only lends its logon; the listing says whether it worked.
    LCRemoteResource connection(root, user, password, "IPC$");
    // A return code of 0 means the names were listed.
    const int code = connection.share_names(listing.items);
    if (code != 0) {
        listing.items.clear();
        // Access or permission errors give the shared logon-failure text. Otherwise the
        // connection's own text is used, and failing that the system text for the code.
        if (code == EACCES || code == EPERM)
            listing.error = LCRemoteResource::logon_failure_text();
        else if (!connection.error_text().empty())
            listing.error = connection.error_text();
        else
            listing.error = systemErrorText(code);
    }
    return listing;
}

Logon checkLogon(const std::string& root, const std::string& user, const std::string& password)
{
    // Without a host no connection is made, and that proves no password.
    if (hostOfRoot(root).empty())
        return {ENXIO, "The network path was not found."};
    // Connecting to the admin$ share is what tests the credentials.
    LCRemoteResource connection(root, user, password, "admin$");
    // A result of 0 gives the default Logon: code 0 and an empty text.
    if (connection.result() == 0)
        return {};
    std::string text = connection.error_text();
    if (text.empty())
        text = systemErrorText(connection.result());
    // A refused logon says so itself; a bare "Connection refused" does not
    // say what refused.
    if (text != LCRemoteResource::logon_failure_text())
        text = "Cannot connect to \\\\" + hostOfRoot(root) + "\\admin$: " + text;
    // Other texts get a prefix naming the target, e.g. "Cannot connect to \\pc\admin$: Connection
    // refused".
    return {connection.result(), text};
}

} // namespace MonitorPropLists
