// The engine's reactor: interest follows the mask it is given, one pass
// dispatches everything that is ready, a number bound to one handler is
// never handed to another (not even by an event of the pass that was meant
// for the number's earlier descriptor), and a handler whose descriptor was
// closed under it is still let go, its reference given back.
#include "monitoring/LEEnginePoller.h"

#include "support/TestReactor.h"

#include <gtest/gtest.h>

#include <ace/Reactor.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Counts its upcalls; reference-counted like the engine's streams, so it
// lives on the heap and goes with its last reference.
class Probe : public ACE_Event_Handler
{
public:
    Probe(ACE_Reactor* reactor, ACE_HANDLE handle) : ACE_Event_Handler(reactor), handle_(handle)
    {
        reference_counting_policy().value(Reference_Counting_Policy::ENABLED);
    }

    ACE_HANDLE get_handle() const override { return handle_; }
    int handle_input(ACE_HANDLE) override
    {
        ++inputs;
        if (onInput)
            onInput();
        char buffer[64];
        while (::recv(handle_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        return 0;
    }
    // A socket stays writable: like the engine's streams, the probe says
    // inside the upcall what it waits for next.
    int handle_output(ACE_HANDLE) override
    {
        ++outputs;
        reactor()->mask_ops(this, afterOutput, ACE_Reactor::SET_MASK);
        return 0;
    }
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override
    {
        ++closes;
        return 0;
    }
    // References held by others than the test's own one.
    long others()
    {
        const long count = static_cast<long>(add_reference());
        remove_reference();
        return count - 2;
    }

    std::function<void()> onInput;
    ACE_Reactor_Mask afterOutput = READ_MASK;
    int inputs = 0;
    int outputs = 0;
    int closes = 0;

private:
    ACE_HANDLE handle_;
};

struct SocketPair
{
    SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fd); }
    ~SocketPair()
    {
        for (int f : fd)
            if (f >= 0)
                ::close(f);
    }
    int fd[2] = {-1, -1};
};

// Counts the timers that reach it.
class Alarm : public ACE_Event_Handler
{
public:
    int handle_timeout(const ACE_Time_Value&, const void*) override
    {
        ++fired;
        return 0;
    }
    int fired = 0;
};

class LEEnginePollerTest : public ::testing::Test
{
protected:
    Probe* probe(ACE_HANDLE handle) { return new Probe(reactor.reactor(), handle); }
    ACE_Reactor* r() { return reactor.reactor(); }

    TestReactor reactor;
};

} // namespace

TEST_F(LEEnginePollerTest, TheTestReactorIsTheEnginesKind)
{
    EXPECT_NE(dynamic_cast<LEEnginePoller*>(r()->implementation()), nullptr);
}

TEST_F(LEEnginePollerTest, InterestFollowsTheMaskSetInAndOutsideAnUpcall)
{
    SocketPair pair;
    ASSERT_GE(pair.fd[0], 0);
    Probe* p = probe(pair.fd[0]);
    ASSERT_EQ(r()->register_handler(p, ACE_Event_Handler::WRITE_MASK), 0);
    EXPECT_EQ(p->others(), 1) << "the reactor holds one reference";
    ASSERT_TRUE(reactor.runUntil([&] { return p->outputs == 1; })) << "a fresh socket is writable";

    // Reading only, as the upcall said: still writable, but no more calls.
    reactor.runOnce();
    EXPECT_EQ(p->outputs, 1);
    EXPECT_EQ(p->inputs, 0);
    ASSERT_EQ(::send(pair.fd[1], "x", 1, 0), 1);
    ASSERT_TRUE(reactor.runUntil([&] { return p->inputs == 1; }));
    EXPECT_EQ(r()->mask_ops(p, 0, ACE_Reactor::GET_MASK), static_cast<int>(ACE_Event_Handler::READ_MASK));

    // Outside an upcall: added, the old mask comes back and writing calls
    // once more; cleared to nothing, a byte no longer calls.
    EXPECT_EQ(r()->mask_ops(p, ACE_Event_Handler::WRITE_MASK, ACE_Reactor::ADD_MASK),
              static_cast<int>(ACE_Event_Handler::READ_MASK));
    ASSERT_TRUE(reactor.runUntil([&] { return p->outputs == 2; }));
    EXPECT_EQ(r()->mask_ops(p, ACE_Event_Handler::READ_MASK, ACE_Reactor::CLR_MASK),
              static_cast<int>(ACE_Event_Handler::READ_MASK));
    ASSERT_EQ(::send(pair.fd[1], "y", 1, 0), 1);
    reactor.runOnce();
    EXPECT_EQ(p->inputs, 1);
    EXPECT_EQ(p->outputs, 2);
    // And set again, the byte waiting is reported.
    EXPECT_EQ(r()->mask_ops(p, ACE_Event_Handler::READ_MASK, ACE_Reactor::SET_MASK), 0);
    ASSERT_TRUE(reactor.runUntil([&] { return p->inputs == 2; }));

    EXPECT_EQ(r()->remove_handler(p, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL), 0);
    EXPECT_EQ(p->closes, 0) << "DONT_CALL";
    EXPECT_EQ(p->others(), 0) << "the reactor's reference is given back";
    EXPECT_EQ(r()->mask_ops(p, ACE_Event_Handler::READ_MASK, ACE_Reactor::SET_MASK), -1) << "no longer registered";
    p->remove_reference();
}

TEST_F(LEEnginePollerTest, ARemovalThatCallsTheHandlerSaysSoOnce)
{
    SocketPair pair;
    Probe* p = probe(pair.fd[0]);
    ASSERT_EQ(r()->register_handler(p, ACE_Event_Handler::READ_MASK), 0);
    EXPECT_EQ(r()->remove_handler(p, ACE_Event_Handler::ALL_EVENTS_MASK), 0);
    EXPECT_EQ(p->closes, 1);
    EXPECT_EQ(p->others(), 0);
    EXPECT_EQ(r()->remove_handler(p, ACE_Event_Handler::ALL_EVENTS_MASK), -1);
    EXPECT_EQ(p->closes, 1);
    p->remove_reference();
}

TEST_F(LEEnginePollerTest, ANumberBoundToOneHandlerIsNeverHandedToAnother)
{
    SocketPair pair;
    Probe* owner = probe(pair.fd[0]);
    Probe* other = probe(pair.fd[0]);
    ASSERT_EQ(r()->register_handler(owner, ACE_Event_Handler::READ_MASK), 0);

    errno = 0;
    EXPECT_EQ(r()->register_handler(other, ACE_Event_Handler::WRITE_MASK), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(r()->remove_handler(other, ACE_Event_Handler::ALL_EVENTS_MASK), -1);
    EXPECT_EQ(r()->mask_ops(other, ACE_Event_Handler::WRITE_MASK, ACE_Reactor::SET_MASK), -1);
    EXPECT_EQ(other->others(), 0);
    EXPECT_EQ(other->closes, 0);

    // The owner's registration is untouched: still reading, not writing.
    ASSERT_EQ(::send(pair.fd[1], "x", 1, 0), 1);
    ASSERT_TRUE(reactor.runUntil([&] { return owner->inputs == 1; }));
    EXPECT_EQ(owner->outputs, 0);
    EXPECT_EQ(other->inputs + other->outputs, 0);

    // Registering again for more is the owner's to do.
    EXPECT_EQ(r()->register_handler(owner, ACE_Event_Handler::WRITE_MASK), 0);
    ASSERT_TRUE(reactor.runUntil([&] { return owner->outputs > 0; }));
    EXPECT_EQ(owner->others(), 1) << "one reference however often it registers";

    EXPECT_EQ(r()->remove_handler(owner, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL), 0);
    EXPECT_EQ(owner->others(), 0);
    owner->remove_reference();
    other->remove_reference();
}

TEST_F(LEEnginePollerTest, AHandlerWhoseDescriptorWasClosedUnderItIsStillLetGo)
{
    SocketPair first;
    Probe* old = probe(first.fd[0]);
    ASSERT_EQ(r()->register_handler(old, ACE_Event_Handler::READ_MASK), 0);
    const int number = first.fd[0];
    // Closed behind the reactor's back: epoll forgets it by itself.
    ::close(first.fd[0]);
    first.fd[0] = -1;

    EXPECT_EQ(r()->remove_handler(old, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL), 0);
    EXPECT_EQ(old->others(), 0) << "the reference is given back";

    // The next descriptor under that number belongs to its own handler.
    SocketPair second;
    ASSERT_EQ(second.fd[0], number) << "the lowest free number is reused";
    Probe* next = probe(second.fd[0]);
    ASSERT_EQ(r()->register_handler(next, ACE_Event_Handler::READ_MASK), 0);
    ASSERT_EQ(::send(second.fd[1], "x", 1, 0), 1);
    ASSERT_TRUE(reactor.runUntil([&] { return next->inputs == 1; }));
    EXPECT_EQ(old->inputs, 0);

    EXPECT_EQ(r()->remove_handler(next, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL), 0);
    next->remove_reference();
    old->remove_reference();
}

// A stream that closes its socket lets the reactor forget it without a
// word to epoll. Here a copy of the descriptor outlives the close (as a
// child's does between fork and exec), so epoll still reports the old,
// readable socket under the number a new socket has taken.
TEST_F(LEEnginePollerTest, ADescriptorForgottenBeforeItsCloseNeverReachesAHandlerAgain)
{
    SocketPair first;
    Probe* old = probe(first.fd[0]);
    ASSERT_EQ(r()->register_handler(old, ACE_Event_Handler::READ_MASK), 0);
    ASSERT_EQ(::send(first.fd[1], "x", 1, 0), 1);
    const int number = first.fd[0];
    const int copy = ::dup(number);
    ASSERT_GE(copy, 0);

    auto* poller = dynamic_cast<LEEnginePoller*>(r()->implementation());
    ASSERT_NE(poller, nullptr);
    EXPECT_EQ(poller->remove_closing(old), 0);
    EXPECT_EQ(old->others(), 0) << "the reference is given back";
    EXPECT_EQ(old->closes, 0);
    ::close(number);
    first.fd[0] = -1;
    errno = 0;
    EXPECT_EQ(poller->remove_closing(old), -1) << "forgotten once";
    EXPECT_EQ(errno, ENOENT);

    SocketPair second;
    ASSERT_EQ(second.fd[0], number) << "the lowest free number is reused";
    Probe* next = probe(second.fd[0]);
    ASSERT_EQ(r()->register_handler(next, ACE_Event_Handler::READ_MASK), 0);
    reactor.runOnce();
    EXPECT_EQ(old->inputs, 0);
    EXPECT_EQ(next->inputs, 0) << "the old socket's byte reached the new handler";
    ASSERT_EQ(::send(second.fd[1], "y", 1, 0), 1);
    ASSERT_TRUE(reactor.runUntil([&] { return next->inputs == 1; }));
    EXPECT_EQ(old->inputs, 0);

    ::close(copy);
    EXPECT_EQ(r()->remove_handler(next, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL), 0);
    next->remove_reference();
    old->remove_reference();
}

TEST_F(LEEnginePollerTest, OnePassDispatchesEveryReadyDescriptorAndEveryDueTimer)
{
    std::vector<std::unique_ptr<SocketPair>> pairs;
    std::vector<Probe*> probes;
    for (int i = 0; i < 5; ++i) {
        pairs.push_back(std::make_unique<SocketPair>());
        probes.push_back(probe(pairs.back()->fd[0]));
        ASSERT_EQ(r()->register_handler(probes.back(), ACE_Event_Handler::READ_MASK), 0);
        ASSERT_EQ(::send(pairs.back()->fd[1], "x", 1, 0), 1);
    }
    Alarm alarm;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(r()->schedule_timer(&alarm, nullptr, ACE_Time_Value::zero), -1);

    ACE_Time_Value wait(1);
    EXPECT_EQ(r()->handle_events(wait), 8);
    for (Probe* p : probes)
        EXPECT_EQ(p->inputs, 1);
    EXPECT_EQ(alarm.fired, 3);

    // What was read is gone: the next pass finds nothing.
    ACE_Time_Value none = ACE_Time_Value::zero;
    EXPECT_EQ(r()->handle_events(none), 0);
    for (Probe* p : probes) {
        EXPECT_EQ(r()->remove_handler(p, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL), 0);
        p->remove_reference();
    }
}

TEST_F(LEEnginePollerTest, AnEventForANumberClosedEarlierInThePassNeverReachesItsNewHandler)
{
    // Two readable sockets: whichever upcall comes first closes the other's
    // descriptor and puts a fresh socket, with nothing to read, under its
    // number. The pass still holds the old socket's event.
    SocketPair a;
    SocketPair b;
    SocketPair fresh;
    Probe* first = probe(a.fd[0]);
    Probe* second = probe(b.fd[0]);
    Probe* next = nullptr;
    const auto takeOver = [&](Probe* other, SocketPair& pair) {
        if (next != nullptr)
            return;
        const int number = pair.fd[0];
        ASSERT_EQ(r()->remove_handler(other, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL), 0);
        ASSERT_EQ(::dup2(fresh.fd[0], number), number);
        ::close(fresh.fd[0]);
        fresh.fd[0] = number;
        pair.fd[0] = -1;
        next = probe(number);
        ASSERT_EQ(r()->register_handler(next, ACE_Event_Handler::READ_MASK), 0);
    };
    first->onInput = [&] { takeOver(second, b); };
    second->onInput = [&] { takeOver(first, a); };
    ASSERT_EQ(r()->register_handler(first, ACE_Event_Handler::READ_MASK), 0);
    ASSERT_EQ(r()->register_handler(second, ACE_Event_Handler::READ_MASK), 0);
    ASSERT_EQ(::send(a.fd[1], "x", 1, 0), 1);
    ASSERT_EQ(::send(b.fd[1], "x", 1, 0), 1);

    ACE_Time_Value wait(1);
    EXPECT_EQ(r()->handle_events(wait), 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(first->inputs + second->inputs, 1);
    EXPECT_EQ(next->inputs, 0) << "the old socket's event went to the new handler";

    // The new registration works as any other.
    ASSERT_EQ(::send(fresh.fd[1], "y", 1, 0), 1);
    ASSERT_TRUE(reactor.runUntil([&] { return next->inputs == 1; }));
    Probe* kept = first->inputs == 1 ? first : second;
    for (Probe* p : {kept, next})
        EXPECT_EQ(r()->remove_handler(p, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL), 0);
    for (Probe* p : {first, second, next})
        p->remove_reference();
}
