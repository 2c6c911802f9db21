// What the alert actions ask of the windows: a message box the action's
// thread waits on, and a tray balloon. The windows install their
// implementation at start; until then (and in a process without windows) the
// built-in one answers that there is no desktop. Called from action threads;
// install() on the GUI thread before any action can fire, and once more with
// null at exit.
#pragma once

#include <cstdint>
#include <string>

class LNUserAlerts
{
public:
    enum MessageIcon { IconInformation = 0, IconQuestion = 1, IconWarning = 2, IconCritical = 3 };
    enum MessageResult { MessageClosed = 0, MessageAbandoned = -1, MessageNoDesktop = -2 };
    enum BalloonIcon { BalloonNone = 0, BalloonInfo = 1, BalloonWarning = 2, BalloonError = 3 };
    enum BalloonResult { BalloonShown = 0, BalloonAbandoned = -1, BalloonNoDesktop = -2 };

    virtual ~LNUserAlerts() = default;

    // Shows a message box without owner window, one OK button and the icon,
    // and waits until the user closes it (MessageClosed) or the program
    // begins to end (MessageAbandoned): an open box never holds up the exit.
    // MessageNoDesktop at once when nobody could ever close it.
    virtual int showMessage(const std::string& title, const std::string& text, int icon) = 0;
    // Shows a balloon, replacing any action balloon still up, and returns as
    // soon as it is up (BalloonShown), without waiting for it to go.
    // `milliseconds` of 0 or less takes the desktop's own display time.
    virtual int showBalloon(const std::string& title, const std::string& text, int icon, std::int64_t milliseconds) = 0;

    // Never null. install() does not take ownership; null restores the
    // built-in one.
    static LNUserAlerts& current();
    static void install(LNUserAlerts* alerts);
};
