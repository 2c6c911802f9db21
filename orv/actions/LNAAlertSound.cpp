/*
 * Action kind 4 plays one sound file and holds the run until playback ends. A missing name,
 * playback stopped by closing, and playback failure each become LCError. The result text is fixed.
 */
#include "actions/LNAAlertSound.h"

#include "common/LCError.h"
#include "model/LNEnums.h"
#include "platform/SoundPlayer.h"

LNAAlertSound::LNAAlertSound(LNMonitor* monitor) : LNAction(monitor, ActionAlertSound) {}

LNAAlertSound::~LNAAlertSound() = default;

LNAAlertSound::Settings LNAAlertSound::read(const Params& params)
{
    Settings s;
    s.sound = value(params, "sound");
    return s;
}

void LNAAlertSound::execute()
{
    const Settings s = read(runParams());
    // A name that is empty or only spaces and tabs fails here, before the player is called.
    if (s.sound.find_first_not_of(" \t") == std::string::npos)
        throw LCError("Can not play sound file: the action names no file.");
    std::string why;
    // waitForClosing lets the player stop early when the program closes, which returns Stopped.
    const auto result = platform::SoundPlayer::play(s.sound, &LNAction::waitForClosing, "default", &why);
    if (result == platform::SoundPlayer::Result::Stopped)
        throw LCError(kClosingText);
    if (result == platform::SoundPlayer::Result::Failed) {
        // The sound system's reason tells a missing file from a busy device.
        throw LCError(why.empty() ? std::string("Can not play sound file.") : "Can not play sound file: " + why + ".");
    }
    setResult("Sound file was played.");
}
