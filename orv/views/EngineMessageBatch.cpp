/*
 * Gathers engine messages from any thread in incoming_ and hands them to the receiver's thread a
 * slice at a time, with at most one delivery event queued. append posts only when posted_ is
 * clear. deliver takes a slice, then end_delivery either posts again, waits out the pace, or
 * clears posted_ so the next append posts. incoming_ is swapped into taken_ only once taken_ is
 * used up, which keeps messages in order.
 */
#include "views/EngineMessageBatch.h"

#include "common/LCError.h"

#include <ace/Log_Msg.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <string>

std::shared_ptr<EngineMessageBatch> EngineMessageBatch::make(QObject* receiver, int generation)
{
    // Built with new: std::make_shared cannot reach the private constructor, and shared ownership
    // is what lets post() use shared_from_this.
    return std::shared_ptr<EngineMessageBatch>(new EngineMessageBatch(receiver, generation));
}

EngineMessageBatch::EngineMessageBatch(QObject* receiver, int generation) : receiver_(receiver), generation_(generation)
{
}

void EngineMessageBatch::append(const LEMessage& message)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        incoming_.push_back(message);
        // A delivery queued or running takes this message when it refills or ends, so no second
        // event is posted.
        if (posted_)
            return;
        posted_ = true;
    }
    // Posted after the guard is released, so lock_ is never held while an event is posted.
    post();
}

void EngineMessageBatch::post()
{
    QCoreApplication::postEvent(receiver_, new EngineMessageBatchEvent(shared_from_this()));
}

const std::vector<LEMessage>& EngineMessageBatch::slice()
{
    // Repeated calls (an event filter looking, then deliver) get the same slice until deliver
    // hands it out.
    if (sliced_)
        return slice_;
    // incoming_ is drained only once every taken message is handed out; e.g. 5000 taken go out as
    // 2048, 2048 and 904, and messages appended meanwhile wait for the next swap.
    if (next_ >= taken_.size()) {
        taken_.clear();
        next_ = 0;
        std::lock_guard<std::mutex> guard(lock_);
        taken_.swap(incoming_);
    }
    const std::size_t end = std::min(taken_.size(), next_ + kSlice);
    slice_.assign(taken_.begin() + static_cast<std::ptrdiff_t>(next_), taken_.begin() + static_cast<std::ptrdiff_t>(end));
    next_ = end;
    sliced_ = true;
    return slice_;
}

void EngineMessageBatch::deliver(const std::function<void(const std::vector<LEMessage>&)>& handle)
{
    slice();
    // Moved out first: a handler may run the event loop, and nothing it
    // does must change what is being handed out.
    const std::vector<LEMessage> messages = std::move(slice_);
    slice_.clear();
    sliced_ = false;
    // The delivery ends the same way whatever the handler does, a throw
    // included: the posted flag left set, no later message would ever come.
    struct Ending
    {
        EngineMessageBatch& batch;
        ~Ending() { batch.end_delivery(); }
    } ending{*this};
    handle(messages);
}

std::size_t EngineMessageBatch::handleEach(const std::vector<LEMessage>& slice,
                                           const std::function<void(std::size_t index)>& handle)
{
    std::size_t failed = 0;
    for (std::size_t i = 0; i < slice.size(); ++i) {
        std::string why;
        try {
            handle(i);
            continue;
        } catch (const LCError& e) {
            why = e.message();
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
            why = "an unknown exception";
        }
        ++failed;
        const LEMessage& m = slice[i];
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  Engine message %d of element %d (monitor %d) not shown: %C\n"), m.message,
                   m.elementId, m.monitorId, why.c_str()));
    }
    return failed;
}

void EngineMessageBatch::end_delivery()
{
    // With everything handed out and a pace set, posted_ stays set so appends only gather; the
    // ticket makes a timer from an earlier wait do nothing.
    if (next_ >= taken_.size() && pace_.count() > 0) {
        const unsigned ticket = ++waitTicket_;
        waiting_ = true;
        QTimer::singleShot(pace_, receiver_, [batch = weak_from_this(), ticket] {
            if (const auto self = batch.lock(); self && self->waiting_ && self->waitTicket_ == ticket)
                self->resume();
        });
        return;
    }
    // Messages still left in taken_ skip this check and are posted at once; otherwise a post
    // happens only if new ones came.
    if (next_ >= taken_.size()) {
        std::lock_guard<std::mutex> guard(lock_);
        if (incoming_.empty()) {
            posted_ = false;  // the next append posts
            return;
        }
    }
    post();
}

void EngineMessageBatch::resume()
{
    waiting_ = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (incoming_.empty()) {
            posted_ = false;  // the next append posts
            return;
        }
    }
    post();
}

void EngineMessageBatch::setPace(std::chrono::milliseconds pace)
{
    pace_ = pace;
    // resume clears waiting_, so the running wait's timer finds it false and does nothing.
    if (pace.count() == 0 && waiting_)
        resume();
}

EngineMessageBatchEvent::EngineMessageBatchEvent(std::shared_ptr<EngineMessageBatch> batch)
    : QEvent(eventType()), batch_(std::move(batch))
{
}

QEvent::Type EngineMessageBatchEvent::eventType()
{
    // Registered once, on first use; a function-local static is initialised only once even across
    // threads.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
