#include "discovery/LSThreadPool.h"

#include "common/LCLanguage.h"
#include "discovery/LSAddressProbes.h"
#include "discovery/LSIPRange.h"
#include "discovery/LSNetworkProbes.h"
#include "model/LNDevice.h"
#include "model/LNEnums.h"
#include "model/LNTreeInterface.h"

#include <ace/Guard_T.h>
#include <ace/Message_Block.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// An absolute time long past: a queue call with it never waits.
const ACE_Time_Value kNoWait(1);
constexpr std::size_t kTextSize = 20;

} // namespace

LSThreadPool::LSThreadPool(LSScanSink* sink, LNTreeInterface* tree, bool useBoth, bool icmpFirst,
                           LSAddressProbes* probes, const LCLanguage* language)
    : sink_(sink),
      tree_(tree),
      language_(language != nullptr ? language : LCLanguage::instance()),
      useBoth_(useBoth),
      icmpFirst_(icmpFirst),
      ownProbes_(probes == nullptr ? std::make_unique<LSNetworkProbes>() : nullptr),
      probes_(probes != nullptr ? probes : ownProbes_.get())
{
}

LSThreadPool::~LSThreadPool()
{
    endWork();
    wait();
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    if (icmpLoaded_)
        probes_->unloadIcmp();
    icmpLoaded_ = false;
    addresses_.clear();
    msg_queue()->flush();
}

int LSThreadPool::open(void* input)
{
    bool started = false;
    {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
        input_ = static_cast<const LSInputData*>(input);
        if (input_ == nullptr || thr_count() > 0)
            return NothingToScan;
        copyProjectAddresses();
        if (!enqueueAddresses())
            return NothingToScan;
        icmpUsable_ = probes_->loadIcmp();
        icmpLoaded_ = true;
        if (icmpFirst_ && !useBoth_ && !icmpUsable_) {
            // Echo was the only test and cannot run: every address would
            // read as silent, which would be a false report.
            msg_queue()->flush();
            addresses_.clear();
            probes_->unloadIcmp();
            icmpLoaded_ = false;
            return NoIcmp;
        }
        resolveNameText_ = language_->getText("ScanWizardResolveName");
        resolveFinishText_ = language_->getText("ScanWizardResolveFinish");
        started = activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, kWorkers) == 0;
        if (started)
            postProgress("Start", static_cast<long>(addresses_.size()));
        else
            msg_queue()->flush();
    }
    if (!started) {
        // Some workers may have started before the failure; they find the
        // queue empty and end.
        wait();
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
        probes_->unloadIcmp();
        icmpLoaded_ = false;
        return NothingToScan;
    }
    return Started;
}

std::string LSThreadPool::icmpProblem() const
{
    return probes_->problem();
}

void LSThreadPool::copyProjectAddresses()
{
    projectAddresses_.clear();
    if (tree_ == nullptr || tree_->tree() == nullptr)
        return;
    for (auto it = tree_->tree()->begin(); it != tree_->tree()->end(); ++it)
        if (*it != nullptr && (*it)->kind() == ElementDevice)
            projectAddresses_.insert(static_cast<const LNDevice*>(*it)->ipAddress());
}

bool LSThreadPool::enqueueAddresses()
{
    addresses_.clear();
    for (const LSIPRange* range : input_->ranges) {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        if (range == nullptr || !LSAddress::parse(range->start, start) || !LSAddress::parse(range->end, end))
            continue;
        for (std::uint32_t a = start; a <= end; ++a) {
            if (!input_->newOnly || projectAddresses_.count(LSAddress::text(a)) == 0)
                addresses_.insert(a);
            if (a == end)
                break;  // the walk never wraps past 255.255.255.255
        }
    }
    if (addresses_.empty())
        return false;
    // The queue counts the blocks' capacity against its high-water mark:
    // room for every address, so enqueueing never waits nor fails.
    msg_queue()->high_water_mark((addresses_.size() + 1) * kTextSize);
    for (auto it = addresses_.begin(); it != addresses_.end();) {
        // The block owns its text: a worker or a flush frees both.
        auto* block = new ACE_Message_Block(kTextSize);
        const std::string text = LSAddress::text(*it);
        std::memcpy(block->wr_ptr(), text.c_str(), text.size() + 1);
        block->wr_ptr(text.size() + 1);
        ACE_Time_Value noWait = kNoWait;
        if (putq(block, &noWait) == -1) {
            block->release();
            it = addresses_.erase(it);
        } else {
            ++it;
        }
    }
    return !addresses_.empty();
}

int LSThreadPool::svc()
{
    // Per-worker state lives here, on the worker's own stack.
    std::unique_ptr<LSAddressTester> tester = probes_->forWorker();
    addTester(tester.get());
    while (!stopped_) {
        ACE_Message_Block* block = nullptr;
        ACE_Time_Value noWait = kNoWait;
        if (getq(block, &noWait) == -1)
            break;  // empty, or another worker took the last address
        const std::string address(block->rd_ptr());
        block->release();
        try {
            scanAddress(*tester, address);
        } catch (...) {
            // Nothing leaves a worker: the address is reported as not
            // answering, so the wizard's count still completes.
            auto result = std::make_unique<LSIPResult>();
            result->ip = address;
            postProgress(address, 0);
            postResult(std::move(result));
        }
    }
    removeTester(tester.get());
    return 0;
}

void LSThreadPool::addTester(LSAddressTester* tester)
{
    std::lock_guard guard(testersLock_);
    testers_.push_back(tester);
    // A stop that came before this worker had its tester still reaches it.
    if (stopped_)
        tester->cancel();
}

void LSThreadPool::removeTester(LSAddressTester* tester)
{
    std::lock_guard guard(testersLock_);
    std::erase(testers_, tester);
}

void LSThreadPool::endWork()
{
    std::lock_guard guard(testersLock_);
    stopped_ = true;
    msg_queue()->flush();
    for (LSAddressTester* tester : testers_)
        tester->cancel();
}

void LSThreadPool::scanAddress(LSAddressTester& tester, const std::string& address)
{
    auto result = std::make_unique<LSIPResult>();
    result->ip = address;
    const int retries = input_->retryCount;
    const int timeout = input_->timeout;
    bool alive = false;
    if (icmpFirst_) {
        alive = icmpPing(tester, address, retries, timeout) == 0;
        if (alive)
            result->method = LSIPResult::Icmp;
    } else {
        result->mac = arpPing(tester, address, timeout);
        alive = !result->mac.empty();
        if (alive)
            result->method = LSIPResult::Arp;
    }
    // A test cut short by a stop tells nothing: the address goes unreported.
    if (stopped_)
        return;
    if (useBoth_) {
        if (icmpFirst_) {
            result->mac = arpPing(tester, address, timeout);
            if (result->method == LSIPResult::NoAnswer && !result->mac.empty())
                result->method = LSIPResult::Arp;
            alive = alive || !result->mac.empty();
        } else {
            const bool echoed = icmpPing(tester, address, retries, timeout) == 0;
            if (result->method == LSIPResult::NoAnswer && echoed)
                result->method = LSIPResult::Icmp;
            alive = alive || echoed;
        }
    }
    if (stopped_)
        return;
    result->alive = alive;
    if (alive && input_->resolveNames) {
        result->info = resolveNameText_;
        auto first = std::make_unique<LSIPResult>(*result);
        first->interim = true;
        postResult(std::move(first));
        std::uint32_t value = 0;
        LSAddress::parse(address, value);
        const std::string name = tester.hostName(value);
        result->hostName = name.empty() || name == "<unknown>" ? address : name;
    }
    result->exists = projectAddresses_.count(address) > 0;
    result->info = resolveFinishText_;
    postProgress(address, 0);
    postResult(std::move(result));
}

int LSThreadPool::icmpPing(LSAddressTester& tester, const std::string& address, int count, int timeoutMs)
{
    std::uint32_t value = 0;
    if (!LSAddress::parse(address, value) || LSAddress::isNetworkOrBroadcast(value))
        return -1;
    if (!icmpUsable_)
        return -1;
    return tester.echo(value, count, timeoutMs, input_->packetSize, input_->ttl) ? 0 : -1;
}

std::string LSThreadPool::arpPing(LSAddressTester& tester, const std::string& address, int timeoutMs)
{
    std::uint32_t value = 0;
    if (!LSAddress::parse(address, value) || LSAddress::isNetworkOrBroadcast(value))
        return {};
    return tester.hardwareAddress(value, timeoutMs);
}

void LSThreadPool::stopScan()
{
    // Under the pool mutex no report is on its way, and after "Stop" none
    // passes: the workers see the stop before their next one.
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    endWork();
    if (sink_ != nullptr)
        sink_->scanProgress("Stop", 0);
}

void LSThreadPool::postProgress(const std::string& text, long value)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    if (sink_ != nullptr && !stopped_)
        sink_->scanProgress(text, value);
}

void LSThreadPool::postResult(std::unique_ptr<LSIPResult> result)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    if (sink_ != nullptr && !stopped_)
        sink_->scanResult(std::move(result));
}
