/*
 * Runs the balloon action against FakeDesktop and checks the balloons it shows and each run's
 * result.
 */
#include "actions/LNAAlertPopup.h"

#include "support/ActionRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(LNAAlertPopup, ShowsTheExpandedTextTitledWithTheProductForItsTime)
{
    ActionHost host;
    FakeDesktop desktop;
    // A stored time that is no written number fails the run with the
    // reason and shows nothing, rather than a balloon for some other time.
    struct Case { const char* timeout; std::int64_t ms; const char* result; };
    // No timeout or an empty one gives 10000 ms; a number is taken as seconds, so "3" gives 3000
    // and "0" gives 0; ms of -1 marks a case that shows no balloon.
    const Case cases[] = {
        {nullptr, 10000, "web01 down"},
        {"", 10000, "web01 down"},
        {"3", 3000, "web01 down"},
        {"0", 0, "web01 down"},
        {"never", -1, "The time the message is shown \"never\" is not a whole number."},
        {"3x", -1, "The time the message is shown \"3x\" is not a whole number."},
    };
    std::vector<std::int64_t> wanted;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout ? c.timeout : "(none)");
        LNAction::Params p{{"message", "%MONITOR_NAME% down"}};
        if (c.timeout)
            p["timeout"] = c.timeout;
        LNAction* a = host.add(ActionAlertPopup, "balloon " + std::to_string(n++), p);
        host.run(a);
        EXPECT_EQ(a->result(), c.result);
        // Only cases that show a balloon add their time, so wanted stays in step with the balloons
        // in order.
        if (c.ms >= 0)
            wanted.push_back(c.ms);
    }
    const auto shown = desktop.balloons();
    ASSERT_EQ(shown.size(), wanted.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The title is fixed; only the text comes from the message.
        EXPECT_EQ(shown[i].title, "Orvanta");
        EXPECT_EQ(shown[i].text, "web01 down");
        EXPECT_EQ(shown[i].icon, LNUserAlerts::BalloonInfo);
        EXPECT_EQ(shown[i].milliseconds, wanted[i]);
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
        // Only the balloon answer changes between cases; the message-box answer is there as the
        // first argument of the fake.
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
