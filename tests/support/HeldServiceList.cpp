/*
 * Serves the two service-list methods of systemd's manager on a private bus through
 * FakeSystemdManager. Each call blocks the manager's thread on a shared future until release(). It
 * then replies with the one named unit, or an empty file list. The destructor releases first, so a
 * held call can finish and the manager's thread can be joined.
 */
#include "HeldServiceList.h"

#include <chrono>

namespace {

// Waits for the release, then answers; a test that never releases still
// ends: the wait gives up after a while and answers anyway.
int answer(sd_bus_message* m, void* userdata, bool files)
{
    auto* self = static_cast<HeldServiceList*>(userdata);
    self->released.wait_for(std::chrono::seconds(60));
    sd_bus_message* reply = nullptr;
    sd_bus_message_new_method_return(m, &reply);
    if (files) {
        sd_bus_message_open_container(reply, 'a', "(ss)");
    } else {
        sd_bus_message_open_container(reply, 'a', "(ssssssouso)");
        sd_bus_message_append(reply, "(ssssssouso)", self->name.c_str(), self->description.c_str(), "loaded",
                              "active", "running", "", "/", 0u, "", "/");
    }
    sd_bus_message_close_container(reply);
    // No bus is passed, so the reply goes out on the bus of the call it answers.
    sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return 1;
}

int listUnits(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    return answer(m, userdata, false);
}

int listUnitFiles(sd_bus_message* m, void* userdata, sd_bus_error*)
{
    return answer(m, userdata, true);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ListUnitsByPatterns", "asas", "a(ssssssouso)", listUnits, 0),
    SD_BUS_METHOD("ListUnitFilesByPatterns", "asas", "a(ss)", listUnitFiles, 0),
    SD_BUS_VTABLE_END,
};

} // namespace

HeldServiceList::HeldServiceList(std::string name, std::string description)
    : name(std::move(name)), description(std::move(description)), released(release_.get_future().share())
{
    // Without a bus address no manager is made, so ready() stays false.
    if (bus_.address().empty())
        return;
    // The variable is set before the manager starts, so clients made after construction find this
    // bus.
    env_ = std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", bus_.address());
    manager_ = std::make_unique<FakeSystemdManager>(bus_.address(), kVtable, this);
}

HeldServiceList::~HeldServiceList()
{
    release();
    manager_.reset();
}

void HeldServiceList::release()
{
    // A promise takes its value once; the flag keeps a second release, or the destructor's, from
    // setting it again.
    if (!releasedOnce_)
        release_.set_value();
    releasedOnce_ = true;
}
