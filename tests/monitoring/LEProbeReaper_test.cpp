#include "monitoring/LEEngineContext.h"
#include "monitoring/LEProbeReaper.h"
#include "monitoring/LEReactorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Where a probe's destructor waits: the test sees it enter and lets it go.
class ReaperDoor
{
public:
    void enterAndWait()
    {
        std::unique_lock<std::mutex> lock(lock_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
        inside_ = false;
        ++passed_;
        changed_.notify_all();
    }
    bool waitInside()
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return inside_; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(lock_);
        open_ = true;
        changed_.notify_all();
    }
    int passed() const
    {
        std::lock_guard<std::mutex> lock(lock_);
        return passed_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool open_ = false;
    int passed_ = 0;
};

// A probe whose check has ended and whose deletion takes as long as the
// test wants: what a kind's members do when they let go of a share or a
// socket that answers slowly.
class SlowToDeleteProbe final : public LEReactorProbe
{
public:
    explicit SlowToDeleteProbe(ReaperDoor& door) : LEReactorProbe(LEEngineContext{}, nullptr), door_(door) {}
    ~SlowToDeleteProbe() override { door_.enterAndWait(); }

protected:
    std::string share_name() override { return {}; }

private:
    ReaperDoor& door_;
};

bool waitForFlag(const std::atomic<bool>& flag)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return flag.load();
}

} // namespace

// The reaper deletes a probe outside its lock. Until the deletion is done
// the probe still counts: a removal that asks then must wait for it, since
// its owner frees the monitor (and what the probe's members still touch) at
// the answer.
TEST(ProbeReaper, AProbeBeingDeletedStillHoldsItsMonitorsRemoval)
{
    ReaperDoor door;
    int monitor = 0;
    int other = 0;
    LEProbeReaper reaper;
    reaper.take(&monitor, std::make_unique<SlowToDeleteProbe>(door));
    ASSERT_TRUE(door.waitInside()) << "the reaper never deleted the probe";

    EXPECT_EQ(reaper.pending(&monitor), 1u);
    EXPECT_EQ(reaper.pending(), 1u);
    EXPECT_EQ(reaper.pending(&other), 0u);
    std::atomic<bool> released{false};
    std::atomic<bool> otherReleased{false};
    reaper.when_released(&monitor, [&] {
        // Told only once the probe is wholly gone.
        EXPECT_EQ(door.passed(), 1);
        released = true;
    });
    reaper.when_released(&other, [&] { otherReleased = true; });
    EXPECT_TRUE(otherReleased.load()) << "a monitor without a probe here is released at once";
    EXPECT_FALSE(released.load()) << "the removal was answered while its probe was still being deleted";

    door.open();
    EXPECT_TRUE(waitForFlag(released)) << "the removal was never answered";
    EXPECT_EQ(reaper.pending(&monitor), 0u);
    reaper.close();
    EXPECT_EQ(reaper.pending(), 0u);
}
