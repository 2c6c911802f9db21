// What the options dialog needs to register the service program: write and
// enable the unit that runs orv from a program folder, remove it again, and
// name the account it runs under. Neither call starts or stops anything.
// GUI thread (the calls block the dialog until they return).
#pragma once

#include "platform/ServiceUnit.h"

#include <string>

class ServiceRegistrar
{
public:
    struct Result
    {
        int error = 0;        // 0, or an errno value (EEXIST, ENOENT, EACCES, ...)
        std::string detail;   // what failed, naming the file; may be empty
        bool ok() const { return error == 0; }
    };

    virtual ~ServiceRegistrar() = default;

    // An existing registration is a failure (EEXIST) and stays as it is.
    virtual Result install(const std::string& programFolder) = 0;
    // A missing registration is a failure (ENOENT).
    virtual Result uninstall() = 0;
    // The account the service would run the program under.
    virtual std::string account(const std::string& programFolder) const = 0;
    // What the user is told after an install or uninstall that succeeded.
    virtual std::string installedText(const std::string& programFolder) const
    {
        return platform::serviceInstalledText(programFolder);
    }
    virtual std::string removedText() const { return platform::serviceRemovedText(); }

    // The registrar the options dialog uses unless given another. Never null.
    static ServiceRegistrar& standard();
};
