/*
 * Each lookup answers from the fixed table under one mutex. While hold() leaves a count, a lookup
 * instead takes one from it, counts itself inside and sleeps on the condition until release() or
 * its limit; a timeout sets overheld_.
 */
#include "HeldLookup.h"

HeldLookup::HeldLookup(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {}

HeldLookup::~HeldLookup()
{
    release();
}

void HeldLookup::hold(int count, std::chrono::milliseconds limit)
{
    std::lock_guard<std::mutex> guard(lock_);
    toHold_ = count;
    limit_ = limit;
    // Cleared so that a new hold made after a release holds again.
    released_ = false;
}

void HeldLookup::release()
{
    std::lock_guard<std::mutex> guard(lock_);
    toHold_ = 0;
    released_ = true;
    changed_.notify_all();
}

bool HeldLookup::waitUntilHeld(int count, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [&] { return inside_ >= count; });
}

int HeldLookup::answered() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return answered_;
}

bool HeldLookup::overheld() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return overheld_;
}

std::string HeldLookup::lookup(const std::string& host)
{
    std::unique_lock<std::mutex> guard(lock_);
    if (toHold_ > 0) {
        --toHold_;
        ++inside_;
        // Wakes waitUntilHeld, which shares this condition with release().
        changed_.notify_all();
        if (!changed_.wait_for(guard, limit_, [&] { return released_; }))
            overheld_ = true;
        --inside_;
    }
    ++answered_;
    changed_.notify_all();
    const auto it = answers_.find(host);
    return it == answers_.end() ? std::string() : it->second;
}
