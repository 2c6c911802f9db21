// Monitors taken out of the engine while their checks run: nothing of a
// removed monitor is touched after its future is set (ASan watches the
// freed monitors), and no socket is left behind.
#include "support/EngineTest.h"
#include "HeldLookup.h"

#include <map>
#include <string>

namespace {

using Peer = ScriptedPeer;

struct Phase
{
    const char* name;
    std::vector<Peer::Step> script;
    Peer::Mode mode;
    bool reads;  // the peer accepts, so the check is reading when removed
};

} // namespace

class QplAoProxyTest : public EngineTest
{
};

TEST_F(QplAoProxyTest, RemoveMonitorWhileCheckRuns)
{
    const Phase phases[] = {
        {"during connect", {}, Peer::Mode::NeverAccept, false},
        {"during read", {Peer::silent()}, Peer::Mode::Serve, true},
    };
    const int kBatches = 10;
    const int kBatch = 100;
    // Each monitor of a batch on a device of its own, known by a name that
    // leads to the peer: the checks of a crowd to one host start a few at a
    // time, and these must all be under way at once.
    std::map<std::string, std::string> names;
    for (int i = 0; i < kBatch; ++i)
        names["peer-" + std::to_string(i) + ".test"] = "127.0.0.1";
    HeldLookup lookup(names);
    ProcessLookupScope scope(lookup);
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        Peer peer(phase.script, phase.mode);
        std::vector<std::unique_ptr<LNDevice>> hosts;
        for (int i = 0; i < kBatch; ++i) {
            hosts.push_back(std::make_unique<LNDevice>(nextId++, group.get(), "device", "127.0.0.1"));
            hosts.back()->setHostName("peer-" + std::to_string(i) + ".test");
            hosts.back()->setAutoResolve(true);
        }
        const int files = openFiles();
        for (int batch = 0; batch < kBatches; ++batch) {
            std::vector<std::unique_ptr<LNMonitor>> batchMonitors;
            for (int i = 0; i < kBatch; ++i) {
                auto m = std::make_unique<LNMonitor>(nextId++, hosts[static_cast<std::size_t>(i)].get(), "m", MonitorTcp, 3600);
                m->setTimeout(30);
                m->setParam("serverPort", std::to_string(peer.port()));
                proxy->add_handler(m.get(), true);
                batchMonitors.push_back(std::move(m));
            }
            for (auto& m : batchMonitors)
                ASSERT_TRUE(waitForBegin(m.get()));
            if (phase.reads) {
                for (int i = 0; i < kBatch; ++i)
                    ASSERT_TRUE(peer.waitForReceived(batch * kBatch + i, "Test handshake\r\n"));
            }
            std::vector<ACE_Future<int>> removed;
            for (auto& m : batchMonitors)
                removed.push_back(proxy->remove_handler(m.get(), ElementMonitor));
            for (auto& f : removed) {
                int value = 0;
                ASSERT_TRUE(waitFuture(f, value));
            }
            for (auto& m : batchMonitors) {
                EXPECT_EQ(m->runState(), RunStopped);
                EXPECT_EQ(m->statistics().countedChecks(), 0);
            }
            batchMonitors.clear();  // freed, as the tree facade frees them
        }
        if (phase.reads) {
            ASSERT_TRUE(sink.waitUntil([&] { return peer.finished() == peer.connections(); }));
        }
        EXPECT_EQ(openFiles(), files);
    }
}
