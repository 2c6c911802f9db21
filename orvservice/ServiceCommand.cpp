/*
 * Turns orvservice's first argument into a command and carries it out. parseServiceCommand picks
 * Install, Uninstall, Run or Usage. runServiceCommand hands that to the unit installer, the unit
 * remover, or a ServiceMain that runs orv under systemd. Failures go to standard error through
 * ReportMessage, and success notes go to standard output. Each path ends in one of the three exit
 * codes.
 */
#include "orvservice/ServiceCommand.h"

#include "orvservice/ReportMessage.h"
#include "orvservice/ServiceMain.h"

#include "platform/ProgramFolder.h"
#include "platform/ServiceUnit.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Each byte goes through unsigned char, so a byte above 127 never reaches tolower as a negative
// value, which tolower does not accept.
std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool startedBySystemd()
{
    // A non-empty NOTIFY_SOCKET is the only sign of a start by systemd; one that is set but empty
    // counts as absent.
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return socket && *socket;
}

int runService(int argc, const char* const* argv)
{
    if (!startedBySystemd()) {
        ReportMessage(std::string("\"run\" is the form systemd starts, and this process was not started by systemd "
                                  "(NOTIFY_SOCKET is not set). Install the service with \"") +
                      platform::kServiceProgramName + " install\" and start it with \"systemctl start " +
                      platform::kServiceName + "\".");
        return kExitFailure;
    }
    // "orvservice run <path>" gives argc 3 with the path in argv[2]. A missing or empty path is a
    // usage error (exit 2), not a failure.
    if (argc < 3 || !argv[2] || !*argv[2]) {
        ReportMessage("\"run\" needs the path of orv after it");
        return kExitUsage;
    }
    // waitsFromEnvironment reads the three wait overrides here, just before orv is started and
    // watched.
    return ServiceMain(argv[2], ServiceMain::waitsFromEnvironment()).run();
}

} // namespace

ServiceCommand parseServiceCommand(int argc, const char* const* argv)
{
    if (argc < 2 || !argv[1])
        return ServiceCommand::Usage;
    std::string word = lowerCase(argv[1]);
    // Only one leading "-" or "/" is dropped, so "-Install", "/i" and "install" match. "--install"
    // still starts with "-" after the drop and falls to Usage.
    if (!word.empty() && (word[0] == '-' || word[0] == '/'))
        word.erase(0, 1);
    if (word == "install" || word == "i")
        return ServiceCommand::Install;
    if (word == "uninstall" || word == "u")
        return ServiceCommand::Uninstall;
    if (word == "run")
        return ServiceCommand::Run;
    return ServiceCommand::Usage;
}

std::string usageText()
{
    return std::string("Usage:\n") + platform::kServiceProgramName + " [ -install | -uninstall ]";
}

int InstallService()
{
    const std::string folder = platform::programFolder();
    if (folder.empty()) {
        ReportMessage("Cannot tell the folder of this program");
        return kExitFailure;
    }
    const platform::ServiceUnitResult result =
        platform::installServiceUnit(folder, platform::ExistingUnit::SameTextIsSuccess);
    // A result may carry a message and still be ok. The message is reported either way, and only
    // ok() decides the exit code.
    if (!result.message.empty())
        ReportMessage(result.message);
    if (!result.ok())
        return kExitFailure;
    // A unit kept as the administrator edited it may run another account or
    // other rights than the installed text would say: the note is all.
    if (result.message.empty())
        std::printf("%s\n", platform::serviceInstalledText(folder).c_str());
    return kExitSuccess;
}

int UninstallService()
{
    // A missing unit counts as success, so uninstalling twice exits 0 both times.
    const platform::ServiceUnitResult result = platform::uninstallServiceUnit(platform::MissingUnit::IsSuccess);
    if (!result.ok()) {
        ReportMessage(result.message);
        return kExitFailure;
    }
    std::printf("%s\n", platform::serviceRemovedText().c_str());
    return kExitSuccess;
}

int runServiceCommand(int argc, const char* const* argv)
{
    // Each command's own function chooses its exit code. Only Usage falls through to the usage
    // text, which goes to standard error with exit code 2.
    switch (parseServiceCommand(argc, argv)) {
    case ServiceCommand::Install:
        return InstallService();
    case ServiceCommand::Uninstall:
        return UninstallService();
    case ServiceCommand::Run:
        return runService(argc, argv);
    case ServiceCommand::Usage:
        break;
    }
    std::fprintf(stderr, "%s\n", usageText().c_str());
    return kExitUsage;
}
