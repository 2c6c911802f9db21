// A stand-in for the engine front in model tests: records every request and
// completes its future at once, after a delay on a thread of its own, or not
// until the test says so. Before completing a remove it behaves like the
// engine letting a monitor go: it reads the monitor and its device and
// resets the run state, so a monitor freed too early shows up under ASan.
#pragma once

#include "model/LNEngineFront.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeEngine : public LNEngineFront
{
public:
    enum class Completion { Immediate, Late, Never };

    struct Request
    {
        std::string op;  // "add", "run", "checknow", "pause", "remove", "refresh"
        int monitorId = 0;
        int reportKind = 0;
        bool start = false;
        // The bulk add the request came in (1 for the first); 0 for one
        // request per monitor.
        int batch = 0;
    };

    explicit FakeEngine(Completion completion = Completion::Immediate,
                        std::chrono::milliseconds delay = std::chrono::milliseconds(300));
    // Completes nothing that is still outstanding; joins the late thread.
    ~FakeEngine() override;

    ACE_Future<int> add_handler(LNMonitor* monitor, bool start) override;
    // Recorded as one "add" per monitor, in order, all with the same batch;
    // the future is set with the last of them.
    ACE_Future<int> add_handlers(std::vector<LNMonitor*> monitors, bool start) override;
    ACE_Future<int> run_handler(LNMonitor* monitor) override;
    ACE_Future<int> checknow_handler(LNMonitor* monitor) override;
    ACE_Future<int> pause_handler(LNMonitor* monitor) override;
    ACE_Future<int> remove_handler(LNMonitor* monitor, int reportKind) override;
    ACE_Future<int> refresh_handler(LNMonitor* monitor) override;

    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& op) const;
    // Every request as "<op> <monitor id>", in order.
    std::vector<std::string> requestTexts() const;
    void clearRequests();
    // How many bulk adds came (clearRequests does not reset it).
    int bulkAdds() const;
    // Completes every outstanding request now (those of a Never engine).
    void completeAll();
    // Waits until the late thread has completed everything queued so far.
    void drain();

    // A shared record of what happened, in order ("released 7", "freed 7"):
    // the engine writes its completions, tests add their destructions.
    void note(const std::string& event);
    std::vector<std::string> events() const;

private:
    ACE_Future<int> queue(Request r, LNMonitor* monitor, int code, ACE_Future<int> future = {});
    void complete(const Request& r, LNMonitor* monitor, ACE_Future<int> future, int code);
    void run();

    struct Pending
    {
        std::chrono::steady_clock::time_point due;
        Request request;
        LNMonitor* monitor;
        ACE_Future<int> future;
        int code;
    };

    const Completion completion_;
    const std::chrono::milliseconds delay_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Request> requests_;
    std::deque<Pending> pending_;
    std::vector<std::string> events_;
    int batches_ = 0;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;
};
