// The program's dialogs as the main window has them: made once over one
// shown owner window, handed out through the dialogs interface with the
// prompts given, so each opens in its own modal loop. For tests that use a
// dialog the way the window opens it. GUI thread.
#pragma once

#include "forms/OrvDialogs.h"
#include "forms/TFrmAbout.h"
#include "forms/TFrmActionProp.h"
#include "forms/TFrmDeviceProp.h"
#include "forms/TFrmGroupProp.h"
#include "forms/TFrmMonitorProp.h"
#include "forms/TFrmOptions.h"
#include "support/DialogFixture.h"

#include <QWidget>

struct OwnedDialogs
{
    OwnedDialogs(DialogFixture& fx, UserPrompts* prompts)
        : group(&owner, &fx.language),
          device(&owner, &fx.language),
          monitor(&owner, &fx.language),
          action(&owner, &fx.language, &fx.options),
          options(&owner, &fx.language),
          about(&owner, &fx.language),
          dialogs(prompts, windows())
    {
        owner.resize(780, 560);
        owner.show();
        options.setOptions(&fx.options);
    }

    OrvDialogWindows windows()
    {
        OrvDialogWindows w;
        w.group = &group;
        w.device = &device;
        w.monitor = &monitor;
        w.action = &action;
        w.options = &options;
        w.about = &about;
        return w;
    }

    QWidget owner;
    TFrmGroupProp group;
    TFrmDeviceProp device;
    TFrmMonitorProp monitor;
    TFrmActionProp action;
    TFrmOptions options;
    TFrmAbout about;
    OrvDialogs dialogs;
};
