/*
 * Tests service restarts and computer shutdowns against fakes: FakeSystemd and ScriptedManager for
 * local units, FakeNet and a live smbd for remote computers, and FakeLogind for local power-off.
 * TestClock replaces real time, so waits cost nothing and every pause is recorded. restartService
 * queries a state, stops the service when needed, waits for stopped, starts it, and waits for
 * running, pausing between queries. outcome turns a thrown LCError into "error: " text.
 * RestartTarget decides whether the ServiceManager acts on this computer or over the network.
 */
#include "actions/RestartActions.h"
#include "support/MonitorMacro.h"

#include "common/LCError.h"
#include "model/LNActionSource.h"
#include "platform/SambaNet.h"

#include "FakeLogind.h"
#include "FakeNet.h"
#include "FakeSystemd.h"
#include "SambaServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

#include <ctime>
#include <sys/stat.h>

namespace {

// Time moves only when a run pauses.
class TestClock final : public ActionClock
{
public:
    // Returns the fake time, which only pause moves forward.
    std::chrono::steady_clock::time_point now() override { return now_; }
    // Records each pause in milliseconds and advances the fake time by it. Returning false tells
    // the run that the closing signal came.
    bool pause(std::chrono::milliseconds time) override
    {
        pauses.push_back(time.count());
        now_ += time;
        // With closeAfter 3, pauses one and two return true and the third returns false. With 0
        // the clock never signals closing.
        return !closeAfter || static_cast<int>(pauses.size()) < closeAfter;
    }
    std::vector<long long> pauses;
    int closeAfter = 0;  // the pause with this number meets the closing signal

private:
    std::chrono::steady_clock::time_point now_{};
};

// Gives either f's result or "error: " plus the LCError message, so successes and failures compare
// as one string.
template <typename F>
std::string outcome(F f)
{
    try {
        return f();
    } catch (const LCError& e) {
        return "error: " + e.message();
    }
}

RestartTarget localTarget()
{
    // A default RestartTarget is used as this computer; the remote tests set local to false
    // themselves.
    return RestartTarget{};
}

TEST(RestartActions, SystemdUnitsAreRestartedAsTheirStateNeeds)
{
    // Each unit gets four state strings: web is active, cron is inactive, and slow has failed. The
    // second list holds slow, whose start never reaches running within the limit.
    FakeSystemd systemd({{"web.service", {"loaded", "active", "running", "running"}},
                         {"cron.service", {"loaded", "inactive", "dead", "running"}},
                         {"slow.service", {"loaded", "failed", "failed", "running"}}},
                        {"slow.service"});
    ASSERT_TRUE(systemd.ready()) << systemd.why();
    auto manager = ServiceManager::of(localTarget());
    TestClock clock;
    // A running unit is stopped and then started, while an inactive one is only started, as the
    // recorded calls show.
    EXPECT_EQ(outcome([&] { return restartService(*manager, "web", clock); }), "Service was restarted successfully.");
    EXPECT_EQ(outcome([&] { return restartService(*manager, "cron", clock); }), "Service was restarted successfully.");
    EXPECT_EQ(systemd.unitCalls(), (std::vector<std::string>{"StopUnit web.service replace",
                                                             "StartUnit web.service replace",
                                                             "StartUnit cron.service replace"}));
    EXPECT_TRUE(clock.pauses.empty());  // each job was done at the first query

    // The short name gets .service appended before the lookup, and the error names the full unit.
    EXPECT_EQ(outcome([&] { return restartService(*manager, "ghost", clock); }),
              "error: The service ghost.service does not exist on this computer.");

    // slow never comes up, so the run waits out the whole start limit.
    EXPECT_EQ(outcome([&] { return restartService(*manager, "slow", clock); }), "error: Service start timed out.");
    ASSERT_FALSE(clock.pauses.empty());
    // Summing the pauses gives the time the fake clock moved while waiting.
    long long waited = 0;
    for (long long p : clock.pauses) {
        // Each pause is at most 250 ms, so the state is polled often during the wait.
        EXPECT_LE(p, 250);
        EXPECT_GT(p, 0);
        waited += p;
    }
    EXPECT_EQ(waited, 60000);  // up to the limit, never past it
}

// A unit that fails on start is reported as soon as it has failed, with
// systemd's result, not as a time-out at the end of the limit; a unit whose
// old failure still shows while its start job waits is waited for.
TEST(RestartActions, AServiceThatFailsOnStartIsReportedAtOnce)
{
    // broken and crashed fail when they are started, while queued keeps showing its old failed
    // state as its start job waits.
    FakeSystemd systemd({{"broken.service", {"loaded", "active", "running", "running"}},
                         {"crashed.service", {"loaded", "failed", "failed", "running"}},
                         {"queued.service", {"loaded", "failed", "failed", "running"}}},
                        {"queued.service"}, {"broken.service", "crashed.service"});
    ASSERT_TRUE(systemd.ready()) << systemd.why();
    auto manager = ServiceManager::of(localTarget());
    struct Case { const char* service; const char* result; std::vector<std::string> calls; bool waited; };
    const Case cases[] = {
        {"broken", "error: Service start failed: broken.service failed with result \"exit-code\".",
         {"StopUnit broken.service replace", "StartUnit broken.service replace"}, false},
        // Failed before: it is stopped, so only started.
        {"crashed", "error: Service start failed: crashed.service failed with result \"exit-code\".",
         {"StartUnit crashed.service replace"}, false},
        {"queued", "error: Service start timed out.", {"StartUnit queued.service replace"}, true},
    };
    // One FakeSystemd serves all three cases, so its calls add up; each case appends only the
    // calls it should cause.
    std::vector<std::string> calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        TestClock clock;
        EXPECT_EQ(outcome([&] { return restartService(*manager, c.service, clock); }), c.result);
        // Only queued pauses; the other two return on the first query after the start.
        EXPECT_EQ(!clock.pauses.empty(), c.waited);
        calls.insert(calls.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(systemd.unitCalls(), calls);
    }
}

// A fake manager for the states systemd's fake does not pass through.
class ScriptedManager final : public ServiceManager
{
public:
    explicit ScriptedManager(std::vector<std::string> states) : states_(std::move(states)) {}
    std::string state(const std::string&) override
    {
        // Past the end the index stays on the last state, so with {"running", "stop pending"}
        // every later query answers stop pending.
        const std::string s = states_[std::min(next_, states_.size() - 1)];
        ++next_;
        // Records each state with its value, so a case can check the exact order of queries and
        // controls.
        calls.push_back("state " + s);
        return s;
    }
    void stop(const std::string&) override
    {
        calls.push_back("stop");
        // stopFails makes stop throw an LCError, as a service refusing control would.
        if (stopFails)
            throw LCError("The service cannot accept control messages at this time.");
    }
    void start(const std::string&) override { calls.push_back("start"); }
    std::vector<std::string> calls;
    bool stopFails = false;

private:
    std::vector<std::string> states_;
    size_t next_ = 0;
};

TEST(RestartActions, WaitsFollowTheServicesStates)
{
    struct Case { const char* name; std::vector<std::string> states; std::vector<std::string> calls; const char* result; };
    // A stop already under way gets no stop control, and the run only waits for stopped. A paused
    // service is sent stop like a running one.
    const Case cases[] = {
        {"a stop under way is waited for",
         {"stop pending", "stop pending", "stopped", "start pending", "running"},
         {"state stop pending", "state stop pending", "state stopped", "start", "state start pending", "state running"},
         "Service was restarted successfully."},
        {"a paused service gets the stop control",
         {"paused", "stop pending", "stopped", "running"},
         {"state paused", "stop", "state stop pending", "state stopped", "start", "state running"},
         "Service was restarted successfully."},
        {"a stop that never ends", {"running", "stop pending"}, {}, "error: Service stop timed out."},
        {"a stop that ends in a failure counts as stopped",
         {"running", "stop pending", "failed", "running"},
         {"state running", "stop", "state stop pending", "state failed", "start", "state running"},
         "Service was restarted successfully."},
        {"a start that fails ends the run at once",
         {"stopped", "start pending", "failed"},
         {"state stopped", "start", "state start pending", "state failed"},
         "error: Service start failed: svc."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedManager manager(c.states);
        TestClock clock;
        EXPECT_EQ(outcome([&] { return restartService(manager, "svc", clock); }), c.result);
        // An empty call list leaves the sequence unchecked, because the endless stop records a
        // long run of repeated queries.
        if (!c.calls.empty()) {
            EXPECT_EQ(manager.calls, c.calls);
        }
    }

    // stop throws at once, and the error passes through unchanged with no start attempted.
    ScriptedManager refusing({"running"});
    refusing.stopFails = true;
    TestClock clock;
    EXPECT_EQ(outcome([&] { return restartService(refusing, "svc", clock); }),
              "error: The service cannot accept control messages at this time.");
    EXPECT_EQ(refusing.calls, (std::vector<std::string>{"state running", "stop"}));  // never started

    ScriptedManager slow({"running", "stop pending"});
    TestClock closing;
    // The third pause reports closing, so the stop wait ends after exactly three pauses with the
    // closing error.
    closing.closeAfter = 3;
    EXPECT_EQ(outcome([&] { return restartService(slow, "svc", closing); }), "error: Program is closing.");
    EXPECT_EQ(closing.pauses.size(), 3u);
}

TEST(RestartActions, ARemoteServiceIsRestartedThroughNet)
{
    // FakeNet records the calls and credentials that the network path sends.
    FakeNet fake;
    RestartTarget target;
    target.local = false;
    // The host is in the same UNC form that RestartTarget::of copies from a source's uncRoot.
    target.host = "\\\\winhost\\";
    target.user = "admin";
    auto manager = ServiceManager::of(target);
    TestClock clock;
    fake.playService("running");
    EXPECT_EQ(outcome([&] { return restartService(*manager, "Spooler", clock); }), "Service was restarted successfully.");
    // One status query comes before the stop, one between stop and start, and one after the start.
    EXPECT_EQ(fake.noted("calls"), "status\nstop\nstatus\nstart\nstatus\n");
    // A user without a password is that user, never anonymous.
    EXPECT_EQ(fake.noted("auth"), "username = admin\npassword = \n");

    // With this playback the service never reaches running, so the start wait runs out.
    fake.playService("stopped", false);
    EXPECT_EQ(outcome([&] { return restartService(*manager, "Spooler", clock); }), "error: Service start timed out.");
}

TEST(RestartActions, TheTargetIsThisComputerOrTheDevicesOwn)
{
    LNActionSource source;
    source.uncRoot = "\\\\web01\\";
    const ActionParams params = {{"user", "admin"}, {"x_passwd", "pw"}};
    // An empty address and the loopback address both count as this computer.
    for (const char* address : {"", "127.0.0.1"}) {
        source.ipAddress = address;
        EXPECT_TRUE(RestartTarget::of(source, params).local) << address;
    }
    // Any other address gives a remote target that carries the source's uncRoot and the user and
    // x_passwd parameters.
    source.ipAddress = "192.0.2.10";
    const RestartTarget remote = RestartTarget::of(source, params);
    EXPECT_FALSE(remote.local);
    EXPECT_EQ(remote.host, "\\\\web01\\");
    EXPECT_EQ(remote.user, "admin");
    EXPECT_EQ(remote.password, "pw");
}

TEST(RestartActions, LogindShowsTheMessageAndPowersOffLater)
{
    FakeLogind logind;
    ASSERT_TRUE(logind.ready()) << logind.why();
    // The user value appears in neither logind call. Because shutdown is set, the scheduled kind
    // is poweroff.
    const ActionParams params = {{"shutdown", "set"}, {"timeout", "30"}, {"message", "%MONITOR_NAME% down"},
                                 {"force", "set"}, {"user", "ignored"}};
    // The request's clock: time() reads a coarser one, which can still show
    // the last second when the request has taken the next.
    const auto seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const long long before = seconds();
    // The macro-expanded message is also the result text.
    EXPECT_EQ(outcome([&] { return shutdownComputer(localTarget(), params, expandWeb01); }), "web01 down");
    const std::vector<std::string> calls = logind.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SetWallMessage web01 down 1");
    // rfind at position 0 matches only a prefix, so this checks that the call starts with the
    // poweroff request.
    ASSERT_EQ(calls[1].rfind("ScheduleShutdown poweroff ", 0), 0u) << calls[1];
    // Skips the 26-character prefix and turns the microsecond time into seconds. The time must lie
    // 30 seconds past the span around the call.
    const long long at = std::stoll(calls[1].substr(26)) / 1000000;
    EXPECT_GE(at, before + 30);
    EXPECT_LE(at, seconds() + 30);

    // A 3000-character message is cut to 2047 characters. Without shutdown the scheduled kind is
    // reboot.
    EXPECT_EQ(outcome([&] { return shutdownComputer(localTarget(), {{"message", std::string(3000, 'm')}}, expandWeb01); }),
              std::string(2047, 'm'));
    EXPECT_EQ(logind.calls().back().rfind("ScheduleShutdown reboot ", 0), 0u);
}

TEST(RestartActions, AWindowsComputerGetsTheRequestThroughSmbd)
{
    TempDir scripts;
    // Writes each argument in brackets, so the message, time-out, reboot and force values that
    // smbd passes to the shutdown script can be read back.
    scripts.write("record.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > " + scripts.file("shutdown.txt") + "\n");
    ::chmod(scripts.file("record.sh").c_str(), 0755);
    SambaServer::Options options;
    options.address = "127.0.0.2";
    options.globalLines = "  shutdown script = " + scripts.file("record.sh") + " %z %t %r %f\n";
    SambaServer smbd(options);
    // Without a usable smbd the test is skipped, not failed.
    if (!smbd.ready())
        GTEST_SKIP() << smbd.why();
    // Points SambaNet at this server's port; the port is set back at the end so later tests do not
    // reach this server.
    platform::SambaNet::setDefaultPort(smbd.port());
    RestartTarget target;
    target.local = false;
    target.host = "\\\\127.0.0.2\\";
    target.user = smbd.user();
    target.password = SambaServer::password();
    const ActionParams params = {{"force", "set"}, {"timeout", "45"}, {"message", "%MONITOR_NAME% down"}};
    EXPECT_EQ(outcome([&] { return shutdownComputer(target, params, expandWeb01); }), "web01 down");
    // No shutdown parameter gives -r, a reboot, as on the local path.
    EXPECT_EQ(scripts.read("shutdown.txt"), "[web01 down]\n[45]\n[-r]\n[-f]\n");

    // A wrong password comes back as the logon failure text.
    target.password = "wrong";
    EXPECT_EQ(outcome([&] { return shutdownComputer(target, params, expandWeb01); }),
              "error: Logon failure: unknown user name or bad password.");
    platform::SambaNet::setDefaultPort(0);
}

} // namespace
