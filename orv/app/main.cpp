// orv's entry: the service switch, the options, one instance only, the
// splash, the windows in their order, the splash's minimum time, and the
// message loop until the main window has closed for good. GUI thread.
#include "app/HelpTopicOpener.h"
#include "common/LCError.h"
#include "common/LCLanguage.h"
#include "common/LCOptions.h"
#include "forms/MainWindowChannel.h"
#include "platform/AtomicFile.h"
#include "platform/InstanceLock.h"
#include "platform/ServiceUnit.h"
#include "app/OrvApplication.h"
#include "app/OrvForms.h"
#include "app/OrvStartUp.h"
#include "forms/TFrmWelcome.h"
#include "app/TerminationSignal.h"
#include "monitoring/LEReactorFactory.h"

#include <QMetaObject>
#include <QObject>

#include <ace/Init_ACE.h>
#include <ace/Log_Msg.h>
#include <ace/Thread_Manager.h>

#include <algorithm>
#include <climits>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace {

// Beside "config.ini" in the program folder.
constexpr char kFolderLockName[] = "orv.lock";

// "another orv (process 1234 of user root)": the user only when it is not
// this one, whose own processes need no name.
std::string describeHolder(pid_t holder)
{
    if (holder <= 0)
        return "another orv";
    std::string who = "another orv (process " + std::to_string(holder);
    struct stat st {};
    if (::stat(("/proc/" + std::to_string(holder)).c_str(), &st) == 0 && st.st_uid != ::geteuid()) {
        const passwd* user = ::getpwuid(st.st_uid);
        who += " of user " + (user ? std::string(user->pw_name) : std::to_string(st.st_uid));
    }
    return who + ")";
}

// A second start that ends: said on standard error, which the service's
// journal keeps, and on a desktop in a box; the running program's maintain
// log is left alone.
void reportRunning(const OrvApplication& app, pid_t holder, const std::string& where)
{
    app.tellStartRefused(describeHolder(holder) + " runs already " + where + "; this one ends");
}

// Whether the process holding the program folder is an "orv -service".
bool runsAsService(pid_t pid)
{
    std::string arguments;
    if (pid <= 0 || !platform::readWholeFile("/proc/" + std::to_string(pid) + "/cmdline", arguments, 4096))
        return false;
    const auto first = arguments.find('\0');
    return first != std::string::npos && arguments.compare(first + 1, std::string::npos, std::string("-service") + '\0') == 0;
}

// The folder of the program a process runs ("its program folder"), as far
// as this user may see it; "unknown" else.
std::string programFolderOf(pid_t pid)
{
    std::string program(PATH_MAX, '\0');
    const ssize_t n = pid > 0 ? ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), program.data(), program.size()) : -1;
    if (n <= 0)
        return "unknown to this user";
    program.resize(static_cast<std::size_t>(n));
    return program.substr(0, program.rfind('/') + 1);
}

// What escaped the start or the event loop: in the maintain log (and a box
// on the desktop), and on standard error, which the service's journal keeps;
// the exit code tells the service manager that the run failed.
int startFailed(const OrvApplication& app, const std::string& message)
{
    app.showException(message);
    std::fprintf(stderr, "orv: the program failed%s%s\n", message.empty() ? "" : ": ", message.c_str());
    std::fflush(stderr);
    return 1;
}

int runOrv(int argc, char** argv)
{
    const bool service = OrvStartUp::isServiceSwitch(argc, argv);
    LCOptions* options = LCOptions::instance();
    options->setBool("is_service", service);
    if (service && OrvStartUp::needsOffscreen())
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A peer that closes while we write must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    if (service)
        OrvApplication::keepQtNoiseOutOfTheJournal();
    OrvApplication app(argc, argv, service);
    const long openFiles = OrvStartUp::raiseOpenFileLimit();
    try {
        // One orv per program folder, whatever runtime folder its window
        // channel is in: two would write one "config.ini" and one set of logs.
        const std::string folder = options->getString("current_dir");
        InstanceLock folderLock(folder + kFolderLockName, 0666, true);
        MainWindowChannel channel;
        const InstanceLock::Claim claim = folderLock.claim();
        if (claim == InstanceLock::Claim::Running) {
            const pid_t holder = folderLock.holder();
            // The service's window is offscreen or on nobody's desktop:
            // asking it to show would show nothing.
            if (!service && runsAsService(holder)) {
                app.tellStartRefused("the service (process " + std::to_string(holder) + ") runs the program folder " +
                                     folder + "; stop it (systemctl stop " + platform::kServiceName +
                                     ") to open the window on this folder");
                return 1;
            }
            if (!service && channel.askRunningToShow())
                return 0;
            reportRunning(app, holder, "for the program folder " + folder);
            return 1;
        }
        if (claim == InstanceLock::Claim::First && !folderLock.idWritten()) {
            // The lock holds all the same; only a second start cannot name
            // this process from the file.
            std::fprintf(stderr, "orv: the lock %s of the program folder cannot take this process's id%s%s\n",
                         folderLock.path().c_str(), folderLock.why().empty() ? "" : ": ", folderLock.why().c_str());
            std::fflush(stderr);
        }
        if (claim == InstanceLock::Claim::Unusable) {
            // Without it nothing keeps a second orv on another runtime
            // folder from writing the same files: a service does not start.
            std::fprintf(stderr, "orv: cannot take the lock %s of the program folder%s%s%s\n",
                         folderLock.path().c_str(), folderLock.why().empty() ? "" : ": ", folderLock.why().c_str(),
                         service ? "; the service does not start" : "");
            std::fflush(stderr);
            if (service)
                return 1;
        }
        if (channel.claim() == MainWindowChannel::Claim::Running) {
            const pid_t holder = channel.holder();
            const std::string where = "with the window channel " + channel.path().toStdString();
            // The service has no window to bring forward: its start failed.
            if (service) {
                reportRunning(app, holder, where);
                return 1;
            }
            // This program folder is this start's alone (its lock is held):
            // the window on the channel is another program folder's, one
            // user's runtime folder serving both (two program folders, or
            // no XDG_RUNTIME_DIR under sudo). A service's window is offscreen:
            // asking it to show would end this start without a word.
            const bool otherFolder = claim == InstanceLock::Claim::First;
            if (otherFolder && runsAsService(holder)) {
                app.tellStartRefused("the service (process " + std::to_string(holder) + ") of the program folder " +
                                     programFolderOf(holder) + " holds the window channel " +
                                     channel.path().toStdString() + " of this user; this one ends");
                return 1;
            }
            if (channel.askRunningToShow())
                return 0;
            reportRunning(app, holder, where + (otherFolder ? " for the program folder " + programFolderOf(holder) : ""));
            return 1;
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
        StartTermination startTermination(termination);
        TFrmMainORV::Services services;
        services.channel = &channel;
        services.stopRequested = [] { return TerminationSignal::pending(); };
        OrvForms forms(services);
        TFrmMainORV& window = forms.main();
        if (service)
            OrvApplication::writeHeldQtNoise();
        // Said once the main window has opened the maintain log: before
        // that ACE's log facility writes to standard error.
        ACE_DEBUG((LM_NOTICE, ACE_TEXT("%T  Open files allowed: %d\n"), static_cast<int>(std::min<long>(openFiles, INT_MAX))));
        QObject::connect(&termination, &TerminationSignal::terminationRequested, &window,
                         &TFrmMainORV::terminationRequest);
        QObject::connect(&window, &TFrmMainORV::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        // A request that came during the start ends the program as one now
        // would, once its event loop runs.
        const bool terminated = startTermination.handOver();
        if (terminated)
            QMetaObject::invokeMethod(&window, &TFrmMainORV::terminationRequest, Qt::QueuedConnection);

        while (!terminated && splash && splash->timerEnabled()) {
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
        return startFailed(app, e.message());
    } catch (const std::exception& e) {
        return startFailed(app, e.what());
    } catch (...) {
        return startFailed(app, std::string());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ACE::init();
    const int code = runOrv(argc, argv);
    // A check that could not stop (a name server or a share that never
    // answers), or a thread the close gave up waiting for, still runs: the
    // static objects it may use must not go from under it, and ACE's end
    // would wait for it without limit. Everything the program writes has
    // been written and closed by now.
    if (LEReactorFactory::checks_left_behind() > 0 || ACE_Thread_Manager::instance()->count_threads() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    ACE::fini();
    return code;
}
