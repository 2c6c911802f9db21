// The diagnostic file "maintain.log" in the program folder. Every line the
// program logs through ACE's log facility (ACE_DEBUG, ACE_ERROR) lands here,
// from any thread, ACE's own or not. Process-wide; open() once from the GUI
// thread before other threads start.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <ace/Log_Msg.h>

class LCMaintainLog
{
public:
    static LCMaintainLog* instance();

    LCMaintainLog();
    ~LCMaintainLog();

    // Appends to the file (created when missing), points ACE's log facility
    // at it and keeps informational, notice and error lines only. A file that
    // cannot be opened leaves the program running with nothing written.
    void open(const std::string& fileName);
    // Opens "maintain.log" in the program folder and writes the run header
    // ">>" and the start time.
    void openInFolder(const std::string& folderWithSlash);
    // Detaches the log facility and closes the file; lines logged after this
    // go nowhere.
    void close();

    bool isOpen() const;
    const std::string& fileName() const { return fileName_; }

    // One whole line into the file (used by the facility's back end).
    void write(const char* text, size_t len);

    // The local time as "dd-mm-yyyy hh:mm:ss.mmm".
    static std::string timeStamp();

private:
    class Backend;
    mutable std::mutex lock_;  // guards fd_ for write/close; a leaf lock
    int fd_ = -1;
    std::string fileName_;
    std::unique_ptr<Backend> backend_;
};

// Convenience for code outside the engine: one line at the given ACE level
// (LM_INFO, LM_NOTICE, LM_ERROR), with the source place.
#define ORV_LOG(level, ...) ACE_DEBUG((level, __VA_ARGS__))
