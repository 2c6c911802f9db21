// Moves the calling thread (the test's GUI thread) into a network and mount
// namespace of its own, for good: a hosts file of the test's, an empty
// resolv.conf (so the resolver asks 127.0.0.1:53), "hosts: files dns", and
// the loopback interface up. A stub DNS server on 127.0.0.1:53 inside
// answers every query "no such name", at once or only when released, so no
// query leaves the machine and a lookup can be held mid-way. Threads the
// test thread starts afterwards inherit the namespaces. Needs root.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class ResolverNamespace
{
public:
    // Once per process; later calls return the first one (the hosts text of
    // the first call stays).
    static ResolverNamespace& enter(const std::string& hostsText);
    ~ResolverNamespace();

    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }

    // Queries wait for release() from now on.
    void hold();
    // Answers every waiting query and stops holding.
    void release();
    // Queries received so far.
    int queries() const { return queries_.load(); }

private:
    explicit ResolverNamespace(const std::string& hostsText);
    void serve();

    bool ready_ = false;
    std::string why_;
    std::string folder_;
    int socket_ = -1;
    int wake_[2] = {-1, -1};
    std::thread server_;
    std::mutex lock_;
    std::condition_variable released_;
    bool holding_ = false;  // guarded by lock_
    std::atomic<int> queries_{0};
};
