// ALSA's "default" device for a test: ALSA's own file plugin, which writes
// every sample byte it is given into a file, in front of a device that
// plays in real time (a test module of ours), so a long sound lasts as long
// as it would on a sound card. Without a device, "default" names a sound
// card that is not there. Points HOME at a temporary folder holding the
// ".asoundrc" and makes ALSA read its configuration anew; restores HOME at
// the end. One at a time, on the test thread, while no sound plays.
#pragma once

#include "TempDir.h"

#include <string>

class AlsaSink
{
public:
    explicit AlsaSink(bool withDevice = true);
    ~AlsaSink();
    AlsaSink(const AlsaSink&) = delete;
    AlsaSink& operator=(const AlsaSink&) = delete;

    // The bytes the device has been given so far.
    std::string captured() const;
    // A further device beside "default" that no card backs.
    static const char* missingDevice() { return "orvmissing"; }

private:
    TempDir home_;
    std::string oldHome_;
    bool hadHome_ = false;
};
