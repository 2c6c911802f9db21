// Scans the address ranges of one discovery run: expands them into a sorted
// set of addresses, queues one block per address and lets 20 joinable
// workers take them until the queue is empty. Each address is tested by
// ICMP echo, ARP or both, optionally named by reverse lookup, and reported
// to the sink: a progress notice and then its result.
// Threads: made, opened, stopped and deleted on the wizard's (GUI) thread;
// svc runs on the workers. The workers never read the model: open copies
// the project's device addresses and the two info texts for them.
// Lock: lock_ (the pool mutex) is held by open for the whole start and by
// every report, so reports are serialised and none precedes "Start" or
// follows "Stop". It is never held while waiting for the workers. The
// task's queue has its own; testersLock_ guards the workers' testers and is
// taken after lock_ when both are.
// Owned by the wizard, one per scan.
#pragma once

#include "discovery/LSInputData.h"
#include "discovery/LSScanSink.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/Task.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class LCLanguage;
class LNTreeInterface;
class LSAddressProbes;
class LSAddressTester;

class LSThreadPool : public ACE_Task<ACE_MT_SYNCH>
{
public:
    static constexpr int kWorkers = 20;

    enum OpenResult {
        NoIcmp = -1,        // only echo was asked for and it cannot go out: nothing started
        NothingToScan = 0,  // no address: nothing loaded, nothing started
        Started = 1,
    };

    // `sink` and `tree` (which may be null: no project devices) must
    // outlive the pool. `probes` null: the real network tests, owned by the
    // pool; otherwise not owned. `language` null: the process's.
    LSThreadPool(LSScanSink* sink, LNTreeInterface* tree, bool useBoth, bool icmpFirst,
                 LSAddressProbes* probes = nullptr, const LCLanguage* language = nullptr);
    // Ends a scan still running as stopScan does (without a "Stop"), waits
    // for the workers (without the pool mutex: a finishing worker still
    // needs it for its last report), then unloads the ICMP library.
    ~LSThreadPool() override;
    LSThreadPool(const LSThreadPool&) = delete;
    LSThreadPool& operator=(const LSThreadPool&) = delete;

    // `input` is an LSInputData that must outlive the scan. Returns an
    // OpenResult; with Started, "Start" has been reported.
    int open(void* input) override;
    int open(const LSInputData& input) { return open(const_cast<LSInputData*>(&input)); }
    int svc() override;

    // Ends the scan at once: drops the addresses not yet taken, cuts short
    // the tests in progress and reports "Stop", without waiting for the
    // workers. Nothing is reported after "Stop": an address whose test was
    // cut short has no result. The workers end soon after (a name lookup
    // in progress runs to its end); the destructor waits for them.
    void stopScan();
    // Whether any worker still runs.
    bool workersRunning() { return thr_count() > 0; }

    // After open: whether echo requests could go out, and if not, why.
    bool icmpUsable() const { return icmpUsable_; }
    std::string icmpProblem() const;

    // The addresses of the scan in ascending order; complete from "Start"
    // on and unchanged afterwards.
    const std::set<std::uint32_t>& addresses() const { return addresses_; }

    // 0 when the address answered an echo, -1 when not (never a request to
    // a network or broadcast address, or to a text that is no address).
    int icmpPing(LSAddressTester& tester, const std::string& address, int count, int timeoutMs);
    // The hardware address text; empty for no answer and for network and
    // broadcast addresses.
    std::string arpPing(LSAddressTester& tester, const std::string& address, int timeoutMs);

private:
    bool enqueueAddresses();
    // Marks the scan stopped, drops the queue and cuts short the tests.
    void endWork();
    void addTester(LSAddressTester* tester);
    void removeTester(LSAddressTester* tester);
    void copyProjectAddresses();
    void scanAddress(LSAddressTester& tester, const std::string& address);
    void postProgress(const std::string& text, long value);
    void postResult(std::unique_ptr<LSIPResult> result);

    ACE_Recursive_Thread_Mutex lock_;
    LSScanSink* const sink_;
    LNTreeInterface* const tree_;
    const LCLanguage* const language_;
    const LSInputData* input_ = nullptr;
    std::set<std::uint32_t> addresses_;
    const bool useBoth_;
    const bool icmpFirst_;
    std::unique_ptr<LSAddressProbes> ownProbes_;
    LSAddressProbes* const probes_;
    bool icmpLoaded_ = false;
    bool icmpUsable_ = false;
    // Copied by open for the workers, read-only while they run.
    std::unordered_set<std::string> projectAddresses_;
    std::string resolveNameText_;
    std::string resolveFinishText_;
    // Set once the scan is stopped; the workers look at it between tests.
    std::atomic<bool> stopped_{false};
    std::mutex testersLock_;
    std::vector<LSAddressTester*> testers_;  // the workers' own, while they run
};
