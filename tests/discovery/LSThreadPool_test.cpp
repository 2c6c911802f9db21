/*
 * Drives LSThreadPool with ScriptedProbes in place of the network, so each test scripts which
 * addresses answer echo or ARP, which names resolve and which tests block. A Scan bundles ranges,
 * input, probes and a ScanRecorder. Its open builds and starts the pool, and its finish waits for
 * the expected number of final results and then destroys the pool. The tests cover address sets,
 * the order of reports per address, which test decides the method, echo retries, addresses already
 * in the project, missing echo permission, and stopping or destroying the pool while tests are
 * blocked.
 */
#include "discovery/LSThreadPool.h"

#include "support/AddressText.h"
#include "support/EnglishTexts.h"
#include "support/ScanRecorder.h"
#include "ScriptedProbes.h"
#include "model/LNDevice.h"
#include "model/LNGroup.h"
#include "model/LNTreeInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// One scan: its ranges, settings, scripted tests, recorder and pool.
struct Scan
{
    // input.ranges holds pointers into ranges, which is filled once here and never resized, so
    // those pointers stay valid for the Scan's life. Name resolution is off unless a test turns it
    // on.
    explicit Scan(std::initializer_list<LSIPRange> list) : ranges(list)
    {
        for (const LSIPRange& r : ranges)
            input.ranges.push_back(&r);
        input.resolveNames = false;
    }

    // Each call destroys any earlier pool and replaces it. The pool reports to sink and uses
    // probes and texts, members that all outlive it.
    int open(bool both, bool icmpFirst, LNTreeInterface* tree = nullptr)
    {
        pool = std::make_unique<LSThreadPool>(&sink, tree, both, icmpFirst, &probes, &texts.language);
        return pool->open(input);
    }

    // Waits for every final result, then for the workers.
    std::vector<ScanRecorder::Event> finish(std::size_t results)
    {
        EXPECT_TRUE(sink.waitForFinalResults(results));
        // Destroying the pool is what waits for the workers, so the events read next are complete.
        pool.reset();
        return sink.events();
    }

    const LSIPResult* resultOf(const std::vector<ScanRecorder::Event>& events, const std::string& address) const
    {
        for (const auto& e : events)
            if (!e.progress && !e.result.interim && e.text == address)
                return &e.result;
        return nullptr;
    }

    EnglishTexts texts;
    std::vector<LSIPRange> ranges;
    LSInputData input;
    ScriptedProbes probes;
    ScanRecorder sink;
    // Declared last so it is destroyed first, while the sink, probes and texts it points at still
    // exist.
    std::unique_ptr<LSThreadPool> pool;
};

TEST(LSThreadPool, RangesSharingAnEndAddressScanItOnceAndSkipTheNetworkAddress)
{
    Scan scan({{"10.1.2.0", "10.1.2.3"}, {"10.1.2.3", "10.1.2.6"}});
    scan.probes.echoLostBefore[ip("10.1.2.1")] = 0;
    ASSERT_EQ(scan.open(false, true), LSThreadPool::Started);
    EXPECT_EQ(scan.pool->addresses().size(), 7u);
    const auto events = scan.finish(7);

    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.front().progress);
    EXPECT_EQ(events.front().text, "Start");
    EXPECT_EQ(events.front().value, 7);
    EXPECT_EQ(ScanRecorder::finalResults(events).size(), 7u);
    // The silent shared end gets one progress notice and one final result, not two of each.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.text == "10.1.2.3"; }), 2);

    const LSIPResult* network = scan.resultOf(events, "10.1.2.0");
    ASSERT_NE(network, nullptr);
    EXPECT_FALSE(network->alive);
    EXPECT_EQ(network->method, LSIPResult::NoAnswer);
    for (const auto& call : scan.probes.calls())
        EXPECT_NE(call.address, ip("10.1.2.0")) << call.test;
    const LSIPResult* answering = scan.resultOf(events, "10.1.2.1");
    ASSERT_NE(answering, nullptr);
    EXPECT_EQ(answering->method, LSIPResult::Icmp);
    EXPECT_TRUE(answering->alive);
}

TEST(LSThreadPool, AnsweringAddressGetsFirstReportThenProgressThenFinalResult)
{
    Scan scan({{"10.0.0.1", "10.0.0.5"}});
    scan.input.resolveNames = true;
    scan.probes.echoLostBefore[ip("10.0.0.2")] = 0;
    scan.probes.echoLostBefore[ip("10.0.0.4")] = 0;
    scan.probes.names[ip("10.0.0.2")] = "two.example";
    ASSERT_EQ(scan.open(false, true), LSThreadPool::Started);
    const auto events = scan.finish(5);

    for (int n = 1; n <= 5; ++n) {
        const std::string address = "10.0.0." + std::to_string(n);
        SCOPED_TRACE(address);
        std::vector<const ScanRecorder::Event*> mine;
        for (const auto& e : events)
            if (e.text == address)
                mine.push_back(&e);
        // Answering addresses get an interim report, a progress notice and a final result; silent
        // ones get only the last two.
        const bool answers = n == 2 || n == 4;
        ASSERT_EQ(mine.size(), answers ? 3u : 2u);
        std::size_t i = 0;
        if (answers) {
            EXPECT_FALSE(mine[0]->progress);
            EXPECT_TRUE(mine[0]->result.interim);
            EXPECT_EQ(mine[0]->result.info, "Resolving the name...");
            EXPECT_EQ(mine[0]->result.hostName, "");
            i = 1;
        }
        EXPECT_TRUE(mine[i]->progress);
        EXPECT_EQ(mine[i]->value, 0);
        EXPECT_FALSE(mine[i + 1]->progress);
        EXPECT_FALSE(mine[i + 1]->result.interim);
        EXPECT_EQ(mine[i + 1]->result.info, "Done");
        const std::string name = n == 2 ? "two.example" : n == 4 ? address : "";
        EXPECT_EQ(mine[i + 1]->result.hostName, name);
    }
    EXPECT_EQ(events.front().text, "Start");
}

// Describes one single-address scan. both runs the two tests and icmpFirst orders them, echoes and
// arps script the answers, and method and mac give the expected outcome.
struct MethodCase
{
    const char* name;
    bool both;
    bool icmpFirst;
    bool echoes;
    bool arps;
    int method;
    bool mac;
};

TEST(LSThreadPool, MethodAndHardwareAddressFollowTheOrderOfTheTests)
{
    const MethodCase cases[] = {
        {"echo only, answers", false, true, true, true, LSIPResult::Icmp, false},
        {"echo only, silent", false, true, false, true, LSIPResult::NoAnswer, false},
        {"ARP only, answers", false, false, true, true, LSIPResult::Arp, true},
        {"ARP only, silent", false, false, true, false, LSIPResult::NoAnswer, false},
        {"both, echo first, answers both", true, true, true, true, LSIPResult::Icmp, true},
        {"both, echo first, ignores echo", true, true, false, true, LSIPResult::Arp, true},
        {"both, ARP first, answers both", true, false, true, true, LSIPResult::Arp, true},
        {"both, ARP first, echo only", true, false, true, false, LSIPResult::Icmp, false},
        {"both, silent", true, true, false, false, LSIPResult::NoAnswer, false},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan({{"10.0.0.9", "10.0.0.9"}});
        if (c.echoes)
            scan.probes.echoLostBefore[ip("10.0.0.9")] = 0;
        if (c.arps)
            scan.probes.arpAnswers[ip("10.0.0.9")] = "02:00:00:00:00:09";
        ASSERT_EQ(scan.open(c.both, c.icmpFirst), LSThreadPool::Started);
        const auto events = scan.finish(1);
        const LSIPResult* r = scan.resultOf(events, "10.0.0.9");
        ASSERT_NE(r, nullptr);
        // The method is the first test in the run order that got an answer. With both tests the
        // second one still runs, so ARP supplies the hardware address even when echo answered
        // first.
        EXPECT_EQ(r->method, c.method);
        EXPECT_EQ(r->alive, c.method != LSIPResult::NoAnswer);
        EXPECT_EQ(r->mac, c.mac ? "02:00:00:00:00:09" : "");
        const auto calls = scan.probes.calls();
        const bool arpAsked = std::any_of(calls.begin(), calls.end(), [](const auto& k) { return k.test == std::string("arp"); });
        const bool echoAsked = std::any_of(calls.begin(), calls.end(), [](const auto& k) { return k.test == std::string("echo"); });
        // ARP is asked exactly when it is part of the run, either through both or by coming first;
        // echo likewise.
        EXPECT_EQ(arpAsked, c.both || !c.icmpFirst);
        EXPECT_EQ(echoAsked, c.both || c.icmpFirst);
    }
}

TEST(LSThreadPool, AnAddressAnswersWhenAnyEchoOfItsRetryCountAnswers)
{
    struct Case { int lost; int count; bool alive; int requests; };
    // Read as {lost, count, alive, requests}. With 2 of 3 lost, the third request answers. With 3
    // of 3 or 1 of 1 lost, nothing ever answers. With none lost, one request is enough, so sending
    // stops at the first answer.
    const Case cases[] = {{0, 3, true, 1}, {2, 3, true, 3}, {3, 3, false, 3}, {1, 1, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("lost " + std::to_string(c.lost) + " of " + std::to_string(c.count));
        Scan scan({{"10.0.0.9", "10.0.0.9"}});
        scan.input.retryCount = c.count;
        scan.probes.echoLostBefore[ip("10.0.0.9")] = c.lost;
        ASSERT_EQ(scan.open(false, true), LSThreadPool::Started);
        const auto events = scan.finish(1);
        ASSERT_NE(scan.resultOf(events, "10.0.0.9"), nullptr);
        EXPECT_EQ(scan.resultOf(events, "10.0.0.9")->alive, c.alive);
        EXPECT_EQ(scan.probes.echoRequests(ip("10.0.0.9")), c.requests);
    }
}

TEST(LSThreadPool, ProjectAddressesAreMarkedOrSkippedForNewDevicesOnly)
{
    EnglishTexts texts;
    // The tree is declared before the scans, so it outlives every pool that reads it.
    LNTreeInterface tree(nullptr, &texts.options, &texts.language);
    tree.createRoots();
    auto* group = new LNGroup(0, "Office");
    // From here on the tree owns group; the raw pointer only names the parent of the device below.
    const auto at = tree.insertGroup(std::unique_ptr<LNGroup>(group), tree.findById(1));
    ASSERT_NE(at, LNTreeInterface::iterator());
    tree.insertDevice(std::make_unique<LNDevice>(0, group, "known", "10.0.0.2"), at);

    Scan all({{"10.0.0.1", "10.0.0.3"}});
    all.probes.echoLostBefore[ip("10.0.0.2")] = 0;
    ASSERT_EQ(all.open(false, true, &tree), LSThreadPool::Started);
    auto events = all.finish(3);
    ASSERT_NE(all.resultOf(events, "10.0.0.2"), nullptr);
    // Without newOnly the known address is scanned, and its result is marked as existing in the
    // project.
    EXPECT_TRUE(all.resultOf(events, "10.0.0.2")->exists);
    EXPECT_FALSE(all.resultOf(events, "10.0.0.1")->exists);

    Scan fresh({{"10.0.0.1", "10.0.0.3"}});
    fresh.input.newOnly = true;
    ASSERT_EQ(fresh.open(false, true, &tree), LSThreadPool::Started);
    EXPECT_EQ(fresh.pool->addresses(), (std::set<std::uint32_t>{ip("10.0.0.1"), ip("10.0.0.3")}));
    events = fresh.finish(2);
    EXPECT_EQ(events.front().value, 2);
    EXPECT_EQ(fresh.resultOf(events, "10.0.0.2"), nullptr);

    Scan known({{"10.0.0.2", "10.0.0.2"}});
    known.input.newOnly = true;
    // A range that holds only known addresses leaves nothing to scan: open refuses, nothing is
    // reported and the probes are never loaded.
    EXPECT_EQ(known.open(false, true, &tree), LSThreadPool::NothingToScan);
    known.pool.reset();
    EXPECT_TRUE(known.sink.events().empty());
    EXPECT_EQ(known.probes.loads(), 0);
}

TEST(LSThreadPool, WithoutEchoPermissionAnEchoOnlyScanDoesNotStartAndBothMethodsGoOnByArp)
{
    Scan echoOnly({{"10.0.0.1", "10.0.0.4"}});
    echoOnly.probes.icmpAllowed = false;
    // Echo alone without permission is refused, with no events, and whatever open loaded is
    // unloaded again.
    EXPECT_EQ(echoOnly.open(false, true), LSThreadPool::NoIcmp);
    echoOnly.pool.reset();
    EXPECT_TRUE(echoOnly.sink.events().empty());
    EXPECT_EQ(echoOnly.probes.loads(), echoOnly.probes.unloads());

    Scan both({{"10.0.0.1", "10.0.0.4"}});
    both.probes.icmpAllowed = false;
    both.probes.echoLostBefore[ip("10.0.0.3")] = 0;
    both.probes.arpAnswers[ip("10.0.0.3")] = "02:00:00:00:00:03";
    ASSERT_EQ(both.open(true, true), LSThreadPool::Started);
    EXPECT_FALSE(both.pool->icmpUsable());
    const auto events = both.finish(4);
    EXPECT_EQ(both.resultOf(events, "10.0.0.3")->method, LSIPResult::Arp);
    for (const auto& call : both.probes.calls())
        EXPECT_NE(call.test, "echo");
}

// A stop waited until every worker had finished the address it held: with
// echo time-outs of seconds and 20 addresses in hand the window stood still
// for that long. The stop ends the tests in hand and reports "Stop" at once;
// an address whose test was cut short has no result.
TEST(LSThreadPool, StopEndsTheTestsInHandAndReportsStopAtOnce)
{
    struct Case
    {
        const char* name;
        LSIPRange range;
        bool arpFirst;
    };
    const Case cases[] = {
        {"addresses left in the queue, echo in hand", {"10.0.1.1", "10.0.1.100"}, false},
        {"queue already empty, ARP in hand", {"10.0.1.1", "10.0.1.20"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan({c.range});
        scan.probes.hold();  // never released: only the stop ends the tests
        ASSERT_EQ(scan.open(false, !c.arpFirst), LSThreadPool::Started);
        // Every worker is blocked inside a test before the stop.
        ASSERT_TRUE(scan.probes.waitUntilHeld(LSThreadPool::kWorkers));
        scan.pool->stopScan();
        // stopScan has returned while the tests are still held, so the Stop report cannot have
        // waited for them.
        const auto stopped = scan.sink.events();
        ASSERT_FALSE(stopped.empty());
        EXPECT_EQ(stopped.back().text, "Stop");
        EXPECT_TRUE(scan.pool->msg_queue()->is_empty());
        // Every worker's tester was told, and the workers end without a release.
        EXPECT_EQ(scan.probes.cancels(), LSThreadPool::kWorkers);
        scan.pool.reset();
        const auto events = scan.sink.events();
        EXPECT_EQ(events.size(), stopped.size());  // nothing after "Stop"
        EXPECT_EQ(events.front().text, "Start");
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.text == "Stop"; }), 1);
        // No test in hand completed, so no address has a final result, and the probes are unloaded
        // exactly once.
        EXPECT_TRUE(ScanRecorder::finalResults(events).empty());
        EXPECT_EQ(scan.probes.unloads(), 1);
    }
}

// What was found before the stop stays reported; what was in hand is not.
TEST(LSThreadPool, StopKeepsTheResultsAlreadyReported)
{
    Scan scan({{"10.0.1.1", "10.0.1.100"}});
    scan.probes.neverHeld = {ip("10.0.1.5")};
    scan.probes.echoLostBefore[ip("10.0.1.5")] = 0;
    scan.probes.hold();
    ASSERT_EQ(scan.open(false, true), LSThreadPool::Started);
    ASSERT_TRUE(scan.sink.waitForFinalResults(1));
    ASSERT_TRUE(scan.probes.waitUntilHeld(LSThreadPool::kWorkers));
    scan.pool->stopScan();
    scan.pool.reset();
    const auto events = scan.sink.events();
    EXPECT_EQ(events.back().text, "Stop");
    const auto results = ScanRecorder::finalResults(events);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].ip, "10.0.1.5");
    EXPECT_TRUE(results[0].alive);
}

// The pool going while its workers run (the wizard closed under a scan)
// ends their tests as a stop does, without a "Stop", and waits for them.
TEST(LSThreadPool, DeletingThePoolWhileWorkersRunEndsTheirTests)
{
    Scan scan({{"10.0.1.1", "10.0.1.40"}});
    scan.probes.hold();  // never released
    ASSERT_EQ(scan.open(false, true), LSThreadPool::Started);
    ASSERT_TRUE(scan.probes.waitUntilHeld(LSThreadPool::kWorkers));
    // Destruction without stopScan ends the tests, reports no Stop and leaves no result.
    scan.pool.reset();
    const auto events = scan.sink.events();
    EXPECT_TRUE(ScanRecorder::finalResults(events).empty());
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.text == "Stop"; }), 0);
    EXPECT_EQ(scan.probes.unloads(), 1);
}

// A name lookup cannot be cut short: the stop does not wait for it, and the
// pool, going, waits until it is done; its result is not reported.
TEST(LSThreadPool, StopDoesNotWaitForANameLookupInHand)
{
    Scan scan({{"10.0.1.1", "10.0.1.3"}});
    scan.input.resolveNames = true;
    for (const char* a : {"10.0.1.1", "10.0.1.2", "10.0.1.3"})
        scan.probes.echoLostBefore[ip(a)] = 0;
    // Only name lookups block, so each of the three answering addresses reaches its lookup and
    // gets its first report.
    scan.probes.heldTest = "name";
    scan.probes.hold();
    ASSERT_EQ(scan.open(false, true), LSThreadPool::Started);
    ASSERT_TRUE(scan.probes.waitUntilHeld(3));
    scan.pool->stopScan();  // returns with the three lookups still held
    const auto stopped = scan.sink.events();
    EXPECT_EQ(stopped.back().text, "Stop");
    // Each answering address's first report came before its lookup.
    EXPECT_EQ(std::count_if(stopped.begin(), stopped.end(), [](const auto& e) { return !e.progress; }), 3);
    // The release comes from another thread because reset blocks until the held lookups finish;
    // the results of those lookups are then dropped.
    std::thread releaser([&] { scan.probes.release(); });
    scan.pool.reset();
    releaser.join();
    EXPECT_EQ(scan.sink.events().size(), stopped.size());
    EXPECT_TRUE(ScanRecorder::finalResults(scan.sink.events()).empty());
}

TEST(LSThreadPool, RangeEndingAtTheLastAddressEndsThere)
{
    Scan scan({{"255.255.255.250", "255.255.255.255"}});
    ASSERT_EQ(scan.open(false, true), LSThreadPool::Started);
    EXPECT_EQ(scan.pool->addresses().size(), 6u);
    const auto events = scan.finish(6);
    EXPECT_EQ(events.front().value, 6);
}

} // namespace
