#include "actions/LNAAlertPopup.h"

#include "support/ActionRun.h"

#include <gtest/gtest.h>

namespace {

TEST(LNAAlertPopup, ShowsTheExpandedTextTitledWithTheProductForItsTime)
{
    ActionHost host;
    FakeDesktop desktop;
    struct Case { const char* timeout; std::int64_t ms; };
    const Case cases[] = {{nullptr, 10000}, {"", 10000}, {"3", 3000}, {"0", 0}, {"never", 0}};
    int n = 0;
    for (const Case& c : cases) {
        LNAction::Params p{{"message", "%MONITOR_NAME% down"}};
        if (c.timeout)
            p["timeout"] = c.timeout;
        LNAction* a = host.add(ActionAlertPopup, "balloon " + std::to_string(n++), p);
        host.run(a);
        EXPECT_EQ(a->result(), "web01 down");
    }
    const auto shown = desktop.balloons();
    ASSERT_EQ(shown.size(), 5u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].title, "Orvanta");
        EXPECT_EQ(shown[i].text, "web01 down");
        EXPECT_EQ(shown[i].icon, LNUserAlerts::BalloonInfo);
        EXPECT_EQ(shown[i].milliseconds, cases[i].ms);
    }
}

TEST(LNAAlertPopup, NoDesktopOrTheProgramsEndFailsTheRun)
{
    ActionHost host;
    const std::pair<int, const char*> cases[] = {
        {LNUserAlerts::BalloonNoDesktop, "No desktop to show the balloon."},
        {LNUserAlerts::BalloonAbandoned, "Program is closing."},
    };
    int n = 0;
    for (const auto& [answer, text] : cases) {
        FakeDesktop desktop(LNUserAlerts::MessageClosed, answer);
        const std::string name = "lost balloon " + std::to_string(n++);
        host.run(host.add(ActionAlertPopup, name, {{"message", "x"}}));
        const auto records = recordsOf(name);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].value("IS_ERROR"), "true");
        EXPECT_EQ(records[0].value("RESULT"), text);
    }
}

} // namespace
