// A bounded list of log records of one kind (LCMonitorRecord or
// LCActionRecord) that is flushed to its file every ten additions and can be
// written as text, HTML or XML. Shared: records are added from any thread and
// read by the window. Lock: lock_ (recursive), held by every public operation,
// readers and exports included. Under it the log takes only leaf locks: the
// options' lock and the maintain log's (through ACE's log facility).
#pragma once


#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

class LCOptions;

template <class T>
class LCBaseLog
{
public:
    // Values of option "log_style"; any other value writes text.
    enum Style { Text = 0, Html = 1, Xml = 2 };
    using Clock = std::chrono::system_clock;
    using SteadyClock = std::chrono::steady_clock;

    // The product's web-site address (a host name) in the footers of the
    // HTML and XML files.
    static constexpr const char* kProductSite = "orvanta.example.org";

    // `options` null: the process's options (LCOptions::instance()). Tests
    // pass their own. Empty, no file, limit 1000.
    explicit LCBaseLog(const LCOptions* options = nullptr);
    virtual ~LCBaseLog();
    LCBaseLog(const LCBaseLog&) = delete;
    LCBaseLog& operator=(const LCBaseLog&) = delete;

    // Appends a copy; every tenth pending record saves the log to its file,
    // and reaching the limit saves and trims it. While the file cannot be
    // written, additions try again at most once per kRetryPace, so adding
    // stays cheap however many records wait.
    void add(const T& record);

    // Writes the log to its file in the style of option "log_style", then
    // archives the file when option "log_archive" is set. n is the number of
    // newest records; 0 means those not yet written. The text file receives
    // only records not written before (never more than n); so do the HTML and
    // XML files, whose new records go in before their closing tags, so the
    // file keeps every record until it is archived. The pending count
    // becomes 0 once the write succeeded, or at once without a file name; a
    // failed write keeps the records pending for the next save.
    void save(std::size_t n);
    // The window's clear command and project switches: saves the pending
    // records, then empties the log and its counts, in one locked step.
    void saveAndClear();
    // Empties the log and its counts without writing. Records it still held
    // for its file (a failed save) are lost: their count is said, with any
    // dropped before and not yet said (see setReporter).
    void clear();
    // The program's end: one more try at the records not yet written,
    // whatever the retry pace; those that still cannot be written are lost,
    // and their count, with any dropped before and not yet said, is said
    // once. Nothing is said when none was lost. The log keeps what it holds
    // for the window.
    void close();

    // Write the newest n records that the log accepts to the named file.
    // Text appends, and writes nothing when the log holds fewer than n
    // records; HTML and XML replace the file atomically. False when nothing
    // could be written (the file is then as it was).
    bool writeTextFile(const std::string& fileName, std::size_t n);
    bool writeHtmlFile(const std::string& fileName, std::size_t n);
    bool writeXmlFile(const std::string& fileName, std::size_t n);
    bool writeFile(int style, const std::string& fileName, std::size_t n);
    // The window's export: every record held, in one locked step (style as
    // option "log_style").
    bool exportAll(int style, const std::string& fileName);

    // Moves the log file's records into option "log_archive_folder" once it
    // reaches option "log_archive_limit" kilobytes. The copy takes the
    // file's owner, group, mode and access list; the file is emptied (not
    // removed, so the records after keep them too) only after its copy has
    // been written and read back equal; a name already taken gets " (2)",
    // " (3)"… before the ending (".log", ".html" or ".xml" by option
    // "log_style"; an HTML archive's folder gets the "elements" files as
    // well). True when the file was archived.
    bool archive();
    // Erases the oldest fifth when the log holds more than its limit, but
    // not records still pending while the log holds fewer than twice its
    // limit or its pending hold; the pending ones it drops past that are
    // counted and said once (see setReporter).
    void trim();
    // Copies the style files the program ships in its "elements" folder
    // into `folder` + "/elements" for the user `user` (root makes them only
    // where that user may), keeping files already there. A link at either
    // "elements", or in place of a style file of the program's, is not
    // followed. True when a file was copied.
    bool copyReportElements(const std::string& folder, uid_t user);

    // Readers. Each takes the lock, so a view never sees a list in the middle
    // of an add or a trim.
    std::vector<T> snapshot() const;
    // The records added since the last call (at most all held), oldest
    // first; resets the new-record count.
    std::vector<T> takeNewRecords();
    // Runs f(const std::deque<T>&) under the lock; f must not call back into
    // another log.
    template <class F>
    void visit(F&& f) const
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        f(static_cast<const std::deque<T>&>(records_));
    }
    // Holds the lock across several calls (for example a filtered export).
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(lock_); }

    std::size_t size() const;
    std::size_t newRecordCount() const;
    void resetNewRecordCount();
    std::size_t pendingCount() const;

    // Troubles with the file, for the window's status bar: that it cannot
    // be written, or archived (each once, until it can again), that it is
    // written or archived again, with how many records were dropped
    // meanwhile, and that count alone, with the records still held, when
    // the log is cleared, switched or closed first. They go to the maintain log and, under the service, to
    // standard error besides. Called under the log's lock, from the thread
    // that adds.
    void setReporter(std::function<void(const std::string&)> reporter);

    void setFileName(const std::string& fileName);
    std::string fileName() const;
    void setLimit(std::size_t limit);
    // Records the log holds while its file cannot be written, at least (it
    // holds twice its limit where that is more).
    static constexpr std::size_t kPendingHold = 100000;
    void setPendingHold(std::size_t records);
    std::size_t limit() const;

    // The clock of the "generated on" texts and the archive names; tests set
    // a fixed one.
    void setClock(std::function<Clock::time_point()> clock);
    // The shortest time between two tries to write a file that could not
    // be written, and the clock that measures it (tests set their own).
    static constexpr std::chrono::seconds kRetryPace{5};
    void setRetryClock(std::function<SteadyClock::time_point()> clock);

protected:
    // Called under the lock with n the number of newest records to consider.
    // The HTML table is its head (the opening tag and the header row), then
    // one row per record; the base closes it. XML is the record blocks.
    virtual void writeText(std::ostream& out, std::size_t n) {}
    virtual void writeHtmlTableHead(std::ostream& out) {}
    virtual void writeHtmlRows(std::ostream& out, std::size_t n) {}
    virtual void writeXml(std::ostream& out, std::size_t n) {}
    // Whether a record goes into files and exports; the base takes all.
    virtual bool accept(T& record) { return true; }

    const LCOptions& options() const;
    // Index of the first of the newest n records.
    std::size_t firstOfNewest(std::size_t n) const { return n >= records_.size() ? 0 : records_.size() - n; }
    // One <record> block per accepted record of the newest n, for both
    // logs' XML writers.
    void writeXmlRecords(std::ostream& out, std::size_t n);

    std::deque<T> records_;  // oldest first; guarded by lock_

private:
    Clock::time_point now() const;
    std::string generatedByText() const;
    // What follows the last record in an HTML or XML file of this log.
    std::string markupTail(int style) const;
    // The newest `count` records into the log's HTML or XML file, before its
    // closing tags; a file that is missing or does not end in them is
    // written whole with those records.
    bool addToMarkupFile(int style, std::size_t count);
    // A trouble with the file: in the maintain log, on standard error under
    // the service (its journal) and to the reporter. Under the lock.
    void say(const std::string& text);
    // The count of records dropped since the file was last written, once.
    void sayDropped();
    // "N records … were dropped." for the count not yet said; empty when
    // none. Resets the count.
    std::string takeDroppedText();
    // The records held for the file are given up (they will never be
    // written): counted with those dropped, none left pending.
    void giveUpPending();
    // The log file could not be archived (`what` says why): said in the
    // maintain log and through say() once per spell, which the next
    // archive that succeeds ends, saying so. False.
    bool archiveFailed(const std::string& what);
    // A file of this log could not be written: said in the maintain log at
    // once, except during a save, whose first failure of a spell says it.
    void writeFailed(const std::string& file, const std::string& why);

    mutable std::recursive_mutex lock_;
    const LCOptions* options_;
    std::string fileName_;
    std::function<void(const std::string&)> reporter_;
    bool failing_ = false;       // the last save could not write the file
    bool saving_ = false;        // within save(): writeFailed keeps the reason
    bool archiveFailing_ = false;  // the last archive of the file failed; said
    std::string failure_;        // why the save's write failed
    SteadyClock::time_point retryAt_{};  // while failing_, no try before
    std::size_t dropped_ = 0;    // pending records dropped since, not yet said
    std::size_t pendingHold_ = kPendingHold;
    std::size_t newCount_ = 0;
    std::size_t pending_ = 0;
    // The pending count at which an addition saves: ten more than were left
    // pending by the last save.
    static constexpr std::size_t kFlushEvery = 10;
    std::size_t flushAt_ = kFlushEvery;
    std::size_t limit_ = 1000;
    std::function<Clock::time_point()> clock_;
    std::function<SteadyClock::time_point()> retryClock_;
};
