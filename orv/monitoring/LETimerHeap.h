// The engine's timers: a tick per monitor and a time-out per running
// check, tens of thousands at once. Engine thread only, so without a lock
// (other threads reach the engine through its request queue); made and
// owned by the engine thread's body (QplAoScheduler::svc), which hands it
// to the reactor.
//
// ACE's own heap keeps a pointer per timer and allocates each node on its
// own, so every comparison of a sift reads a node from somewhere else in
// memory: at 10,000 monitors its sifts were a tenth of the engine thread's
// time. Here the heap holds each timer's due time and id side by side, four
// children to a parent (one cache line), and the nodes live in a pool that
// is never given back, indexed by id. Timers due at the same time fire in
// the order they were scheduled. Ids are 1 and up (callers keep -1, and
// some 0, for none) and are reused once their timer has fired or gone.
#pragma once

#include <ace/Event_Handler_Handle_Timeout_Upcall.h>
#include <ace/Null_Mutex.h>
#include <ace/Time_Policy.h>
#include <ace/Timer_Queue_Iterator.h>
#include <ace/Timer_Queue_T.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class ACE_Event_Handler;

using LETimerQueueBase = ACE_Timer_Queue_T<ACE_Event_Handler*, ACE_Event_Handler_Handle_Timeout_Upcall,
                                           ACE_Null_Mutex, ACE_FPointer_Time_Policy>;

class LETimerHeap : public LETimerQueueBase
{
public:
    using Node = ACE_Timer_Node_T<ACE_Event_Handler*>;

    // `room`: timers held before the first growth.
    explicit LETimerHeap(const ACE_FPointer_Time_Policy& clock, std::size_t room = 4096);
    ~LETimerHeap() override;
    LETimerHeap(const LETimerHeap&) = delete;
    LETimerHeap& operator=(const LETimerHeap&) = delete;

    bool is_empty() const override;
    // The earliest timer's time; ACE_Time_Value::max_time when none is armed.
    const ACE_Time_Value& earliest_time() const override;
    int reset_interval(long timer_id, const ACE_Time_Value& interval) override;
    // Every timer of the handler; ACE's heap started its search over after
    // each one it took out.
    int cancel(ACE_Event_Handler* const& type, int dont_call_handle_close = 1) override;
    int cancel(long timer_id, const void** act = nullptr, int dont_call_handle_close = 1) override;
    int close() override;
    ITERATOR& iter() override;
    Node* remove_first() override;
    Node* get_first() override;
    void dump() const override {}

    // Timers armed now.
    std::size_t size() const { return heap_.size(); }
    // Timers it holds room for without growing: the least of its tables'
    // capacities.
    std::size_t room() const { return std::min({heap_.capacity(), where_.capacity(), free_.capacity()}); }

protected:
    long schedule_i(ACE_Event_Handler* const& type, const void* act, const ACE_Time_Value& future_time,
                    const ACE_Time_Value& interval) override;
    void reschedule(Node* expired) override;
    void free_node(Node* node) override;
    // Reads the earliest due time from the heap itself: the node is read
    // only when its timer is due.
    int dispatch_info_i(const ACE_Time_Value& current_time,
                        ACE_Timer_Node_Dispatch_Info_T<ACE_Event_Handler*>& info) override;

private:
    // One armed timer as the heap orders it: by due time, then by the order
    // of scheduling.
    struct Entry
    {
        std::int64_t due;     // microseconds
        std::uint32_t order;  // schedule count when armed (wraps)
        std::uint32_t index;  // into nodes_; the timer id is index + 1
    };

    class Iterator : public ACE_Timer_Queue_Iterator_T<ACE_Event_Handler*>
    {
    public:
        explicit Iterator(LETimerHeap& heap) : heap_(heap) {}
        void first() override { position_ = 0; }
        void next() override { ++position_; }
        bool isdone() const override { return position_ >= heap_.heap_.size(); }
        Node* item() override;

    private:
        LETimerHeap& heap_;
        std::size_t position_ = 0;
    };

    static bool earlier(const Entry& a, const Entry& b);
    void push(std::uint32_t index, const ACE_Time_Value& due);
    // Takes the entry at `position` out of the heap; returns its index.
    std::uint32_t remove_at(std::size_t position);
    void sift_up(std::size_t position);
    void sift_down(std::size_t position);
    void place(std::size_t position, const Entry& entry);
    void release(std::uint32_t index);

    std::vector<Entry> heap_;
    std::deque<Node> nodes_;            // a deque: a node stays where it is while more are added
    std::vector<std::uint32_t> where_;  // per node: its heap position, or kFree / kLimbo
    std::vector<std::uint32_t> free_;   // nodes to reuse, last freed first
    std::uint32_t order_ = 0;
    Iterator iterator_;
};
