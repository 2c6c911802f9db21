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
    const size_t first = root.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    const size_t end = root.find('\\', first);
    return root.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

std::vector<std::string> services(const std::string& root, const std::string& user, const std::string& password)
{
    const std::string host = hostOfRoot(root);
    if (platform::isThisComputer(host))
        return serviceItems(host);
    std::vector<std::string> items;
    try {
        for (const platform::ServiceEntry& s : platform::SambaNet(host, user, password).services())
            items.push_back(s.name + " [" + s.displayName + "]");
    } catch (const std::exception&) {
        // Nothing is listed, as for a computer that does not answer.
        items.clear();
    }
    return items;
}

std::vector<std::string> eventSources(const std::string& root, const std::string& logName)
{
    std::vector<std::string> sources;
    if (!platform::isThisComputer(hostOfRoot(root)))
        return sources;
    std::set<std::string> seen;
    try {
        platform::EventJournal().read(logName, [&](const platform::EventRecord& record) {
            if (!record.source.empty() && seen.insert(record.source).second)
                sources.push_back(record.source);
        });
    } catch (const std::exception&) {
        // A log that cannot be read adds nothing, not half of it.
        sources.clear();
    }
    return sources;
}

std::vector<std::string> shares(const std::string& root, const std::string& user, const std::string& password)
{
    std::vector<std::string> names;
    if (hostOfRoot(root).empty())
        return names;
    // The list comes from the server itself, not from a share: the
    // connection only lends its logon; the listing says whether it worked.
    LCRemoteResource connection(root, user, password, "IPC$");
    if (connection.share_names(names) != 0)
        names.clear();
    return names;
}

Logon checkLogon(const std::string& root, const std::string& user, const std::string& password)
{
    // Without a host no connection is made, and that proves no password.
    if (hostOfRoot(root).empty())
        return {ENXIO, "The network path was not found."};
    LCRemoteResource connection(root, user, password, "admin$");
    if (connection.result() == 0)
        return {};
    std::string text = connection.error_text();
    if (text.empty())
        text = systemErrorText(connection.result());
    return {connection.result(), text};
}

} // namespace MonitorPropLists
