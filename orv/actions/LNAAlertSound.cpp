#include "actions/LNAAlertSound.h"

#include "common/LCError.h"
#include "model/LNEnums.h"
#include "platform/SoundPlayer.h"

#include <ace/Log_Msg.h>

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
    std::string why;
    const auto result = platform::SoundPlayer::play(s.sound, &LNAction::waitForClosing, "default", &why);
    if (result == platform::SoundPlayer::Result::Stopped)
        throw LCError(kClosingText);
    if (result == platform::SoundPlayer::Result::Failed) {
        // The user sees the fixed text; the reason goes to the program's log.
        ACE_DEBUG((LM_INFO, ACE_TEXT("%T  action %d: sound not played: %C\n"), id(), why.c_str()));
        throw LCError("Can not play sound file.");
    }
    setResult("Sound file was played.");
}
