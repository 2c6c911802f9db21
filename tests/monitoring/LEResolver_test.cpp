// The resolver's pool: a name whose server never answers holds one worker,
// not the lookups of other names; an ended check's lookups are dropped; and
// stopping does not wait for a lookup in progress.
#include "monitoring/LEResolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Names under ".dead" hang until released (or a safety limit passes, so a
// broken resolver fails the test instead of hanging it); every other name
// is 127.0.0.1. Answers are recorded by key.
class Names
{
public:
    std::string lookup(const std::string& host)
    {
        std::unique_lock<std::mutex> guard(lock_);
        ++lookups_[host];
        if (host.size() > 5 && host.compare(host.size() - 5, 5, ".dead") == 0) {
            ++hanging_;
            changed_.notify_all();
            changed_.wait_for(guard, 30s, [&] { return released_; });
            --hanging_;
            changed_.notify_all();
            return std::string();
        }
        return "127.0.0.1";
    }
    void answer(const LEResolver::Answer& a)
    {
        std::lock_guard<std::mutex> guard(lock_);
        answers_.emplace(a.key, a.address);
        changed_.notify_all();
    }
    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, 20s, done);
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock_);
        released_ = true;
        changed_.notify_all();
    }
    int hanging() { std::lock_guard<std::mutex> g(lock_); return hanging_; }
    int lookups(const std::string& host) { std::lock_guard<std::mutex> g(lock_); return lookups_[host]; }
    std::size_t answers(const void* key) { std::lock_guard<std::mutex> g(lock_); return answers_.count(key); }

    std::mutex lock_;
    std::condition_variable changed_;
    std::multimap<const void*, std::string> answers_;
    std::map<std::string, int> lookups_;
    int hanging_ = 0;
    bool released_ = false;
};

// The resolver's lookups and answers reach a Names they share, which a
// worker left in a lookup by stop() keeps alive.
struct Fixture
{
    std::shared_ptr<Names> shared = std::make_shared<Names>();
    Names& names = *shared;
    LEResolver resolver{[n = shared](LEResolver::Answer a) { n->answer(a); },
                        [n = shared](const std::string& host) { return n->lookup(host); }};
    ~Fixture() { names.release(); }
};

const int kKeys[32] = {};
const void* key(int i) { return &kKeys[i]; }

TEST(LEResolver, ADeadNameServerDelaysNoLookupOfAnotherName)
{
    Fixture f;
    ASSERT_EQ(f.resolver.start(), 0);
    // Many checks of devices behind dead name servers, more than there are
    // workers, some asking for the same name.
    for (int i = 0; i < 8; ++i)
        f.resolver.submit(key(i), 1, "device" + std::to_string(i % 3) + ".dead");
    ASSERT_TRUE(f.names.waitFor([&] { return f.names.hanging_ == 3; }));
    f.resolver.submit(key(20), 1, "localhost");
    ASSERT_TRUE(f.names.waitFor([&] { return f.names.answers_.count(key(20)) == 1; }));
    EXPECT_EQ(f.names.answers_.find(key(20))->second, "127.0.0.1");
    // One lookup per name, however many checks wait for it.
    EXPECT_EQ(f.names.lookups("device0.dead"), 1);
    f.names.release();
    ASSERT_TRUE(f.names.waitFor([&] { return f.names.answers_.size() == 9; }));
    EXPECT_EQ(f.names.answers(key(0)), 1u);
}

TEST(LEResolver, LookupsOfAnEndedCheckAreDropped)
{
    Fixture f;
    LEResolver one([n = f.shared](LEResolver::Answer a) { n->answer(a); },
                   [n = f.shared](const std::string& host) { return n->lookup(host); }, 1);
    ASSERT_EQ(one.start(), 0);
    one.submit(key(1), 1, "busy.dead");
    ASSERT_TRUE(f.names.waitFor([&] { return f.names.hanging_ == 1; }));
    // Queued behind the only worker, then the check ends: never looked up.
    one.submit(key(2), 1, "queued.example");
    one.cancel(key(2));
    // In progress when its check ends: looked up, but not answered.
    one.cancel(key(1));
    one.submit(key(3), 1, "after.example");
    f.names.release();
    ASSERT_TRUE(f.names.waitFor([&] { return f.names.answers_.count(key(3)) == 1; }));
    EXPECT_EQ(f.names.lookups("queued.example"), 0);
    EXPECT_EQ(f.names.answers(key(1)), 0u);
    EXPECT_EQ(f.names.answers(key(2)), 0u);
    one.stop();
}

TEST(LEResolver, StoppingNeverWaitsForALookup)
{
    Fixture f;
    ASSERT_EQ(f.resolver.start(), 0);
    f.resolver.submit(key(1), 1, "slow.dead");
    ASSERT_TRUE(f.names.waitFor([&] { return f.names.hanging_ == 1; }));
    f.resolver.stop();
    // stop() came back while the lookup still hangs.
    EXPECT_EQ(f.names.hanging(), 1);
    f.names.release();
    ASSERT_TRUE(f.names.waitFor([&] { return f.names.hanging_ == 0; }));
    f.resolver.submit(key(2), 1, "localhost");
    EXPECT_EQ(f.names.answers(key(1)), 0u);
    EXPECT_EQ(f.names.answers(key(2)), 0u);
}

// Only a dotted quad as the engine connects to it is taken as an address
// without a lookup, and it comes back exactly as written; anything else is a
// name for the resolver.
TEST(LEResolver, ANumericAddressIsTakenAsWrittenAndNothingElseIs)
{
    struct Case
    {
        const char* text;
        const char* address;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"10.20.30.40", "10.20.30.40"},
        {"", ""},
        {"host.example", ""},
        {"256.1.1.1", ""},
        {"1.2.3", ""},
        {"1.2.3.4.5", ""},
        {"01.2.3.4", ""},
        {" 1.2.3.4", ""},
        {"1.2.3.4 ", ""},
        {"0x7f.0.0.1", ""},
        {"::1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LEResolver::numericAddress(c.text), c.address) << '"' << c.text << '"';
}

} // namespace
