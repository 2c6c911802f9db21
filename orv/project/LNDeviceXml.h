// The project file's "Device" element: writes a device and reads it back,
// its password scrambled under "x_passwd". Static; GUI thread.
#pragma once

#include "common/LCXmlElement.h"

class LNDevice;
struct ScramblerKey;

class LNDeviceXml
{
public:
    // Appends "Device" to the parent and returns it. Throws LCError when the
    // password is too long to be stored scrambled.
    static LCXmlElement save(const LNDevice& device, LCXmlElement parent, const ScramblerKey& key);
    // Every attribute but the id; absent optional texts stay empty.
    static void load(LNDevice& device, const LCXmlElement& e, const ScramblerKey& key);
};
