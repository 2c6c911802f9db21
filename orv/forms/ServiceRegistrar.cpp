#include "forms/ServiceRegistrar.h"

#include "platform/ServiceUnit.h"

#include <string>

namespace {

// The service program's own registrar, so both write the same unit. Unlike
// orvservice's command line, the dialog reports a unit already there and a
// missing one as failures.
class UnitRegistrar final : public ServiceRegistrar
{
public:
    Result install(const std::string& programFolder) override
    {
        const platform::ServiceUnitResult r =
            platform::installServiceUnit(programFolder, platform::ExistingUnit::Refuse);
        return {r.error, r.message};
    }

    Result uninstall() override
    {
        const platform::ServiceUnitResult r = platform::uninstallServiceUnit(platform::MissingUnit::Refuse);
        return {r.error, r.message};
    }

    // The unit runs the program as the owner of its folder.
    std::string account(const std::string& programFolder) const override
    {
        return platform::serviceAccount(programFolder);
    }
};

} // namespace

ServiceRegistrar& ServiceRegistrar::standard()
{
    static UnitRegistrar registrar;
    return registrar;
}
