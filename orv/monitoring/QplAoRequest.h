// One operation queued to the engine thread. Made by QplAoProxy or the name
// resolver on any thread; owned by the activation queue, then by the engine
// thread, which deletes it once carried out.
//
// The engine dispatches on the code that call() returns. One class serves
// every code: the requests differ only in their code and in which of these
// few fields they fill.
#pragma once

#include <ace/Future.h>
#include <ace/Method_Request.h>

#include <cstdint>
#include <string>
#include <vector>

class LNMonitor;

class QplAoRequest : public ACE_Method_Request
{
public:
    enum Code : int {
        MR_SCHEDULERSTART = 0,
        MR_SCHEDULERSTOP = 1,
        MR_ENGINESTART = 2,
        MR_ENGINESTOP = 3,
        MR_HANDLERADD = 5,
        MR_HANDLERRUN = 6,
        MR_HANDLERCHECKNOW = 7,
        MR_HANDLERPAUSE = 8,
        MR_HANDLERREMOVE = 9,
        MR_HANDLERREFRESH = 10,
        // A host name of a running check has been looked up.
        MR_RESOLVED = 11,
    };

    explicit QplAoRequest(Code code, LNMonitor* monitor = nullptr);

    // Sets the future to the code (except for a remove, whose future the
    // engine sets once the removal is done) and returns the code.
    int call() override;
    // Sets the future to the code; a future that is set already stays.
    void settle();

    const Code code;
    // A second reference to the future the caller got, so the caller may
    // drop its copy at once.
    ACE_Future<int> future;
    LNMonitor* monitor;                  // not owned; the model keeps it alive
    std::vector<LNMonitor*> monitors;    // add: many at once, in place of `monitor`
    bool start = false;                  // add
    int reportKind = 0;                  // remove: an LNElementKind
    const void* key = nullptr;           // resolved: the monitor that asked (a key only)
    std::uint64_t serial = 0;            // resolved: the check that asked
    std::string address;                 // resolved: dotted IPv4, empty for none
};
