#include "common/LCDialogDefaults.h"

#include <gtest/gtest.h>

namespace {

TEST(LCDialogDefaults, HoldsTheFortyStartingValues)
{
    const LCDialogDefaults defaults;
    EXPECT_EQ(defaults.entries().size(), 40u);
    // Each prefix's entries belong to its dialog; none begins with a window
    // key, so "DevicePropWindow" only resets a dialog.
    for (const auto& [key, value] : defaults.entries()) {
        const std::string prefix = key.substr(0, 2);
        EXPECT_TRUE(prefix == "MP" || prefix == "AP" || prefix == "DP" || prefix == "GP") << key;
        EXPECT_NE(key.rfind("DevicePropWindow", 0), 0u) << key;
    }
}

TEST(LCDialogDefaults, NewElementsStartAsTheUserExpects)
{
    struct Case { const char* key; const char* value; };
    const Case cases[] = {
        {"MPedtMonitorName", "New Monitor"}, {"MPedtRetryCountICMP", "2"}, {"MPedtTTL", "64"},
        {"MPedtPacketSize", "32"},           {"MPchbCheckOnCreation", "true"}, {"APtiRed", "true"},
        {"APtiGreen", "false"},              {"APchbRunsRepeatedly", "false"}, {"APchbRunsOnStartup", "false"},
        {"APedtMessageCaption", "Orvanta"},  {"DPedtDeviceName", "New Device"}, {"DPedtIPAddress", "0.0.0.0"},
        {"GPedtGroupName", "New Group"},     {"MPtiFEDown", ""},                {"DevicePropWindowedtDeviceName", ""},
        // VBScript does not run here: a new script action is JScript.
        {"APradESJScript", "true"},          {"APradESVBScript", ""},
    };
    const LCDialogDefaults defaults;
    for (const Case& c : cases)
        EXPECT_EQ(defaults.value(c.key), c.value) << c.key;
}

} // namespace
