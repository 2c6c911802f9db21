// orv's entry: the service switch, the options, one instance only, the
// splash, the windows in their order, the splash's minimum time, and the
// message loop until the main window has closed for good. GUI thread.
#include "app/HelpTopicOpener.h"
#include "common/LCError.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/MainWindowChannel.h"
#include "app/OrvApplication.h"
#include "app/OrvForms.h"
#include "app/OrvStartUp.h"
#include "forms/TFrmWelcome.h"
#include "app/TerminationSignal.h"

#include <ace/Init_ACE.h>
#include <ace/Log_Msg.h>

#include <algorithm>
#include <climits>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

namespace {

int runOrv(int argc, char** argv)
{
    const bool service = OrvStartUp::isServiceSwitch(argc, argv);
    LCOptions* options = LCOptions::instance();
    options->setBool("is_service", service);
    if (service && OrvStartUp::needsOffscreen())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A peer that closes while we write must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    OrvApplication app(argc, argv, service);
    const long openFiles = OrvStartUp::raiseOpenFileLimit();
    ACE_DEBUG((LM_NOTICE, ACE_TEXT("%T  Open files allowed: %d\n"), static_cast<int>(std::min<long>(openFiles, INT_MAX))));
    try {
        MainWindowChannel channel;
        if (channel.claim() == MainWindowChannel::Claim::Running) {
            channel.askRunningToShow();
            return 0;
        }

        std::unique_ptr<TFrmWelcome> splash;
        if (!service && OrvStartUp::splashWanted(options->getString("current_dir"))) {
            splash = std::make_unique<TFrmWelcome>();
            splash->show();
            splash->repaint();
            app.processEvents();
        }

        HelpTopicOpener::install(*LCLanguage::instance());
        TerminationSignal termination;
        TFrmMainORV::Services services;
        services.channel = &channel;
        OrvForms forms(services);
        TFrmMainORV& window = forms.main();
        QObject::connect(&termination, &TerminationSignal::terminationRequested, &window,
                         &TFrmMainORV::terminationRequest);
        QObject::connect(&window, &TFrmMainORV::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);

        while (splash && splash->timerEnabled()) {
            app.processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (splash) {
            splash->hide();
            splash.reset();
        }

        window.showAtStart();
        app.exec();
    } catch (const LCError& e) {
        app.showException(e.message());
    } catch (...) {
        app.showException(std::string());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ACE::init();
    runOrv(argc, argv);
    ACE::fini();
    return 0;
}
