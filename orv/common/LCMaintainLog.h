// The diagnostic file "maintain.log" in the program folder. Every line the
// program logs through ACE's log facility (ACE_DEBUG, ACE_ERROR) lands here,
// from any thread, ACE's own or not. The file is kept within a size limit:
// when a line would take it past the limit it becomes the archive
// "maintain.1.log" (replacing the one before) and a new file begins, so a
// service that runs for months holds at most twice the limit. The details
// of single checks (LM_DEBUG) are left out unless asked for. Process-wide;
// open() once from the GUI thread before other threads start.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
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

    // The limit unless ORV_MAINTAIN_LOG_LIMIT_KB says otherwise.
    static constexpr std::size_t kDefaultLimit = std::size_t(10) << 20;

    // Appends to the file (created when missing), points ACE's log facility
    // at it and keeps informational, notice and error lines only, and the
    // details (debug) when asked for. A file that cannot be opened leaves
    // the program running with nothing written, which is said on standard
    // error (the service's journal). Lines that cannot be written (a full
    // disk) are held, up to kHeldLimit bytes, the oldest dropped beyond it,
    // and go in, in their order, with a line that follows once kRetryPace
    // has passed since the last try; that the
    // file cannot be written is said once, and once all held lines (and a
    // line in the file counting those dropped) are in, that it is written
    // again, with the count of lines lost.
    void open(const std::string& fileName);
    // Opens "maintain.log" in the program folder and writes the run header
    // ">>" and the start time. The limit in kilobytes comes from
    // ORV_MAINTAIN_LOG_LIMIT_KB, the details are kept when
    // ORV_MAINTAIN_LOG_DETAILS is 1.
    void openInFolder(const std::string& folderWithSlash);

    // The most bytes of lines held while the file cannot be written.
    static constexpr std::size_t kHeldLimit = std::size_t(256) << 10;
    // The shortest time between two tries to write the lines held: each
    // try writes them all (up to kHeldLimit) under the lock every thread
    // that logs waits for. A line logged meanwhile joins them.
    static constexpr std::chrono::seconds kRetryPace{5};
    using Clock = std::chrono::steady_clock;
    // The clock that measures the pace (tests set their own). Any thread.
    void setRetryClock(std::function<Clock::time_point()> clock);

    // Bytes a file may reach before it is archived; at least one line is
    // written to each. Any thread.
    void setLimit(std::size_t bytes);
    // Whether the details of single checks are written. Any thread.
    void setDetails(bool on);
    // "<name>.1.log" beside a file "<name>.log" (otherwise "<file>.1").
    static std::string archiveName(const std::string& fileName);
    // Detaches the log facility and closes the file, after one more try at
    // the lines held (those still held are said lost); lines logged after
    // this go nowhere.
    void close();

    bool isOpen() const;
    const std::string& fileName() const { return fileName_; }

    // One whole line into the file (used by the facility's back end).
    void write(const char* text, size_t len);

    // The local time as "dd-mm-yyyy hh:mm:ss.mmm".
    static std::string timeStamp();

private:
    class Backend;
    // Moves the full file to the archive and begins a new one; a file that
    // cannot be moved keeps its lines, said once per opening. Under lock_.
    void archive();
    // Appends `text` whole or not at all (a write cut short is taken back);
    // under lock_. False, with errno, when nothing went in.
    bool appendWhole(const char* text, size_t len);
    // Adds a line to those held, dropping the oldest past kHeldLimit;
    // under lock_.
    void hold(const char* text, size_t len);
    // Writes the held lines, after one counting those dropped, all or none;
    // on success the trouble is over and said so; under lock_.
    bool writeHeld();
    // Before the file is closed: one more try at the lines held, those that
    // still cannot go in said lost; under lock_.
    void letGoOfHeld();
    // The pace's clock; under lock_.
    Clock::time_point now() const { return clock_ ? clock_() : Clock::now(); }
    // What keeps the file from being written, on standard error; under lock_.
    void sayTrouble(const std::string& what) const;

    mutable std::mutex lock_;  // guards fd_, size_, limit_ for write/close; a leaf lock
    int fd_ = -1;
    std::size_t size_ = 0;
    std::size_t limit_ = kDefaultLimit;
    // While the file cannot be written: the lines held, whole, oldest first,
    // and how many older ones were dropped; under lock_.
    bool troubled_ = false;
    bool notArchived_ = false;  // the full file could not be moved aside; said
    std::deque<std::string> held_;
    std::size_t heldBytes_ = 0;
    std::size_t lost_ = 0;
    Clock::time_point retryAt_{};  // while troubled_, no try before
    std::function<Clock::time_point()> clock_;
    std::atomic<bool> details_ {false};
    std::string fileName_;
    std::unique_ptr<Backend> backend_;
};

// Convenience for code outside the engine: one line at the given ACE level
// (LM_INFO, LM_NOTICE, LM_ERROR), with the source place.
#define ORV_LOG(level, ...) ACE_DEBUG((level, __VA_ARGS__))
