// Registers and removes the service that runs orv without a logged-on user:
// a systemd unit file "ORVService.service" and the link that enables it,
// the counterpart of creating and deleting a service with the service
// control manager. orvservice (install, uninstall) and orv's options dialog
// both call it, so the unit text is the same whoever wrote it. Any thread;
// callers serialise changes to one unit folder themselves.
#pragma once

#include <string>

namespace platform {

inline constexpr char kServiceName[] = "ORVService";
inline constexpr char kServiceDisplayName[] = "Orvanta Service";
inline constexpr char kServiceProgramName[] = "orvservice";
inline constexpr char kMainProgramName[] = "orv";

// Where the unit goes, and whether systemd must be told of a change.
struct ServiceUnitPlace
{
    std::string folder;          // holds the unit file and "multi-user.target.wants/"
    bool reloadSystemd = false;  // ask the running systemd, over the system bus, to reload
};

// $ORV_UNIT_DIR, or "/etc/systemd/system". systemd is asked to reload only
// when it runs and reads units from that folder: a staging folder must not
// disturb it.
ServiceUnitPlace defaultServiceUnitPlace();

// The outcome of a change: 0, or an errno value with a text that names the
// file and the step that failed, fit to be shown as it is. A success may
// carry a note for the user.
struct ServiceUnitResult
{
    int error = 0;  // EEXIST, ENOENT, EACCES, EINVAL, ...
    std::string message;
    bool ok() const { return error == 0; }
};

// orvservice takes a unit it wrote before as done; the options dialog
// reports any unit of that name as already there.
enum class ExistingUnit { SameTextIsSuccess, Refuse };
// orvservice takes a missing unit as removed; the options dialog reports it.
enum class MissingUnit { IsSuccess, Refuse };

// "<folder>/ORVService.service".
std::string serviceUnitPath(const ServiceUnitPlace& place);

// The unit text for orvservice and orv in `programFolder` (absolute; a
// trailing "/" is allowed), run as `user`, who owns that folder because orv
// writes "config.ini" and its logs there. EINVAL when systemd cannot take
// the folder (relative, or holding a line break, another control character,
// a quote or a backslash).
ServiceUnitResult serviceUnitText(const std::string& programFolder, const std::string& user, std::string& text);

// Writes the unit for `programFolder`, run as the folder's owner, and
// enables it. A unit of that name that starts something else is never
// overwritten (EEXIST, naming its file and what it starts). Under
// SameTextIsSuccess one for the same folder is enabled again if need be;
// when an earlier version wrote it, it is brought up to date, and when it
// has been edited by hand it is kept as it is, with a note saying so in the
// message of the successful result. Nothing is left half-done: when the
// link cannot be made, or systemd cannot be asked to reload, a new file is
// removed again.
ServiceUnitResult installServiceUnit(const std::string& programFolder, ExistingUnit existing,
                                     const ServiceUnitPlace& place = defaultServiceUnitPlace());

// The account the unit runs orv under: the owner of `programFolder`, by
// name (by number where it has none); "root" when the folder cannot be read.
std::string serviceAccount(const std::string& programFolder);
// What the service may do as `account`: root keeps all of its rights,
// any other account runs without capabilities.
std::string serviceRightsText(const std::string& account);
// What a successful install tells the user: the unit's file, the account
// and program it runs, how to start it, and, when systemd was not asked to
// reload its units (it does not run, or does not read that folder), that
// it must be before the service can start.
std::string serviceInstalledText(const std::string& programFolder,
                                 const ServiceUnitPlace& place = defaultServiceUnitPlace());
// What a successful uninstall tells the user.
std::string serviceRemovedText(const ServiceUnitPlace& place = defaultServiceUnitPlace());

// Removes the link and the unit file. A missing unit is ENOENT under
// MissingUnit::Refuse, otherwise success.
ServiceUnitResult uninstallServiceUnit(MissingUnit missing,
                                       const ServiceUnitPlace& place = defaultServiceUnitPlace());

} // namespace platform
