/*
 * Points ALSA at a private configuration for the lifetime of a test. The constructor saves HOME,
 * writes an .asoundrc into a temporary home and points HOME there. It then frees ALSA's cached
 * configuration so the new file is read. The destructor undoes both steps.
 */
#include "AlsaSink.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <filesystem>

AlsaSink::AlsaSink(bool withDevice)
{
    if (const char* home = std::getenv("HOME")) {
        oldHome_ = home;
        hadHome_ = true;
    }
    const std::string capture = home_.file("captured.raw");
    std::string rc = std::string("pcm_type.orvpaced { lib \"") + ORV_ALSA_PACED_MODULE + "\" }\n"
                     "pcm.orvmissing { type hw card 31 }\n";
    // The default device writes into captured.raw through the paced module. Without a device,
    // default uses the same card as orvmissing.
    if (withDevice)
        rc += "pcm.!default {\n"
              "    type file\n"
              "    slave.pcm { type orvpaced }\n"
              "    file \"" + capture + "\"\n"
              "    format \"raw\"\n"
              "}\n";
    else
        rc += "pcm.!default { type hw card 31 }\n";
    home_.write(".asoundrc", rc);
    ::setenv("HOME", home_.path().c_str(), 1);
    // ALSA keeps the configuration it read first for the whole process.
    snd_config_update_free_global();
}

AlsaSink::~AlsaSink()
{
    if (hadHome_)
        ::setenv("HOME", oldHome_.c_str(), 1);
    else
        ::unsetenv("HOME");
    snd_config_update_free_global();
}

std::string AlsaSink::captured() const
{
    // Empty until the file plugin has created the file.
    return std::filesystem::exists(home_.file("captured.raw")) ? home_.read("captured.raw") : std::string();
}
