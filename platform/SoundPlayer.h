// Plays a WAVE file on an ALSA device to its end, on the caller's thread,
// which it keeps for as long as the sound lasts. The caller can end it early
// through `stop`, which the player calls at least every 100 ms. No state;
// any thread, several at once (each playing opens the device anew).
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

class SoundPlayer
{
public:
    enum class Result { Played, Failed, Stopped };

    // Waits up to the time given; true when the playing is to end now.
    using StopWait = std::function<bool(std::chrono::milliseconds)>;

    // `why` (when given) says what failed, for the program's own log.
    static Result play(const std::string& path, const StopWait& stop, const std::string& device = "default",
                       std::string* why = nullptr);
};

} // namespace platform
