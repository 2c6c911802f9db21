#include "monitoring/LETimerHeap.h"

#include <limits>
#include <new>

namespace {

constexpr std::uint32_t kFree = std::numeric_limits<std::uint32_t>::max();
// Taken out by remove_first: the queue reschedules or frees it next.
constexpr std::uint32_t kLimbo = kFree - 1;
constexpr std::size_t kChildren = 4;

std::int64_t microseconds(const ACE_Time_Value& t)
{
    // Saturated: ACE_Time_Value::max_time does not fit in microseconds.
    constexpr time_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000000 - 1;
    if (t.sec() >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (t.sec() <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(t.sec()) * 1000000 + t.usec();
}

} // namespace

LETimerHeap::LETimerHeap(const ACE_FPointer_Time_Policy& clock, std::size_t room)
    : LETimerQueueBase(nullptr, nullptr, clock), iterator_(*this)
{
    heap_.reserve(room);
    where_.reserve(room);
    free_.reserve(room);
}

LETimerHeap::~LETimerHeap()
{
    close();
}

bool LETimerHeap::earlier(const Entry& a, const Entry& b)
{
    if (a.due != b.due)
        return a.due < b.due;
    // Wrap-safe: of two timers due at the same time, the one scheduled
    // first (within the last two billion schedules) fires first.
    return static_cast<std::int32_t>(a.order - b.order) < 0;
}

bool LETimerHeap::is_empty() const
{
    return heap_.empty();
}

const ACE_Time_Value& LETimerHeap::earliest_time() const
{
    if (heap_.empty())
        return ACE_Time_Value::max_time;
    return nodes_[heap_.front().index].get_timer_value();
}

LETimerHeap::Node* LETimerHeap::get_first()
{
    return heap_.empty() ? nullptr : &nodes_[heap_.front().index];
}

LETimerHeap::Node* LETimerHeap::remove_first()
{
    if (heap_.empty())
        return nullptr;
    const std::uint32_t index = remove_at(0);
    where_[index] = kLimbo;
    return &nodes_[index];
}

long LETimerHeap::schedule_i(ACE_Event_Handler* const& type, const void* act, const ACE_Time_Value& future_time,
                             const ACE_Time_Value& interval)
{
    std::uint32_t index = 0;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        if (nodes_.size() >= kLimbo - 1)
            return -1;
        try {
            // Room for the heap and the free list first, so that nothing
            // below can fail halfway.
            const std::size_t count = nodes_.size() + 1;
            if (heap_.capacity() < count)
                heap_.reserve(2 * count);
            if (free_.capacity() < count)
                free_.reserve(2 * count);
            if (where_.capacity() < count)
                where_.reserve(2 * count);
            nodes_.emplace_back();
        } catch (const std::bad_alloc&) {
            return -1;
        }
        index = static_cast<std::uint32_t>(nodes_.size() - 1);
        where_.push_back(kFree);
    }
    const long id = static_cast<long>(index) + 1;
    nodes_[index].set(type, act, future_time, interval, nullptr, id);
    push(index, future_time);
    return id;
}

int LETimerHeap::dispatch_info_i(const ACE_Time_Value& current_time,
                                 ACE_Timer_Node_Dispatch_Info_T<ACE_Event_Handler*>& info)
{
    if (heap_.empty() || heap_.front().due > microseconds(current_time))
        return 0;
    return LETimerQueueBase::dispatch_info_i(current_time, info);
}

void LETimerHeap::reschedule(Node* expired)
{
    push(static_cast<std::uint32_t>(expired->get_timer_id() - 1), expired->get_timer_value());
}

void LETimerHeap::free_node(Node* node)
{
    release(static_cast<std::uint32_t>(node->get_timer_id() - 1));
}

void LETimerHeap::release(std::uint32_t index)
{
    where_[index] = kFree;
    free_.push_back(index);
}

int LETimerHeap::reset_interval(long timer_id, const ACE_Time_Value& interval)
{
    if (timer_id < 1 || static_cast<std::size_t>(timer_id) > nodes_.size())
        return -1;
    const auto index = static_cast<std::uint32_t>(timer_id - 1);
    if (where_[index] >= kLimbo)
        return -1;
    nodes_[index].set_interval(interval);
    return 0;
}

int LETimerHeap::cancel(long timer_id, const void** act, int dont_call_handle_close)
{
    if (timer_id < 1 || static_cast<std::size_t>(timer_id) > nodes_.size())
        return 0;
    const auto index = static_cast<std::uint32_t>(timer_id - 1);
    const std::uint32_t position = where_[index];
    if (position >= kLimbo)
        return 0;  // fired, cancelled, or never armed
    remove_at(position);
    where_[index] = kLimbo;
    Node& node = nodes_[index];
    // As ACE's queues do: the handler hears of it once per handler and
    // once per timer (its reference count, its handle_close).
    int cookie = 0;
    upcall_functor().cancel_type(*this, node.get_type(), dont_call_handle_close, cookie);
    upcall_functor().cancel_timer(*this, node.get_type(), dont_call_handle_close, cookie);
    if (act != nullptr)
        *act = node.get_act();
    release(index);
    return 1;
}

int LETimerHeap::cancel(ACE_Event_Handler* const& type, int dont_call_handle_close)
{
    // One pass keeps the others, then the heap is rebuilt from the bottom up.
    int cancelled = 0;
    std::size_t kept = 0;
    for (const Entry& entry : heap_) {
        if (nodes_[entry.index].get_type() == type) {
            release(entry.index);
            ++cancelled;
        } else {
            heap_[kept++] = entry;
        }
    }
    heap_.resize(kept);
    for (std::size_t i = 0; i < heap_.size(); ++i)
        where_[heap_[i].index] = static_cast<std::uint32_t>(i);
    for (std::size_t i = heap_.size() / kChildren + 1; i-- > 0;)
        if (i < heap_.size())
            sift_down(i);
    int cookie = 0;
    upcall_functor().cancel_type(*this, type, dont_call_handle_close, cookie);
    for (int i = 0; i < cancelled; ++i)
        upcall_functor().cancel_timer(*this, type, dont_call_handle_close, cookie);
    return cancelled;
}

int LETimerHeap::close()
{
    // Emptied before the handlers hear of it, so that one that cancels a
    // timer in its handle_close finds none to take out from under us.
    // What each handler is told is read before its node is freed: a
    // handler that schedules a timer meanwhile may be given that node.
    std::vector<Entry> armed;
    armed.swap(heap_);
    for (const Entry& entry : armed) {
        ACE_Event_Handler* handler = nodes_[entry.index].get_type();
        const void* act = nodes_[entry.index].get_act();
        release(entry.index);
        upcall_functor().deletion(*this, handler, act);
    }
    return 0;
}

LETimerHeap::ITERATOR& LETimerHeap::iter()
{
    iterator_.first();
    return iterator_;
}

LETimerHeap::Node* LETimerHeap::Iterator::item()
{
    return isdone() ? nullptr : &heap_.nodes_[heap_.heap_[position_].index];
}

void LETimerHeap::push(std::uint32_t index, const ACE_Time_Value& due)
{
    // Never grows here: schedule_i keeps the capacity at the node count.
    heap_.push_back(Entry{microseconds(due), order_++, index});
    sift_up(heap_.size() - 1);
}

std::uint32_t LETimerHeap::remove_at(std::size_t position)
{
    const std::uint32_t index = heap_[position].index;
    const Entry last = heap_.back();
    heap_.pop_back();
    if (position < heap_.size()) {
        place(position, last);
        if (position > 0 && earlier(last, heap_[(position - 1) / kChildren]))
            sift_up(position);
        else
            sift_down(position);
    }
    return index;
}

void LETimerHeap::place(std::size_t position, const Entry& entry)
{
    heap_[position] = entry;
    where_[entry.index] = static_cast<std::uint32_t>(position);
}

void LETimerHeap::sift_up(std::size_t position)
{
    const Entry entry = heap_[position];
    while (position > 0) {
        const std::size_t parent = (position - 1) / kChildren;
        if (!earlier(entry, heap_[parent]))
            break;
        place(position, heap_[parent]);
        position = parent;
    }
    place(position, entry);
}

void LETimerHeap::sift_down(std::size_t position)
{
    const Entry entry = heap_[position];
    const std::size_t size = heap_.size();
    for (;;) {
        const std::size_t first = position * kChildren + 1;
        if (first >= size)
            break;
        const std::size_t end = first + kChildren < size ? first + kChildren : size;
        std::size_t best = first;
        for (std::size_t child = first + 1; child < end; ++child)
            if (earlier(heap_[child], heap_[best]))
                best = child;
        if (!earlier(heap_[best], entry))
            break;
        place(position, heap_[best]);
        position = best;
    }
    place(position, entry);
}
