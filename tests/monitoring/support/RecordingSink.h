// A message sink that keeps every engine message, for tests. post() runs on
// the engine and probe threads; the test thread reads and waits. Lock: lock_, a leaf.
#pragma once

#include "model/LEMessageSink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class RecordingSink : public LEMessageSink
{
public:
    using LEMessageSink::post;
    void post(const LEMessage& message) override;

    std::vector<LEMessage> messages() const;
    // Messages that concern the monitor (as monitor or as element).
    std::vector<LEMessage> messagesFor(int monitorId) const;
    // Messages with this number and text; monitorId -1 for any.
    int count(int message, const std::string& text, int monitorId = -1) const;
    void clear();

    // Waits until `done` holds, looking again after every message; false
    // when the limit passed first.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    bool waitFor(int message, const std::string& text, int monitorId = -1, int times = 1) const;

private:
    mutable std::mutex lock_;
    mutable std::condition_variable posted_;
    std::vector<LEMessage> messages_;
};
