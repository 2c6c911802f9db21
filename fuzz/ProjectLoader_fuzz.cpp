// libFuzzer target over the project loader: any bytes as a project file.
// Besides crashes and sanitizer reports it checks that whatever loads is
// saved as a file that loads again, and that saving that one again gives
// the same bytes.
#include "common/LCError.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "project/LNConnectorList.h"
#include "model/LNTreeInterface.h"
#include "project/QplProject.h"
#include "project/QplProjectMapView.h"
#include "project/QplProjectTreeView.h"
#include "project/QplProjectUser.h"

#include <ace/Log_Msg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Views : public QplProjectMapView, public QplProjectTreeView, public QplProjectUser
{
public:
    explicit Views(LNTreeInterface& facade) : facade_(facade) {}
    void reset() override
    {
        connectors_.deleteAll();
        facade_.resetTree();
        facade_.createRoots();
    }
    LNConnectorList& connectors() override { return connectors_; }
    void rebuild() override {}
    std::string chooseFileToOpen(const std::string&, const std::string&) override { return {}; }
    std::string chooseFileToSave(const std::string&, const std::string&) override { return {}; }
    void showWarning(const std::string&, const std::string&) override {}
    bool askYesNo(const std::string&, const std::string&) override { return false; }

private:
    LNTreeInterface& facade_;
    LNConnectorList connectors_;
};

struct World
{
    LCOptions options{"/nonexistent-orvanta-fuzz"};
    LCLanguage language{options};
    LNTreeInterface facade{nullptr, &options, &language};
    Views views{facade};
    QplProject project{&facade, &views, &views, &views, &options, &language};

    World()
    {
        options.setInt("map_width", 800);
        options.setInt("map_height", 600);
        facade.createRoots();
    }
    ~World() { views.connectors().deleteAll(); }
};

[[noreturn]] void finding(const char* what, const std::string& a, const std::string& b)
{
    std::fprintf(stderr, "%s\n--- first\n%s\n--- second\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World* world = [] {
        // Skipped elements and new ids are logged; millions of lines would
        // only slow the run down.
        ACE_LOG_MSG->priority_mask(0, ACE_Log_Msg::PROCESS);
        return new World;
    }();
    QplProject& p = world->project;
    if (p.openText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml") != QplProject::Done)
        return 0;
    std::string first;
    try {
        first = p.toXml();
    } catch (const LCError&) {
        return 0;  // a value too long to store: the save is refused, by design
    }
    if (p.openText(first, "fuzz.xml") != QplProject::Done)
        finding("a saved project does not load again", first, {});
    // The first save may still normalise (a time-out of 0 is read back as
    // 30); from the second on nothing may change.
    const std::string second = p.toXml();
    if (p.openText(second, "fuzz.xml") != QplProject::Done)
        finding("a saved project does not load again", second, {});
    const std::string third = p.toXml();
    if (second != third)
        finding("saving twice gives different files", second, third);
    return 0;
}
