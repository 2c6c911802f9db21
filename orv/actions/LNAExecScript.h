// Kind 11: runs a script function.
// Owned by its monitor (freed through LNAction::dispose); each run on the
// action's own thread.
#pragma once

#include "model/LNAction.h"

#include <atomic>
#include <string>

class LNScriptEngine;

class LNAExecScript : public LNAction
{
public:
    // What a run reads of its parameters, missing keys already turned into
    // their defaults.
    struct Settings
    {
        int timeout = 0;         // seconds the script engine may run
        bool vbscript = false;   // "type" "vbscript"; anything else is JScript
        std::string source;
        std::string main;        // the expression evaluated after the code is added
    };

    explicit LNAExecScript(LNMonitor* monitor);

    // The script engine of the run in progress, null outside a run: the
    // one per-run field, so that the program's end can reach the engine.
    LNScriptEngine* engine() const { return engine_.load(); }

    static Settings read(const Params& params);

protected:
    ~LNAExecScript() override;

    void execute() override;

private:
    std::atomic<LNScriptEngine*> engine_{nullptr};
};
