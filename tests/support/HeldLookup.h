// A stand-in for the name server: answers from a table (empty for a name it
// does not know) and holds the next lookups the test asks it to until the
// test lets them go, so a check can be kept inside its name lookup, a step
// that does not look at the check's stop flag. Installed as the process's
// lookup for its life (ProcessLookupScope). Lookups on any thread; the test
// on its own. Lock: lock_, a leaf.
#pragma once

#include "monitoring/LEResolver.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

class HeldLookup
{
public:
    explicit HeldLookup(std::map<std::string, std::string> answers);
    // Lets every held lookup go.
    ~HeldLookup();
    HeldLookup(const HeldLookup&) = delete;
    HeldLookup& operator=(const HeldLookup&) = delete;

    // The next `count` lookups wait inside until release(), or at most
    // `limit`, so that a test whose release never comes fails instead of
    // hanging (overheld()).
    void hold(int count, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Lets the held lookups go; later ones answer at once.
    void release();
    // Waits until `count` lookups are held inside; false after `limit`.
    bool waitUntilHeld(int count, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Lookups that have returned so far.
    int answered() const;
    // A held lookup went on by itself: the test never let it go.
    bool overheld() const;

    std::string lookup(const std::string& host);

private:
    const std::map<std::string, std::string> answers_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    int toHold_ = 0;
    std::chrono::milliseconds limit_{0};
    bool overheld_ = false;
    int inside_ = 0;
    int answered_ = 0;
    bool released_ = false;
};

// Makes the lookup the process's (LEResolver) while it lives; the system's
// again after. Made and dropped while no engine runs.
class ProcessLookupScope
{
public:
    explicit ProcessLookupScope(HeldLookup& lookup)
    {
        LEResolver::setProcessLookup([&lookup](const std::string& host) { return lookup.lookup(host); });
    }
    ~ProcessLookupScope() { LEResolver::setProcessLookup(nullptr); }
    ProcessLookupScope(const ProcessLookupScope&) = delete;
    ProcessLookupScope& operator=(const ProcessLookupScope&) = delete;
};
