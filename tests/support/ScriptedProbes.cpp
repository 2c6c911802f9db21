/*
 * Serves the scripted answers to a scan through LSAddressTester calls. Each worker gets its own
 * ScriptedTester, which forwards to the shared object tagged with its own pointer, so a cancel
 * ends only that tester's waits. Every test first passes through enter(), which records the call
 * and, while hold() is in force, parks it until release() or that tester's cancel(). The answer is
 * then read from the script under lock_, whose condition variable wakes both the parked tests and
 * waitUntilHeld().
 */
#include "ScriptedProbes.h"

#include <chrono>

namespace {

class ScriptedTester final : public LSAddressTester
{
public:
    explicit ScriptedTester(ScriptedProbes& probes) : probes_(probes) {}
    // Only the address and the request count reach the script; the other echo arguments are
    // ignored.
    bool echo(std::uint32_t address, int count, int, int, int) override { return probes_.echo(this, address, count); }
    std::string hardwareAddress(std::uint32_t address, int) override { return probes_.arp(this, address); }
    std::string hostName(std::uint32_t address) override { return probes_.name(this, address); }
    void cancel() override { probes_.cancel(this); }

private:
    ScriptedProbes& probes_;
};

} // namespace

bool ScriptedProbes::loadIcmp()
{
    std::lock_guard guard(lock_);
    ++loads_;
    return icmpAllowed;
}

void ScriptedProbes::unloadIcmp()
{
    std::lock_guard guard(lock_);
    ++unloads_;
}

// A new tester for each call, so every cancel() is keyed by that tester's own pointer.
std::unique_ptr<LSAddressTester> ScriptedProbes::forWorker()
{
    return std::make_unique<ScriptedTester>(*this);
}

void ScriptedProbes::hold()
{
    std::lock_guard guard(lock_);
    holding_ = true;
}

void ScriptedProbes::release()
{
    {
        std::lock_guard guard(lock_);
        holding_ = false;
    }
    changed_.notify_all();
}

bool ScriptedProbes::waitUntilHeld(int n)
{
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(30), [&] { return held_ >= n; });
}

bool ScriptedProbes::enter(const void* tester, const char* test, std::uint32_t address)
{
    std::unique_lock guard(lock_);
    calls_.push_back({test, address});
    // Exempt tests skip the wait and are not counted in held_, but they still answer nothing once
    // their tester was cancelled.
    if (neverHeld.count(address) != 0 || (!heldTest.empty() && heldTest != test))
        return cancelled_.count(tester) == 0;
    // held_ counts the parked tests for waitUntilHeld(), which the notify wakes; with holding off,
    // the wait below returns at once.
    ++held_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return !holding_ || cancelled_.count(tester) != 0; });
    --held_;
    return cancelled_.count(tester) == 0;
}

void ScriptedProbes::cancel(const void* tester)
{
    {
        std::lock_guard guard(lock_);
        // Never cleared: a cancelled tester answers nothing for the rest of its life, and
        // cancels() counts each tester once.
        cancelled_.insert(tester);
    }
    changed_.notify_all();
}

int ScriptedProbes::cancels() const
{
    std::lock_guard guard(lock_);
    return static_cast<int>(cancelled_.size());
}

bool ScriptedProbes::echo(const void* tester, std::uint32_t address, int count)
{
    if (!enter(tester, "echo", address))
        return false;
    std::lock_guard guard(lock_);
    const auto it = echoLostBefore.find(address);
    // Each request is counted, and the first one past the lost number answers. For example, with 2
    // lost and count 4, requests 1 and 2 are lost, request 3 answers, and echoRequests reads 3. An
    // address missing from the script counts all 4 requests and gets false.
    for (int i = 0; i < count; ++i) {
        const int sent = ++echoRequests_[address];
        if (it != echoLostBefore.end() && sent > it->second)
            return true;
    }
    return false;
}

std::string ScriptedProbes::arp(const void* tester, std::uint32_t address)
{
    if (!enter(tester, "arp", address))
        return {};
    std::lock_guard guard(lock_);
    const auto it = arpAnswers.find(address);
    return it == arpAnswers.end() ? std::string() : it->second;
}

std::string ScriptedProbes::name(const void*, std::uint32_t address)
{
    // A name lookup cannot be cut short: it waits for the release.
    enter(nullptr, "name", address);
    std::lock_guard guard(lock_);
    const auto it = names.find(address);
    return it == names.end() ? std::string() : it->second;
}

std::vector<ScriptedProbes::Call> ScriptedProbes::calls() const
{
    std::lock_guard guard(lock_);
    return calls_;
}

int ScriptedProbes::echoRequests(std::uint32_t address) const
{
    std::lock_guard guard(lock_);
    const auto it = echoRequests_.find(address);
    return it == echoRequests_.end() ? 0 : it->second;
}

int ScriptedProbes::loads() const
{
    std::lock_guard guard(lock_);
    return loads_;
}

int ScriptedProbes::unloads() const
{
    std::lock_guard guard(lock_);
    return unloads_;
}
