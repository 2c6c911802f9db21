/*
 * Runs the message-box action against FakeDesktop and checks what it was asked to show and what
 * each run recorded.
 */
#include "actions/LNAAlertMsg.h"

#include "support/ActionRun.h"

#include <gtest/gtest.h>

namespace {

TEST(LNAAlertMsg, ShowsTheExpandedTextUnderTheCaptionWithTheTypesIcon)
{
    ActionHost host;
    FakeDesktop desktop;
    struct Case { const char* type; int icon; };
    // Only the type "error" gives the critical icon here; "Warning" and no type at all both give
    // the information icon.
    const Case cases[] = {{"error", LNUserAlerts::IconCritical}, {"Warning", LNUserAlerts::IconInformation}, {nullptr, LNUserAlerts::IconInformation}};
    int n = 0;
    for (const Case& c : cases) {
        LNAction::Params p{{"message", "%MONITOR_NAME% %MONITOR_COLOR%"}, {"caption", "%MONITOR_NAME%"}};
        if (c.type)
            p["type"] = c.type;
        LNAction* a = host.add(ActionAlertMsg, "box " + std::to_string(n++), p);
        host.run(a);
        EXPECT_EQ(a->result(), "web01 RED");
        EXPECT_FALSE(a->isError());
    }
    const auto shown = desktop.messages();
    ASSERT_EQ(shown.size(), 3u);
    // Boxes come back in run order, so shown[i] lines up with cases[i].
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].title, "%MONITOR_NAME%") << "the caption is never expanded";
        EXPECT_EQ(shown[i].text, "web01 RED");
        EXPECT_EQ(shown[i].icon, cases[i].icon);
    }
}

TEST(LNAAlertMsg, ABoxNobodyCanCloseOrTheProgramsEndFailsTheRun)
{
    ActionHost host;
    struct Case { int answer; const char* result; };
    const Case cases[] = {
        {LNUserAlerts::MessageNoDesktop, "No desktop to show the message box."},
        {LNUserAlerts::MessageAbandoned, "Program is closing."},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The fake gives c.answer to every box and is gone at the end of each pass, so the last
        // run below has no fake to answer it.
        FakeDesktop desktop(c.answer);
        const std::string name = "unseen box " + std::to_string(n++);
        host.run(host.add(ActionAlertMsg, name, {{"message", "x"}}));
        const auto records = recordsOf(name);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].value("IS_ERROR"), "true");
        EXPECT_EQ(records[0].value("RESULT"), c.result);
    }
    // No windows at all: the built-in answer.
    host.run(host.add(ActionAlertMsg, "windowless box", {{"message", "x"}}));
    EXPECT_EQ(recordsOf("windowless box").at(0).value("RESULT"), "No desktop to show the message box.");
}

} // namespace
