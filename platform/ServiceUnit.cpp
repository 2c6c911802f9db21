#include "platform/ServiceUnit.h"

#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"
#include "platform/SystemErrorText.h"
#include "platform/Utf8.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-daemon.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

const char kDefaultUnitFolder[] = "/etc/systemd/system";
const char kWantsFolder[] = "multi-user.target.wants";
// Where the system manager looks for units an administrator installs.
const char* const kSystemUnitFolders[] = {"/etc/systemd/system", "/run/systemd/system", "/usr/local/lib/systemd/system",
                                          "/usr/lib/systemd/system", "/lib/systemd/system"};

ServiceUnitResult failure(int error, const std::string& message)
{
    return {error, message};
}

ServiceUnitResult failure(int error, const std::string& step, const std::string& path)
{
    return {error, step + " " + path + ": " + errnoText(error)};
}

std::string unitFileName()
{
    return std::string(kServiceName) + ".service";
}

std::string linkPath(const ServiceUnitPlace& place)
{
    return place.folder + "/" + kWantsFolder + "/" + unitFileName();
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// systemd expands "%" specifiers in every path setting.
std::string escapeSpecifiers(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += '%';
        out += c;
    }
    return out;
}

// One double-quoted word of a command line (its text holds no quote or
// backslash: see safeForSystemd). The executable is taken literally; later
// words also expand "$" variables, so theirs are doubled.
std::string commandWord(const std::string& word, bool expandsVariables)
{
    std::string out = "\"";
    for (char c : escapeSpecifiers(word)) {
        if (c == '$' && expandsVariables)
            out += '$';
        out += c;
    }
    return out + "\"";
}

// systemd refuses a program path holding quotes, backslashes or control
// characters, and a unit file cannot carry a line break at all.
bool safeForSystemd(const std::string& text)
{
    for (unsigned char c : text)
        if (c < ' ' || c == 0x7f || c == '"' || c == '\'' || c == '\\')
            return false;
    return true;
}

std::string execStartOf(const std::string& unit)
{
    const std::string key = "ExecStart=";
    std::size_t at = unit.rfind("\n" + key);
    if (at != std::string::npos)
        ++at;
    else if (unit.compare(0, key.size(), key) == 0)
        at = 0;
    else
        return "(no ExecStart)";
    const std::size_t end = unit.find('\n', at);
    return unit.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

std::string userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);  // systemd takes a numeric id as well
}

// A unit masked by systemctl mask: a link to /dev/null in its place.
bool isMasked(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(path, ec) && std::filesystem::read_symlink(path, ec) == "/dev/null";
}

bool existsAsLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool sameFolder(const std::string& a, const std::string& b)
{
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(a, ea);
    const auto cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

// The texts this program has written, oldest first: a unit holding one of
// them for the same folder and user is ours to bring up to date; any other
// text has been edited by hand.
enum class UnitVersion { First, Restarting, Current };

std::string unitText(const std::string& base, const std::string& user, UnitVersion version)
{
    const bool restarting = version != UnitVersion::First;
    std::string text = std::string("[Unit]\n") + "Description=" + kServiceDisplayName + "\n";
    if (restarting)
        // The first checks at boot go out once the network is up. A crash is
        // recovered, but a service that fails again and again stays failed
        // instead of starting for ever.
        text += std::string("Wants=network-online.target\n") + "After=network-online.target\n" +
                "StartLimitIntervalSec=600\n" + "StartLimitBurst=5\n";
    text += "\n[Service]\nType=notify\n";
    if (restarting)
        text += "Restart=on-failure\nRestartSec=10\n";
    // The working folder gets a trailing "/" so that a folder name ending in
    // a blank is not trimmed.
    text += "ExecStart=" + commandWord(base + "/" + kServiceProgramName, false) + " -run " +
            commandWord(base + "/" + kMainProgramName, true) + "\n" + "WorkingDirectory=" + escapeSpecifiers(base) +
            "/\n" + "User=" + escapeSpecifiers(user) + "\n";
    // The service user owns the program folder (orv writes its files there)
    // and so could put any program in orv's place: a capability given to
    // orv would be given to whatever it put there. ICMP checks go through
    // the unprivileged echo socket of net.ipv4.ping_group_range instead.
    if (version != UnitVersion::Current)
        text += "AmbientCapabilities=CAP_NET_RAW\n";
    // The stop signal goes to orvservice alone, which closes orv in order.
    text += std::string("KillMode=mixed\n") + "TimeoutStopSec=40\n" + "\n" + "[Install]\n" +
            "WantedBy=multi-user.target\n";
    return text;
}


// The link in "multi-user.target.wants/"; `made` tells whether it was not
// there before.
ServiceUnitResult enable(const ServiceUnitPlace& place, bool& made)
{
    made = false;
    const std::string wants = place.folder + "/" + kWantsFolder;
    const std::string link = linkPath(place);
    if (const int error = makeFolder(wants, 0755); error != 0 && error != EEXIST)
        return failure(error, "Cannot make the folder", wants);
    // Relative, as it stays right when the whole tree is looked at from
    // another root (systemctl --root, an image being prepared).
    if (::symlink(("../" + unitFileName()).c_str(), link.c_str()) == 0) {
        made = true;
    } else if (errno != EEXIST) {
        const int error = errno;
        return failure(error, "Cannot enable the service with the link", link);
    }
    return {};
}

ServiceUnitResult reloadSystemd(const ServiceUnitPlace& place)
{
    if (!place.reloadSystemd)
        return {};
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0)
        return failure(-r, "systemd cannot be reached to reload its units: " + errnoText(-r));
    sd_bus_error error = SD_BUS_ERROR_NULL;
    r = sd_bus_call_method(bus, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                           "org.freedesktop.systemd1.Manager", "Reload", &error, nullptr, "");
    ServiceUnitResult result;
    if (r < 0)
        result = failure(-r, "systemd did not reload its units: " +
                                 (error.message ? std::string(error.message) : errnoText(-r)));
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result;
}

} // namespace

ServiceUnitPlace defaultServiceUnitPlace()
{
    ServiceUnitPlace place;
    const char* folder = std::getenv("ORV_UNIT_DIR");
    place.folder = withoutTrailingSlashes(folder && *folder ? folder : kDefaultUnitFolder);
    if (sd_booted() > 0)
        for (const char* system : kSystemUnitFolders)
            if (sameFolder(place.folder, system))
                place.reloadSystemd = true;
    return place;
}

std::string serviceUnitPath(const ServiceUnitPlace& place)
{
    return place.folder + "/" + unitFileName();
}

ServiceUnitResult serviceUnitText(const std::string& programFolder, const std::string& user, std::string& text)
{
    const std::string folder = withoutTrailingSlashes(programFolder);
    if (folder.empty() || folder[0] != '/')
        return failure(EINVAL, "The program folder \"" + folder + "\" is no absolute path");
    if (!safeForSystemd(folder) || !safeForSystemd(user))
        return failure(EINVAL, "The program folder's path \"" + folder +
                                   "\" holds a line break, another control character, a quote or a backslash, "
                                   "which systemd does not take in a service's program path");
    // systemd reads a unit as UTF-8 and ignores a setting that is not: the
    // service would be installed and never start.
    if (!isUtf8(folder) || !isUtf8(user))
        return failure(EINVAL, "The program folder's path \"" + folder +
                                   "\" is not valid UTF-8, which systemd does not take in a service's program path");
    text = unitText(folder == "/" ? "" : folder, user, UnitVersion::Current);
    return {};
}

ServiceUnitResult installServiceUnit(const std::string& programFolder, ExistingUnit existing,
                                     const ServiceUnitPlace& place)
{
    const std::string folder = withoutTrailingSlashes(programFolder);
    struct stat folderState {};
    if (::stat(folder.c_str(), &folderState) != 0)
        return failure(errno, "Cannot read the program folder", programFolder);
    // A unit whose program is missing would only fail at every start.
    const std::string orv = folder + "/" + kMainProgramName;
    struct stat orvState {};
    if (::stat(orv.c_str(), &orvState) != 0 || !S_ISREG(orvState.st_mode))
        return failure(ENOENT, std::string("There is no program ") + kMainProgramName + " in " + programFolder +
                                   " for the service to start: install " + kServiceProgramName + " beside it");
    if ((orvState.st_mode & 0111) == 0)
        return failure(EACCES, "The program " + orv + " is not executable, so the service could not start it");
    const std::string user = userName(folderState.st_uid);
    std::string text;
    if (ServiceUnitResult made = serviceUnitText(programFolder, user, text); !made.ok())
        return made;

    const std::string file = serviceUnitPath(place);
    if (isMasked(file))
        return failure(EEXIST, "The service " + std::string(kServiceName) + " is masked: its unit file " + file +
                                   " links to /dev/null; unmask it first (systemctl unmask " + kServiceName + ")");
    if (existsAsLink(file)) {
        std::string present;
        if (!readWholeFile(file, present))
            return failure(errno ? errno : EIO, "Cannot read the unit file", file);
        if (execStartOf(present) != execStartOf(text))
            return failure(EEXIST, "The unit file " + file + " holds another " + kServiceName +
                                       " service, which starts " + execStartOf(present) + "; uninstall it first");
        if (existing == ExistingUnit::Refuse)
            return failure(EEXIST, "The service " + std::string(kServiceName) + " is already installed: " + file);
        bool changed = false;
        std::string note;
        if (present != text) {
            const std::string base = folder == "/" ? "" : folder;
            const bool earlier = present == unitText(base, user, UnitVersion::First) ||
                                 present == unitText(base, user, UnitVersion::Restarting);
            if (earlier) {
                // Ours, written by an earlier version: brought up to date.
                if (const int error = writeFileWithExactMode(file, text, 0644))
                    return failure(error, "Cannot write the unit file", file);
                changed = true;
            } else {
                note = "The unit file " + file + " has been edited since " + kServiceProgramName +
                       " wrote it, and is kept as it is; to have it written anew, uninstall the service and "
                       "install it again (the edits are lost then)";
            }
        }
        // Whoever disabled it, install leaves the service enabled.
        bool linked = false;
        if (ServiceUnitResult enabled = enable(place, linked); !enabled.ok())
            return enabled;
        if (changed || linked)
            if (ServiceUnitResult reloaded = reloadSystemd(place); !reloaded.ok())
                return reloaded;
        return {0, note};
    }

    if (const int error = writeFileWithExactMode(file, text, 0644))
        return failure(error, "Cannot write the unit file", file);
    bool linked = false;
    if (ServiceUnitResult enabled = enable(place, linked); !enabled.ok()) {
        ::unlink(file.c_str());
        return enabled;
    }
    // Undone when systemd cannot take it: installing again would find the
    // unit in place and never ask for the reload.
    ServiceUnitResult reloaded = reloadSystemd(place);
    if (!reloaded.ok()) {
        ::unlink(linkPath(place).c_str());
        ::unlink(file.c_str());
    }
    return reloaded;
}

std::string serviceAccount(const std::string& programFolder)
{
    struct stat st {};
    if (::stat(withoutTrailingSlashes(programFolder).c_str(), &st) != 0)
        return "root";
    return userName(st.st_uid);
}

namespace {

// Empty when systemd was asked to reload its units; else what the user
// must do before systemd knows of the change, `then` saying what for.
std::string reloadNote(const ServiceUnitPlace& place, const char* then)
{
    if (place.reloadSystemd)
        return {};
    const std::string why = sd_booted() > 0 ? "it does not read units from " + place.folder
                                            : std::string("it does not run on this computer");
    return "\nsystemd was not asked to reload its units (" + why +
           "): run \"systemctl daemon-reload\" where it reads them " + then + ".";
}

} // namespace

std::string serviceRightsText(const std::string& account)
{
    // The unit bounds no capability: root keeps all of its own.
    return account == "root" ? std::string("with all of root's rights (the folder of a service that should run "
                                           "without them belongs to another account)")
                             : std::string("without capabilities");
}

std::string serviceInstalledText(const std::string& programFolder, const ServiceUnitPlace& place)
{
    const std::string folder = withoutTrailingSlashes(programFolder);
    return std::string("The service ") + kServiceName + " is installed (" + serviceUnitPath(place) +
           ") and starts with the computer: it runs " + folder + "/" + kMainProgramName + " as " +
           serviceAccount(folder) + ", the owner of the program folder, " + serviceRightsText(serviceAccount(folder)) +
           ". Start it now with \"systemctl start " + kServiceName + "\"." +
           reloadNote(place, "before starting the service");
}

std::string serviceRemovedText(const ServiceUnitPlace& place)
{
    return std::string("The service ") + kServiceName + " is uninstalled: " + serviceUnitPath(place) +
           " is removed. A running service goes on until it is stopped (\"systemctl stop " + kServiceName + "\")." +
           reloadNote(place, "so that systemd forgets the service");
}

ServiceUnitResult uninstallServiceUnit(MissingUnit missing, const ServiceUnitPlace& place)
{
    const std::string file = serviceUnitPath(place);
    const std::string link = linkPath(place);
    const bool hasFile = existsAsLink(file);
    if (!hasFile && !existsAsLink(link)) {
        if (missing == MissingUnit::Refuse)
            return failure(ENOENT, "The service " + std::string(kServiceName) + " is not installed: no " + file);
        return {};
    }
    if (::unlink(link.c_str()) != 0 && errno != ENOENT)
        return failure(errno, "Cannot remove the link", link);
    if (hasFile && ::unlink(file.c_str()) != 0 && errno != ENOENT)
        return failure(errno, "Cannot remove the unit file", file);
    // The drop-ins ("systemctl edit") belong to the unit: left behind, they
    // would change the next install's service without a word.
    const std::string dropIns = file + ".d";
    std::error_code ec;
    std::filesystem::remove_all(dropIns, ec);
    if (ec)
        return failure(ec.value(), "Cannot remove the drop-in folder", dropIns);
    return reloadSystemd(place);
}

} // namespace platform
