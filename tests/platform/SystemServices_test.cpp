/*
 * Tests how platform lists this computer's systemd services, using a private dbus-daemon whose
 * address is put in DBUS_SYSTEM_BUS_ADDRESS. ServiceListSystemd answers the two listing methods on
 * that bus with fixed loaded units and unit files. It also records how many calls arrived and
 * whether each one asked for every state of "*.service". The tests check the merged, sorted list,
 * the error text when there is no bus or no systemd, and that names of other hosts never reach the
 * bus.
 */
#include "platform/SystemServices.h"

#include "FakeSystemdManager.h"
#include "PrivateBus.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Plays systemd's manager on the private bus: a few loaded units and a few
// unit files, and notes what it was asked.
class ServiceListSystemd
{
public:
    // unitFolder is held by reference, so the TempDir must outlive this object; the tests declare
    // it first.
    ServiceListSystemd(const std::string& address, const TempDir& unitFolder)
        : unitFolder_(unitFolder), manager_(address, kVtable, this)
    {
    }
    bool ready() const { return manager_.ready(); }

    std::atomic<int> calls{0};
    // Starts true and is only ever cleared, so a single call with other arguments makes it false
    // for good.
    std::atomic<bool> askedForEveryStateOfServices{true};

private:
    // Reads the two "as" arguments in order: the states must be empty or absent, and the patterns
    // exactly one "*.service". sd_bus_message_read_strv allocates each array and its strings,
    // which is why both levels are freed here.
    static void checkArguments(sd_bus_message* m, ServiceListSystemd* self)
    {
        char** states = nullptr;
        char** patterns = nullptr;
        sd_bus_message_read_strv(m, &states);
        sd_bus_message_read_strv(m, &patterns);
        const bool ok = (!states || !states[0]) && patterns && patterns[0]
            && std::string(patterns[0]) == "*.service" && !patterns[1];
        if (!ok)
            self->askedForEveryStateOfServices = false;
        for (char** list : {states, patterns}) {
            for (char** s = list; s && *s; ++s)
                std::free(*s);
            std::free(list);
        }
        ++self->calls;
    }

    // Each entry follows the ten fields of the manager's unit list; only name, description, load
    // state and active state vary, and ghost.service is the one unit that is not loaded.
    static int listUnits(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        checkArguments(m, static_cast<ServiceListSystemd*>(userdata));
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(m, &reply);
        sd_bus_message_open_container(reply, 'a', "(ssssssouso)");
        const char* units[][4] = {
            {"ssh.service", "OpenBSD Secure Shell server", "loaded", "active"},
            {"cron.service", "Regular background program processing daemon", "loaded", "inactive"},
            {"ghost.service", "ghost.service", "not-found", "inactive"},
        };
        for (auto& u : units)
            sd_bus_message_append(reply, "(ssssssouso)", u[0], u[1], u[2], u[3], "dead", "", "/", 0u, "", "/");
        sd_bus_message_close_container(reply);
        // A null bus makes sd_bus_send use the bus the reply belongs to; returning 1 reports the
        // call as handled.
        sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return 1;
    }

    static int listUnitFiles(sd_bus_message* m, void* userdata, sd_bus_error*)
    {
        auto* self = static_cast<ServiceListSystemd*>(userdata);
        checkArguments(m, self);
        const TempDir& d = self->unitFolder_;
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(m, &reply);
        sd_bus_message_open_container(reply, 'a', "(ss)");
        // Paths point into the temp folder, but only backup.service and nodesc.service are written
        // there, so descriptions of the other files cannot come from disk.
        const std::pair<std::string, const char*> files[] = {
            {d.file("ssh.service"), "enabled"},   {d.file("backup.service"), "disabled"},
            {d.file("getty@.service"), "enabled"}, {d.file("sshd.service"), "alias"},
            {d.file("nodesc.service"), "static"},
        };
        for (auto& [path, state] : files)
            sd_bus_message_append(reply, "(ss)", path.c_str(), state);
        sd_bus_message_close_container(reply);
        sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return 1;
    }

    static const sd_bus_vtable kVtable[];

    const TempDir& unitFolder_;
    FakeSystemdManager manager_;
};

const sd_bus_vtable ServiceListSystemd::kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ListUnitsByPatterns", "asas", "a(ssssssouso)", ServiceListSystemd::listUnits, 0),
    SD_BUS_METHOD("ListUnitFilesByPatterns", "asas", "a(ss)", ServiceListSystemd::listUnitFiles, 0),
    SD_BUS_VTABLE_END,
};

// Skips when no dbus-daemon could be started; otherwise it points the system bus variable at the
// private bus for the code under test.
class SystemServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (bus.address().empty())
            GTEST_SKIP() << "dbus-daemon is not available";
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
    }

    PrivateBus bus;
};

TEST_F(SystemServicesTest, ThisComputerListsLoadedAndInstalledServicesByName)
{
    TempDir units;
    units.write("backup.service", "[Unit]\nDescription=Nightly backup\n[Service]\nExecStart=/bin/true\n");
    units.write("nodesc.service", "[Service]\nExecStart=/bin/true\n");
    ServiceListSystemd systemd(bus.address(), units);
    ASSERT_TRUE(systemd.ready());

    // Expected result traced from the two replies: ghost (not-found), getty@ (template name) and
    // sshd (alias) are dropped, and ssh appears once although both lists hold it. backup's
    // description comes from its file, nodesc falls back to its name without ".service", and the
    // names come out sorted.
    const platform::ServiceListing listing = platform::readSystemServices("");
    EXPECT_TRUE(listing.error.empty()) << listing.error;
    const std::vector<platform::ServiceEntry>& services = listing.services;

    std::vector<std::string> items;
    for (const auto& s : services)
        items.push_back(s.name + " [" + s.displayName + "]");
    const std::vector<std::string> expected = {
        "backup.service [Nightly backup]",
        "cron.service [Regular background program processing daemon]",
        "nodesc.service [nodesc]",
        "ssh.service [OpenBSD Secure Shell server]",
    };
    EXPECT_EQ(items, expected);
    // One call per listing method; a retry or a third method would change this count.
    EXPECT_EQ(systemd.calls.load(), 2);
    EXPECT_TRUE(systemd.askedForEveryStateOfServices.load());
}

TEST_F(SystemServicesTest, AnotherMachineIsNotAsked)
{
    TempDir units;
    ServiceListSystemd systemd(bus.address(), units);
    ASSERT_TRUE(systemd.ready());
    EXPECT_TRUE(platform::listSystemServices("192.0.2.7").empty());
    EXPECT_TRUE(platform::listSystemServices("fileserver.example").empty());
    // Zero calls show that naming another host returns before anything is sent on the bus.
    EXPECT_EQ(systemd.calls.load(), 0);
}

// No ServiceListSystemd is created here, so the bus has no one owning the systemd name.
TEST_F(SystemServicesTest, BusWithoutSystemdGivesAnEmptyList)
{
    EXPECT_TRUE(platform::listSystemServices("localhost").empty());
    // ... and says so: an empty list alone looked like a computer without
    // services.
    const platform::ServiceListing listing = platform::readSystemServices("localhost");
    EXPECT_TRUE(listing.services.empty());
    // rfind with position 0 only matches at the start, so this checks a prefix.
    EXPECT_EQ(listing.error.rfind("systemd cannot list the services: ", 0), 0u) << listing.error;
    EXPECT_NE(listing.error.find("org.freedesktop.systemd1"), std::string::npos) << listing.error;
}

TEST(SystemServices, NoBusGivesAnEmptyList)
{
    TempDir dir;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
    EXPECT_TRUE(platform::listSystemServices("").empty());
    const platform::ServiceListing listing = platform::readSystemServices("");
    EXPECT_TRUE(listing.services.empty());
    // The socket path does not exist inside the temp folder, so the text after the colon is the
    // errno message for a missing file.
    EXPECT_EQ(listing.error, "The system bus cannot be reached: No such file or directory") << listing.error;
    // Another computer is not this one's bus's business.
    EXPECT_TRUE(platform::readSystemServices("192.0.2.7").error.empty());
}

TEST(SystemServices, ThisComputerByItsNames)
{
    // The buffer is zeroed and gethostname gets one byte less, so a truncated name still ends in a
    // NUL.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    for (const std::string& name : {std::string(), std::string("localhost"), std::string("LOCALHOST"),
                                    std::string(host), std::string("127.0.0.1")})
        EXPECT_TRUE(platform::isThisComputer(name)) << name;
    // The last name shows that a loopback address with a suffix is not treated as this computer.
    for (const char* name : {"192.0.2.7", "fileserver.example", "127.0.0.1.example"})
        EXPECT_FALSE(platform::isThisComputer(name)) << name;
}

} // namespace
