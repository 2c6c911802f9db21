// Kind 8: writes an entry into the system's event log.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <string>

class LNAEventLog : public LNAction
{
public:
    // Event types by their Windows values, which the entry keeps.
    enum EventType {
        EventSuccess = 0,
        EventError = 1,
        EventWarning = 2,
        EventInformation = 4,
        EventAuditSuccess = 8,
        EventAuditFailure = 16,
    };

    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        std::string message;  // macros expanded by execute
        int eventType = EventInformation;
        int category = 0;
    };

    explicit LNAEventLog(LNMonitor* monitor);

    // The type of a "type" word; any other text is information.
    static int eventTypeFor(const std::string& type);

    // Fixed when the object is made and never changed.
    const std::string& eventSource() const { return eventSource_; }
    const std::string& messageFile() const { return messageFile_; }

    static Settings read(const Params& params);

protected:
    ~LNAEventLog() override;

    void execute() override;

private:
    const std::string eventSource_;
    const std::string messageFile_;
};
