// orvservice's command line: install or uninstall the service unit, or run
// orv as the service systemd starts. The first argument decides, in any
// letter case and with at most one leading "-" or "/". Main thread.
#pragma once

#include <string>

enum class ServiceCommand { Usage, Install, Uninstall, Run };

// Exit codes of the program.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

ServiceCommand parseServiceCommand(int argc, const char* const* argv);

// "Usage:\norvservice [ -install | -uninstall ]".
std::string usageText();

// Registers the service for orv beside this program; a unit this program
// wrote before counts as done. The exit code.
int InstallService();
// Removes it; a missing unit counts as removed. The exit code.
int UninstallService();

// Does what the command line asks and gives the exit code.
int runServiceCommand(int argc, const char* const* argv);
