// What the alert actions ask of the windows: a message box the action's
// thread waits on, and a tray balloon. The windows install their
// implementation at start; until then (and in tests without windows) the
// built-in one shows nothing. Called from action threads; install() on the
// GUI thread before any action can fire, and once more with null at exit.
#pragma once

#include <string>

class LNUserAlerts
{
public:
    enum BalloonIcon { BalloonNone = 0, BalloonInfo = 1, BalloonWarning = 2, BalloonError = 3 };
    enum MessageResult { MessageClosed = 0, MessageAbandoned = -1 };

    virtual ~LNUserAlerts() = default;

    // Shows a message box without owner window and waits until the user
    // closes it (MessageClosed) or the program begins to end
    // (MessageAbandoned): an open box never holds up the exit.
    virtual int showMessage(const std::string& title, const std::string& text) = 0;
    // Shows a balloon at the tray icon and returns at once; it replaces any
    // balloon still up.
    virtual void showBalloon(const std::string& title, const std::string& text, int icon, int milliseconds) = 0;

    // Never null. install() does not take ownership; null restores the
    // built-in one, which abandons every message at once.
    static LNUserAlerts& current();
    static void install(LNUserAlerts* alerts);
};
