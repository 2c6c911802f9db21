#include "model/LNMonitorEdit.h"

#include "model/LNMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

LNMonitorEdit editNamed(const std::string& tag, int interval)
{
    LNMonitorEdit edit;
    edit.name = "monitor " + tag;
    edit.description = "described " + tag;
    edit.kind = 2;
    edit.interval = interval;
    edit.timeout = interval - 5;
    edit.params = {{"serverPort", tag == "a" ? "7" : "8080"}, {"request", "/" + tag}};
    return edit;
}

TEST(LNMonitorEdit, WritesEverySettingAndKeepsOtherKeys)
{
    LNMonitor monitor(3, nullptr, "old", 15, 60);
    monitor.setParam("name", "data/file");
    LNMonitorEdit edit = editNamed("a", 300);
    edit.applyTo(monitor);
    EXPECT_EQ(monitor.name(), "monitor a");
    EXPECT_EQ(monitor.description(), "described a");
    EXPECT_EQ(monitor.monitorKind(), 2);
    EXPECT_EQ(monitor.interval(), 300);
    EXPECT_EQ(monitor.timeout(), 295);
    // An earlier kind's key stays: the dialog never removes one.
    EXPECT_EQ(monitor.params(), (std::map<std::string, std::string>{
                                    {"name", "data/file"}, {"serverPort", "7"}, {"request", "/a"}}));

    // Without a kind (a kind the dialog has no page for) the kind stays.
    LNMonitorEdit keep = editNamed("b", 120);
    keep.kind.reset();
    LNMonitor other(4, nullptr, "round trip", 101, 60);
    keep.applyTo(other);
    EXPECT_EQ(other.monitorKind(), 101);
    EXPECT_EQ(other.getParam("request"), "/b");
}

// Checks read the monitor while the dialog applies: whoever reads under the
// monitor's lock sees one edit whole, never the name of one and the
// parameters of the other.
TEST(LNMonitorEdit, ReadersAmidEditsSeeOneEditWhole)
{
    LNMonitor monitor(5, nullptr, "m", 2, 60);
    editNamed("a", 60).applyTo(monitor);
    const LNMonitorEdit edits[] = {editNamed("a", 60), editNamed("b", 3600)};
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                std::string name, port, request;
                int interval = 0;
                monitor.editSettings([&] {
                    name = monitor.name();
                    interval = monitor.interval();
                    port = monitor.getParam("serverPort");
                    request = monitor.getParam("request");
                });
                const bool isA = name == "monitor a" && interval == 60 && port == "7" && request == "/a";
                const bool isB = name == "monitor b" && interval == 3600 && port == "8080" && request == "/b";
                if (!isA && !isB)
                    ++torn;
                // What a check asks for outside the lock must be safe too.
                (void)monitor.servicePort();
                ++reads;
            }
        });
    }
    for (int i = 0; i < 2000 || reads.load() < 200; ++i)
        edits[i % 2].applyTo(monitor);
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

} // namespace
