/*
 * Implements the device's locked accessors: every text field and the autoResolve flag are read and
 * written under lock_, and each getter returns a copy, so engine, probe and action threads never
 * keep a reference into a device the GUI may edit. setName wraps the caption before it takes the
 * lock. uncRoot chooses the address under the lock and builds the share path after releasing it.
 */
#include "model/LNDevice.h"

#include "model/LNTextMeasurer.h"

// The caption is wrapped from the first name here, so a device made this way has a caption before
// any setName.
LNDevice::LNDevice(int id, LNGroup* parentGroup, const std::string& name, const std::string& ipAddress)
    : LNElement(id, ElementDevice), parentGroup_(parentGroup), name_(name), caption_(wrapCaption(name)), ipAddress_(ipAddress)
{
}

// Name, caption and addresses start empty; the subclass fills them through the setters.
LNDevice::LNDevice(int id, int kind, LNGroup* parentGroup) : LNElement(id, kind), parentGroup_(parentGroup) {}

// Each expansion defines a getter that copies the text and a setter that replaces it, both under
// lock_, so a reader on another thread never sees a half-written string.
#define ORV_DEVICE_TEXT(getter, setter, member)        \
    std::string LNDevice::getter() const               \
    {                                                  \
        std::lock_guard<std::mutex> guard(lock_);      \
        return member;                                 \
    }                                                  \
    void LNDevice::setter(const std::string& text)     \
    {                                                  \
        std::lock_guard<std::mutex> guard(lock_);      \
        member = text;                                 \
    }

ORV_DEVICE_TEXT(description, setDescription, description_)
ORV_DEVICE_TEXT(hostName, setHostName, hostName_)
ORV_DEVICE_TEXT(ipAddress, setIpAddress, ipAddress_)
ORV_DEVICE_TEXT(macAddress, setMacAddress, macAddress_)
ORV_DEVICE_TEXT(user, setUser, user_)
ORV_DEVICE_TEXT(password, setPassword, password_)

#undef ORV_DEVICE_TEXT

std::string LNDevice::name() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return name_;
}

void LNDevice::setName(const std::string& name)
{
    // Measure outside the lock: the measurer may be slow (font metrics).
    std::string caption = wrapCaption(name);
    std::lock_guard<std::mutex> guard(lock_);
    name_ = name;
    caption_ = std::move(caption);
}

std::string LNDevice::caption() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return caption_;
}

bool LNDevice::autoResolve() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return autoResolve_;
}

void LNDevice::setAutoResolve(bool value)
{
    std::lock_guard<std::mutex> guard(lock_);
    autoResolve_ = value;
}

std::string LNDevice::uncRoot() const
{
    std::string address;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The flag and the address are read under one lock, so they come from the same state;
        // building the string after needs no lock.
        address = autoResolve_ ? hostName_ : ipAddress_;
    }
    // Example: "\\srv" starts with a backslash and comes back unchanged; the test also passes a
    // backslash in the second position.
    if (address.size() >= 2 && (address[0] == '\\' || address[1] == '\\'))
        return address;
    // Example: "srv01" gives "\\srv01\", while an empty address gives "\\" with no trailing
    // backslash.
    return address.empty() ? std::string("\\\\") : "\\\\" + address + "\\";
}
