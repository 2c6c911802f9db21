#include "logs/LCBaseLog.h"

#include "platform/AtomicFile.h"
#include "platform/FileAttributes.h"
#include "logs/LCActionRecord.h"
#include "logs/LCMonitorRecord.h"
#include "common/LCOptions.h"
#include "common/LCUtils.h"
#include "common/ProductName.h"
#include "platform/SystemErrorText.h"
#include "platform/SystemTime.h"

#include <ace/Log_Msg.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes every byte, at the file's position (or its end, under O_APPEND),
// or from offset `at` when one is given.
bool writeAll(int fd, const std::string& bytes, off_t at = -1)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const std::size_t left = bytes.size() - done;
        const ssize_t n = at < 0 ? ::write(fd, from, left) : ::pwrite(fd, from, left, at + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// HTML and XML logs are rewritten whole: atomically, so a crash leaves the
// previous file. The file replaced keeps its owner, group, mode and access
// list; one made anew is as its folder gives. A log emptied by its archive
// is filled in place: it keeps its owner as well, which a file put in its
// place could not where another user made it (a member of the group that
// shares the program folder). `why` says what failed.
bool writeWholeLog(const std::string& fileName, const std::string& text, std::string& why)
{
    const int fd = platform::openRegular(fileName, O_WRONLY | O_NOFOLLOW);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
            int err = writeAll(fd, text) && ::fsync(fd) == 0 ? 0 : errno;
            if (err != 0 && ::ftruncate(fd, 0) != 0)
                err = errno;
            if (::close(fd) != 0 && err == 0)
                err = errno;
            if (err == 0)
                return true;
            why = platform::errnoText(err);
            return false;
        }
        ::close(fd);
    }
    const platform::SaveResult saved = platform::saveDocumentFile(fileName, text, 0666);
    if (!saved.ok()) {
        why = saved.reason;
        return false;
    }
    return true;
}

// Appends whole lines or nothing: a failed write (a full disk) cuts the file
// back to its old length, so no half line is left for the next save to
// continue.
int appendToFile(const std::string& path, const std::string& bytes, std::string& why)
{
    // Made anew, it is as its folder gives its files (by root in the
    // service user's folder, that user's).
    const int fd = platform::openToAppend(path, 0666, nullptr, &why);
    if (fd < 0)
        return errno;
    struct stat st{};
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (err == 0 && !writeAll(fd, bytes)) {
        err = errno;
        if (::ftruncate(fd, st.st_size) != 0)
            err = errno;
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

// The most a file of the program's "elements" folder may hold to be copied.
constexpr std::size_t kElementLimit = std::size_t(16) << 20;

// The style files the program ships in its "elements" folder, which every
// HTML log and archive names (writeHtmlFile): only these are copied beside
// one, whatever else that folder holds.
constexpr const char* kReportElements[] = {"style.css", "logo.png"};

// A copy of the file `name` of the folder open on `from` made anew in the
// folder open on `to`, as that folder gives its files; a file already there
// stays. True when the copy was made. A link is no style file the program
// ships: it is never followed, so nobody who may put one into "elements"
// has a file of somebody else's copied where that one reads it. Run as
// root, only a file everybody may read is copied, as a file only root may
// read is no style file either.
bool copyElement(int from, int to, const char* name)
{
    struct stat st {};
    if (::fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int in = ::openat(from, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat opened {};
    std::string bytes;
    bool read = ::fstat(in, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_ino == st.st_ino &&
                opened.st_dev == st.st_dev && (::geteuid() != 0 || (opened.st_mode & S_IROTH)) &&
                static_cast<std::size_t>(opened.st_size) <= kElementLimit;
    while (read) {
        char buffer[65536];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            read = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        read = bytes.size() <= kElementLimit;
    }
    ::close(in);
    if (!read)
        return false;
    const int fd = platform::createInFolderAt(to, name, O_WRONLY, 0666);
    if (fd < 0)
        return false;
    const bool whole = writeAll(fd, bytes);
    if (::close(fd) != 0 || !whole) {
        ::unlinkat(to, name, 0);
        return false;
    }
    return true;
}

// insertBeforeTail: the file is missing or does not end with the tail.
constexpr int kNoTail = -1;

// Puts `bytes` into the file just before its last bytes, which must be
// `tail`: the file grows by the new records and keeps its closing tags, and
// only the new bytes are written, however large the file has grown. A
// failed write cuts the file back and puts the tail back, so the file stays
// whole. 0, kNoTail, or the errno of the failure (`why` saying what is
// there when it is no regular file).
int insertBeforeTail(const std::string& path, const std::string& bytes, const std::string& tail, std::string& why)
{
    const int fd = platform::openRegular(path, O_RDWR, &why);
    if (fd < 0)
        return errno == ENOENT ? kNoTail : errno;
    int err = 0;
    struct stat st{};
    std::string last(tail.size(), '\0');
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) < tail.size() ||
               ::pread(fd, last.data(), last.size(), st.st_size - static_cast<off_t>(tail.size())) !=
                   static_cast<ssize_t>(last.size()) ||
               last != tail) {
        err = kNoTail;
    } else {
        const off_t at = st.st_size - static_cast<off_t>(tail.size());
        if (!writeAll(fd, bytes + tail, at)) {
            err = errno;
            if (::ftruncate(fd, st.st_size) != 0 || !writeAll(fd, tail, at))
                ACE_ERROR((LM_ERROR, ACE_TEXT("%T  model\\baselog(%d): log file \"%C\" left without its end\n"),
                           __LINE__, path.c_str()));
        }
    }
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

// Creates `path` with `bytes`, never over an existing file, with the owner,
// group, mode and access list of `like` (the log it archives). EEXIST when
// the name is taken; a partly written copy, or one that cannot take those,
// is removed (`why` says what could not be kept).
int createExclusive(const std::string& path, const std::string& bytes, const platform::FileAttributes& like,
                    std::string& why)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // What the archive folder's default access list gave it goes again.
    int err = platform::applyAttributes(fd, like, why);
    if (err == 0 && (!writeAll(fd, bytes) || ::fsync(fd) != 0))
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        ::unlink(path.c_str());
    return err;
}

} // namespace

template <class T>
LCBaseLog<T>::LCBaseLog(const LCOptions* options) : options_(options)
{
}

template <class T>
LCBaseLog<T>::~LCBaseLog()
{
    // The owner's reporter may be gone already. Records held because the
    // file could not be written are lost with the log.
    reporter_ = nullptr;
    if (failing_)
        giveUpPending();
    sayDropped();
}

template <class T>
const LCOptions& LCBaseLog<T>::options() const
{
    return options_ ? *options_ : *LCOptions::instance();
}

template <class T>
typename LCBaseLog<T>::Clock::time_point LCBaseLog<T>::now() const
{
    return clock_ ? clock_() : Clock::now();
}

template <class T>
void LCBaseLog<T>::setClock(std::function<Clock::time_point()> clock)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    clock_ = std::move(clock);
}

template <class T>
void LCBaseLog<T>::setRetryClock(std::function<SteadyClock::time_point()> clock)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    retryClock_ = std::move(clock);
}

template <class T>
void LCBaseLog<T>::add(const T& record)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    records_.push_back(record);
    ++newCount_;
    ++pending_;
    // A file that cannot be written is tried again at a pace of its own:
    // each try formats every pending record, which on a full disk with
    // thousands of monitors would slow every addition (and so the checks)
    // more the longer the disk stays full.
    if (pending_ >= flushAt_ && (!failing_ || (retryClock_ ? retryClock_() : SteadyClock::now()) >= retryAt_))
        save(pending_);
    if (records_.size() >= limit_) {
        // While the file cannot be written the next try waits its turn
        // (ten more records): not one try, and one line in the maintain
        // log, per record added.
        if (!failing_ && pending_ != 0)
            save(pending_);
        trim();
    }
    newCount_ = std::min(newCount_, records_.size());
}

template <class T>
void LCBaseLog<T>::save(std::size_t n)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (fileName_.empty()) {
        pending_ = 0;  // nowhere to write them, now or later
        flushAt_ = kFlushEvery;
        failing_ = false;
        return;
    }
    // Records stay pending until a write has put them in the file: a save
    // that fails (a full disk, no descriptor left) leaves them for the next.
    pending_ = std::min(pending_, records_.size());
    bool written = false;
    // Every style's file grows, so records written by an earlier save are not
    // written again.
    const std::size_t count = n == 0 ? pending_ : std::min(n, pending_);
    // Why a write failed is said once per spell, below, not once per try.
    saving_ = true;
    failure_.clear();
    switch (const int style = options().getInt("log_style")) {
    case Html:
    case Xml:
        written = count == 0 || addToMarkupFile(style, count);
        break;
    default:
        written = count == 0 || writeTextFile(fileName_, count);
        break;
    }
    saving_ = false;
    // After a failure the next try waits for ten more records and the
    // retry pace: one failing write per addition would flood the maintain
    // log and hold up whoever adds.
    if (written) {
        pending_ = 0;
        if (failing_) {
            const std::string dropped = takeDroppedText();
            say("The log file \"" + isolatedPart(fileName_) + "\" is written again." + (dropped.empty() ? "" : " " + dropped));
        }
        failing_ = false;
    } else {
        retryAt_ = (retryClock_ ? retryClock_() : SteadyClock::now()) + kRetryPace;
        if (!failing_) {
            failing_ = true;
            if (!failure_.empty())
                ACE_ERROR((LM_ERROR, ACE_TEXT("%T  model\\baselog(%d): log file \"%C\" not written: %C\n"), __LINE__,
                           fileName_.c_str(), failure_.c_str()));
            // The maintain log may be the file at fault as well: the service
            // says why on standard error too, which its journal keeps.
            if (!failure_.empty() && options().getBool("is_service")) {
                std::fprintf(stderr, "orv: the log file \"%s\" is not written: %s\n", fileName_.c_str(),
                             failure_.c_str());
                std::fflush(stderr);
            }
            say("The log file \"" + isolatedPart(fileName_) + "\" cannot be written; its records are kept until it can be.");
        }
    }
    flushAt_ = pending_ + kFlushEvery;
    if (options().getBool("log_archive"))
        archive();
}

template <class T>
void LCBaseLog<T>::saveAndClear()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (pending_ != 0)
        save(pending_);
    clear();
}

template <class T>
void LCBaseLog<T>::close()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (pending_ != 0)
        save(pending_);
    giveUpPending();
    sayDropped();
}

template <class T>
void LCBaseLog<T>::clear()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    giveUpPending();
    sayDropped();
    failing_ = false;
    records_.clear();
    pending_ = 0;
    flushAt_ = kFlushEvery;
    newCount_ = 0;
}

template <class T>
void LCBaseLog<T>::trim()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::size_t count = records_.size();
    if (count <= limit_)
        return;
    std::size_t erase = count * 20 / 100;  // the oldest fifth
    // Records not yet in the file stay while the file cannot be written (a
    // full disk) until it can again, up to a bound: a file that never
    // comes back must not hold memory without end. Those that go past it
    // are counted, and said once the file is written again.
    const std::size_t written = count - std::min(pending_, count);
    if (count <= std::max(2 * limit_, pendingHold_))
        erase = std::min(erase, written);
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(erase));
    if (erase > written) {
        dropped_ += erase - written;
        // The next try stays ten additions after the last, however many
        // pending records went meanwhile.
        flushAt_ -= std::min(flushAt_, erase - written);
    }
    pending_ = std::min(pending_, records_.size());
}

template <class T>
bool LCBaseLog<T>::writeFile(int style, const std::string& fileName, std::size_t n)
{
    switch (style) {
    case Html:
        return writeHtmlFile(fileName, n);
    case Xml:
        return writeXmlFile(fileName, n);
    default:
        return writeTextFile(fileName, n);
    }
}

template <class T>
bool LCBaseLog<T>::exportAll(int style, const std::string& fileName)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return writeFile(style, fileName, records_.size());
}

template <class T>
bool LCBaseLog<T>::writeTextFile(const std::string& fileName, std::size_t n)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (records_.size() < n)
        return false;
    std::ostringstream out;
    writeText(out, n);
    std::string why;
    const int err = appendToFile(fileName, out.str(), why);
    if (err != 0) {
        writeFailed(fileName, why.empty() ? platform::errnoText(err) : why);
        return false;
    }
    return true;
}

template <class T>
std::string LCBaseLog<T>::generatedByText() const
{
    return std::string("Generated by ") + ::kProductName + ".";
}

template <class T>
bool LCBaseLog<T>::writeHtmlFile(const std::string& fileName, std::size_t n)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::ostringstream out;
    out << "<html>\n"
        << "<head>\n"
        // Names and status texts are UTF-8; without this a browser guesses.
        << "<meta charset=\"utf-8\">\n"
        << "<link rel=\"stylesheet\" href=\"elements/style.css\" type=\"text/css\"/>\n"
        << "<title>Logging report</title>\n"
        << "</head>\n"
        << "<body>\n"
        << "<img src=\"elements/logo.png\" float=left/>\n"
        << "<p class=\"text\">Log was generated on " << dateTimeText(platform::toLocalSystemTime(now())) << ".\n"
        << "<hr class=\"hr\">\n";
    writeHtmlTableHead(out);
    writeHtmlRows(out, n);
    out << markupTail(Html);
    std::string why;
    if (!writeWholeLog(fileName, out.str(), why)) {
        writeFailed(fileName, why);
        return false;
    }
    // Beside the log, for whom it was written: a log that cannot be
    // written (a link of another user's) gets none either.
    struct stat st {};
    const std::size_t slash = fileName.rfind('/');
    if (slash != std::string::npos && ::stat(fileName.c_str(), &st) == 0)
        copyReportElements(fileName.substr(0, slash), st.st_uid);
    return true;
}

template <class T>
std::string LCBaseLog<T>::markupTail(int style) const
{
    if (style == Xml)
        return "</log>\n";
    return "</table>\n<hr class=\"hr\"><p class=\"company\">" + generatedByText() + "<br><b><a href=\"http://" +
           kProductSite + "\" class=\"company\">" + kProductSite + "</a></b></p>\n</body>\n</html>\n";
}

template <class T>
bool LCBaseLog<T>::addToMarkupFile(int style, std::size_t count)
{
    std::ostringstream records;
    if (style == Html)
        writeHtmlRows(records, count);
    else
        writeXml(records, count);
    std::string why;
    const int err = insertBeforeTail(fileName_, records.str(), markupTail(style), why);
    if (err == kNoTail)
        return style == Html ? writeHtmlFile(fileName_, count) : writeXmlFile(fileName_, count);
    if (err != 0) {
        writeFailed(fileName_, why.empty() ? platform::errnoText(err) : why);
        return false;
    }
    return true;
}

template <class T>
bool LCBaseLog<T>::writeXmlFile(const std::string& fileName, std::size_t n)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "\n"
        << "<!-- Log was generated on " << dateTimeText(platform::toLocalSystemTime(now())) << ". -->\n"
        << "<!-- " << generatedByText() << " -->\n"
        << "<!-- " << kProductSite << " -->\n"
        << "\n"
        << "<log>\n";
    writeXml(out, n);
    out << markupTail(Xml);
    std::string why;
    if (writeWholeLog(fileName, out.str(), why))
        return true;
    writeFailed(fileName, why);
    return false;
}

template <class T>
void LCBaseLog<T>::writeXmlRecords(std::ostream& out, std::size_t n)
{
    for (std::size_t i = firstOfNewest(n); i < records_.size(); ++i) {
        T& record = records_[i];
        if (!accept(record))
            continue;
        out << "\t<record>\n" << record.toXml() << "\n\t</record>\n";
    }
}

template <class T>
bool LCBaseLog<T>::archive()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (fileName_.empty())
        return false;
    struct stat st{};
    if (::stat(fileName_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_size / 1024 < options().getInt("log_archive_limit"))
        return false;
    std::string folder = options().getString("log_archive_folder");
    if (folder.empty())
        return false;
    if (folder.back() != '/')
        folder += '/';
    // Made with the folders missing above it, each as the folder above
    // gives its folders: in a group-shared one, the group's to write too.
    if (const int err = platform::makeFolders(folder); err != 0)
        return archiveFailed("archive folder \"" + folder + "\" not made: " + platform::errnoText(err));

    std::string bytes;
    std::string why;
    if (!platform::readWholeFile(fileName_, bytes, why))
        return archiveFailed("log \"" + isolatedPart(fileName_) + "\" not archived: it cannot be read: " + why);

    const platform::SystemTime t = platform::toLocalSystemTime(now());
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%.2d-%.2d-%d (%.2dh %.2dm)", t.day, t.month, t.year, t.hour, t.minute);
    const std::string base = folder + stamp;
    // The archive opens as the log did: an HTML one keeps its ending and
    // finds its style sheet and logo beside it, as the log does.
    const int style = options().getInt("log_style");
    const char* const ending = style == Html ? ".html" : style == Xml ? ".xml" : ".log";

    // A second archive within the same minute takes the next free number, so
    // neither copy overwrites the other.
    std::string target;
    platform::FileAttributes like;
    why.clear();
    int err = platform::readAttributes(fileName_, like, why);
    // The archive is this user's own (only root may give a file away): it
    // keeps the log's group, mode and access list, so no more may read it
    // than could read the log, and a member of the group that shares the
    // program folder can archive another member's log.
    if (::geteuid() != 0)
        like.uid = ::geteuid();
    if (err == 0) {
        std::string refused;
        if (platform::mayMakeFileFor(folder, like.uid, refused) != 0)
            return archiveFailed("log \"" + isolatedPart(fileName_) + "\" not archived: " + refused);
        // Only into a folder where the archive may be made: the style files
        // are made there for the same user.
        if (style == Html)
            copyReportElements(folder.substr(0, folder.size() - 1), like.uid);
        err = EEXIST;
    }
    for (int k = 1; k <= 1000 && err == EEXIST; ++k) {
        target = base + (k == 1 ? std::string() : " (" + std::to_string(k) + ")") + ending;
        err = createExclusive(target, bytes, like, why);
    }
    if (err != 0)
        return archiveFailed("log \"" + isolatedPart(fileName_) + "\" not archived: " +
                             (why.empty() ? platform::errnoText(err) : "the log " + why));
    std::string copy;
    if (!platform::readWholeFile(target, copy) || copy != bytes) {
        ::unlink(target.c_str());
        return archiveFailed("log \"" + isolatedPart(fileName_) + "\" not archived: the copy \"" + isolatedPart(target) + "\" differs");
    }
    // The log stays, emptied: the file that takes up its records keeps its
    // owner, group, mode and access list, after a restart as well.
    const int fd = platform::openRegular(fileName_, O_WRONLY | O_NOFOLLOW);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(target.c_str());
        return archiveFailed("log \"" + isolatedPart(fileName_) + "\" not archived: it cannot be emptied: " +
                             platform::errnoText(err));
    }
    ::close(fd);
    if (archiveFailing_) {
        archiveFailing_ = false;
        say("The log file \"" + isolatedPart(fileName_) + "\" is archived again.");
    }
    return true;
}

template <class T>
bool LCBaseLog<T>::archiveFailed(const std::string& what)
{
    // Every save tries again; only the first failure of a spell is said.
    if (archiveFailing_)
        return false;
    archiveFailing_ = true;
    ACE_ERROR((LM_ERROR, ACE_TEXT("%T  model\\baselog(%d): %C\n"), __LINE__, what.c_str()));
    say("The log file \"" + isolatedPart(fileName_) + "\" cannot be archived; it keeps its records and grows until it can be.");
    return false;
}

template <class T>
bool LCBaseLog<T>::copyReportElements(const std::string& folder, uid_t user)
{
    if (folder.empty())
        return false;
    const std::string sourceName = options().getString("current_dir") + "elements";
    // Run as root, a link in the folder's place is not followed: it could
    // lead anywhere root may read.
    const int source =
        ::open(sourceName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (::geteuid() == 0 ? O_NOFOLLOW : 0));
    if (source < 0)
        return false;
    // The style files go into the "elements" folder itself, never where a
    // link in its place leads (root would fill any folder with them), and
    // only where `user` may make them: the folder they really land in.
    const std::string targetName = folder + "/elements";
    (void)platform::makeFolder(targetName);
    const int target = ::open(targetName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    std::string refused;
    if (target < 0 || platform::mayMakeFileFor(target, targetName, user, refused) != 0) {
        if (target >= 0)
            ::close(target);
        ::close(source);
        return false;
    }
    bool found = false;
    // Files already there stay: the user may have put his own style in.
    for (const char* name : kReportElements)
        found = copyElement(source, target, name) || found;
    ::close(target);
    ::close(source);
    return found;
}

template <class T>
std::vector<T> LCBaseLog<T>::snapshot() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return std::vector<T>(records_.begin(), records_.end());
}

template <class T>
std::vector<T> LCBaseLog<T>::takeNewRecords()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const std::size_t k = std::min(newCount_, records_.size());
    newCount_ = 0;
    return std::vector<T>(records_.end() - static_cast<std::ptrdiff_t>(k), records_.end());
}

template <class T>
std::size_t LCBaseLog<T>::size() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return records_.size();
}

template <class T>
std::size_t LCBaseLog<T>::newRecordCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return newCount_;
}

template <class T>
void LCBaseLog<T>::resetNewRecordCount()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    newCount_ = 0;
}

template <class T>
std::size_t LCBaseLog<T>::pendingCount() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return pending_;
}

template <class T>
void LCBaseLog<T>::setFileName(const std::string& fileName)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (fileName != fileName_) {
        // Records held for the old file go to the new one; with none, those
        // held because it could not be written are lost.
        if (fileName.empty() && failing_)
            giveUpPending();
        sayDropped();
        failing_ = false;
        archiveFailing_ = false;
    }
    fileName_ = fileName;
}

template <class T>
void LCBaseLog<T>::setReporter(std::function<void(const std::string&)> reporter)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    reporter_ = std::move(reporter);
}

template <class T>
void LCBaseLog<T>::say(const std::string& text)
{
    ACE_ERROR((LM_ERROR, ACE_TEXT("%T  model\\baselog(%d): %C\n"), __LINE__, text.c_str()));
    // The maintain log may be on the same full disk: the service says it
    // on standard error too, which its journal keeps.
    if (options().getBool("is_service")) {
        std::fprintf(stderr, "orv: %s\n", text.c_str());
        std::fflush(stderr);
    }
    if (reporter_)
        reporter_(text);
}

template <class T>
std::string LCBaseLog<T>::takeDroppedText()
{
    if (dropped_ == 0)
        return {};
    const std::size_t n = dropped_;
    dropped_ = 0;
    return std::to_string(n) + (n == 1 ? " record" : " records") + " of the log file \"" + isolatedPart(fileName_) +
           "\" could not be written and " + (n == 1 ? "was" : "were") + " dropped.";
}

template <class T>
void LCBaseLog<T>::giveUpPending()
{
    // Without a file name nothing was to be written.
    if (!fileName_.empty())
        dropped_ += std::min(pending_, records_.size());
    pending_ = 0;
    flushAt_ = kFlushEvery;
}

template <class T>
void LCBaseLog<T>::sayDropped()
{
    if (const std::string text = takeDroppedText(); !text.empty())
        say(text);
}

template <class T>
void LCBaseLog<T>::writeFailed(const std::string& file, const std::string& why)
{
    if (saving_ && file == fileName_) {
        failure_ = why;
        return;
    }
    ACE_ERROR((LM_ERROR, ACE_TEXT("%T  model\\baselog(%d): log file \"%C\" not written: %C\n"), __LINE__, file.c_str(),
               why.c_str()));
}

template <class T>
std::string LCBaseLog<T>::fileName() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return fileName_;
}

template <class T>
void LCBaseLog<T>::setLimit(std::size_t limit)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    limit_ = limit;
}

template <class T>
void LCBaseLog<T>::setPendingHold(std::size_t records)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    pendingHold_ = records;
}

template <class T>
std::size_t LCBaseLog<T>::limit() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return limit_;
}

template class LCBaseLog<LCMonitorRecord>;
template class LCBaseLog<LCActionRecord>;
