#include "forms/ServiceRegistrar.h"

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Stands in until the service program's registrar is linked in: every
// change fails with a clear text, so nothing pretends to be registered.
class MissingRegistrar final : public ServiceRegistrar
{
public:
    Result install(const std::string&) override { return unavailable(); }
    Result uninstall() override { return unavailable(); }
    std::string account(const std::string& programFolder) const override
    {
        struct stat st {};
        if (::stat(programFolder.c_str(), &st) != 0)
            return "root";
        std::vector<char> buffer(16384);
        passwd entry {};
        passwd* found = nullptr;
        if (::getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
            return found->pw_name;
        return std::to_string(st.st_uid);
    }

private:
    static Result unavailable() { return {ENOSYS, "The service registration is not built into this program"}; }
};

} // namespace

ServiceRegistrar& ServiceRegistrar::standard()
{
    static MissingRegistrar registrar;
    return registrar;
}
