// The engine's messages on their way to the main window, gathered: engine and
// probe threads append, and a single posted event at a time carries what has
// gathered to the GUI thread, a slice per delivery, so that painting and input
// get their turn between slices. At thousands of checks a second one posted
// event (and one wake-up of the GUI thread) per message cost the engine more
// than a check's own work.
// Threads: append on any thread; deliver on the receiver's (GUI) thread.
// Owned jointly by its EngineMessageSink and the event in flight, so a
// delivery still queued when the sink goes finds it.
// Lock: lock_ guards incoming_ and posted_; nothing else is taken under it.
#pragma once

#include "model/LEMessageSink.h"

#include <QEvent>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

class EngineMessageBatch : public std::enable_shared_from_this<EngineMessageBatch>
{
public:
    // Messages handed to the receiver in one delivery at most.
    static constexpr std::size_t kSlice = 2048;

    // `receiver` gets the deliveries; `generation` names the engine.
    static std::shared_ptr<EngineMessageBatch> make(QObject* receiver, int generation);
    EngineMessageBatch(const EngineMessageBatch&) = delete;
    EngineMessageBatch& operator=(const EngineMessageBatch&) = delete;

    // Any thread: queues the message, and posts a delivery unless one is
    // on its way already.
    void append(const LEMessage& message);

    // Receiver's thread, from the delivery event: hands the next slice (at
    // most kSlice messages, in the order appended) to `handle`, then posts
    // the next delivery when messages remain or came meanwhile, also when
    // `handle` throws.
    void deliver(const std::function<void(const std::vector<LEMessage>&)>& handle);
    // Receiver's thread: the slice the next deliver() hands out, for an
    // event filter that looks before the receiver takes it.
    const std::vector<LEMessage>& slice();

    int generation() const { return generation_; }

    // Receiver's thread: after a delivery the next one waits this long at
    // least, and what comes meanwhile gathers for it (an unseen window's
    // thread then wakes a few times a second, not once per message).
    // 0 (at first): the next delivery is posted as soon as a message comes;
    // setting it 0 posts at once what gathered.
    void setPace(std::chrono::milliseconds pace);

    // Runs `handle` for each message of a slice (its index), in order, each
    // on its own: one whose handling throws is logged and passed over, and
    // the rest of the slice is handled all the same, so one faulty message
    // never costs the others (a lost pause or removal result would leave a
    // monitor counted wrong). Returns how many failed.
    static std::size_t handleEach(const std::vector<LEMessage>& slice,
                                  const std::function<void(std::size_t index)>& handle);

private:
    EngineMessageBatch(QObject* receiver, int generation);
    void post();
    // The next delivery posted, or none wanted until the next append.
    void end_delivery();
    // The paced wait after a delivery has ended: posts what gathered, or
    // leaves the next append to post.
    void resume();

    QObject* const receiver_;
    const int generation_;

    std::mutex lock_;
    std::vector<LEMessage> incoming_;  // guarded by lock_
    bool posted_ = false;              // a delivery is queued or running; guarded by lock_

    // Receiver's thread only: what was taken from incoming_ and is handed
    // out a slice at a time.
    std::vector<LEMessage> taken_;
    std::size_t next_ = 0;
    std::vector<LEMessage> slice_;  // the next slice, once slice() made it
    bool sliced_ = false;
    std::chrono::milliseconds pace_{0};
    // A paced wait is running (posted_ stays set meanwhile); the ticket
    // names the wait its timer ends.
    bool waiting_ = false;
    unsigned waitTicket_ = 0;
};

// One delivery of a batch: a posted event of its own type.
class EngineMessageBatchEvent final : public QEvent
{
public:
    explicit EngineMessageBatchEvent(std::shared_ptr<EngineMessageBatch> batch);

    static QEvent::Type eventType();

    EngineMessageBatch& batch() const { return *batch_; }

private:
    std::shared_ptr<EngineMessageBatch> batch_;
};
