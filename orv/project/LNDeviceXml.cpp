/*
 * Maps a device's fields to the "Device" attributes and back, using LNXmlValue for numbers, the
 * device boolean form and scrambling, so that what save writes load reads again.
 */
#include "project/LNDeviceXml.h"

#include "model/LNDevice.h"
#include "project/LNXmlValue.h"

#include <string>

LCXmlElement LNDeviceXml::save(const LNDevice& device, LCXmlElement parent, const ScramblerKey& key)
{
    // Scrambled first: a refusal must come before anything is appended.
    const std::string password = device.password();
    // An empty password is not scrambled, so stored stays empty and the optional helper below
    // writes no x_passwd.
    const std::string stored = password.empty()
        ? std::string()
        : LNXmlValue::scramble(key, password, "The password of device \"" + device.name() + "\"");

    LCXmlElement e = parent.appendChild("Device");
    e.setAttribute("id", std::to_string(device.id()));
    e.setAttribute("xpos", std::to_string(device.xpos()));
    e.setAttribute("ypos", std::to_string(device.ypos()));
    e.setAttribute("cnnCount", std::to_string(device.cnnCount()));
    e.setAttribute("devType", std::to_string(device.devType()));
    e.setAttribute("name", device.name());
    // Written as "-1" or "0"; boolAttribute reads it back, and any nonzero number counts as true
    // there.
    e.setAttribute("autoResolve", LNXmlValue::deviceBool(device.autoResolve()));
    // Empty texts are left out of the element; ipAddress below is written even when empty.
    const auto optional = [&e](const char* name, const std::string& value) {
        if (!value.empty())
            e.setAttribute(name, value);
    };
    optional("hostname", device.hostName());
    e.setAttribute("ipAddress", device.ipAddress());
    optional("macAddress", device.macAddress());
    optional("descr", device.description());
    optional("user", device.user());
    optional("x_passwd", stored);
    return e;
}

void LNDeviceXml::load(LNDevice& device, const LCXmlElement& e, const ScramblerKey& key)
{
    // A missing number gives 0; one that is present but not a number gives -1 through readInt.
    device.setPosition(LNXmlValue::intAttribute(e, "xpos", 0), LNXmlValue::intAttribute(e, "ypos", 0));
    device.setCnnCount(LNXmlValue::intAttribute(e, "cnnCount", 0));
    device.setDevType(LNXmlValue::intAttribute(e, "devType", 0));
    device.setName(e.attribute("name"));
    device.setAutoResolve(LNXmlValue::boolAttribute(e, "autoResolve", false));
    // Only attributes present in the file call their setter, so absent ones leave the values the
    // device was constructed with.
    const auto text = [&e](const char* name, auto setter) {
        if (e.hasAttribute(name))
            setter(e.attribute(name));
    };
    text("hostname", [&](const std::string& v) { device.setHostName(v); });
    text("ipAddress", [&](const std::string& v) { device.setIpAddress(v); });
    text("macAddress", [&](const std::string& v) { device.setMacAddress(v); });
    text("descr", [&](const std::string& v) { device.setDescription(v); });
    text("user", [&](const std::string& v) { device.setUser(v); });
    // The stored text goes through unscramble only when x_passwd is present; otherwise the
    // password is left untouched.
    text("x_passwd", [&](const std::string& v) { device.setPassword(LNXmlValue::unscramble(key, v)); });
}
