// A scan sink that records every report in order, for the pool's tests.
// Reports arrive on the workers; the test thread waits for them. Lock:
// lock_, a leaf.
#pragma once

#include "discovery/LSScanSink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ScanRecorder final : public LSScanSink
{
public:
    struct Event
    {
        bool progress = false;  // a progress notice; otherwise a result
        std::string text;       // the notice's text, or the result's address
        long value = 0;
        LSIPResult result;
    };

    void scanProgress(const std::string& text, long value) override;
    void scanResult(std::unique_ptr<LSIPResult> result) override;

    std::vector<Event> events() const;
    // Waits until `done` holds for the events so far; false after `limit`.
    bool waitFor(const std::function<bool(const std::vector<Event>&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Waits until the number of final results reaches n.
    bool waitForFinalResults(std::size_t n) const;

    // The final result of each address.
    static std::vector<LSIPResult> finalResults(const std::vector<Event>& events);

private:
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
};
