// The update task: one version check or one setup download per activation,
// each on a thread of its own, over plain HTTP/1.0. It reports to its
// receiver (the update window) by posting the three update messages; the
// status is written before every post. An activation while the thread still
// runs starts nothing; a run's last message (checked or downloaded) is
// posted once its thread no longer counts, so that the receiver may start
// the next run from it. The fields the GUI thread reads are guarded; status
// and mode are atomic.
#pragma once

#include "platform/HostAddress.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Task.h>
#include <ace/Time_Value.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class LNCheckUpdate : public ACE_Task_Base
{
public:
    enum Status { kFailed = 0, kNoNewer = 1, kNewer = 2, kDownloaded = 3, kRunning = 4 };
    enum Message {
        WM_UPDATE_CHECKED = 1345,
        WM_UPDATE_DOWNLOADED = 1346,
        WM_UPDATE_PROGRESS = 1347,
    };
    // Called on the worker thread; it must only queue the message.
    using Receiver = std::function<void(int message, int64_t wParam, int64_t lParam)>;

    static constexpr size_t kPageCap = 1024 * 1024;
    static constexpr size_t kSignatureCap = 64 * 1024;

    explicit LNCheckUpdate(Receiver receiver, ACE_Time_Value timeout = ACE_Time_Value(10, 0));
    // Stops a running check or download and waits for its thread.
    ~LNCheckUpdate() override;
    LNCheckUpdate(const LNCheckUpdate&) = delete;
    LNCheckUpdate& operator=(const LNCheckUpdate&) = delete;

    // One thread, not forced: 1 when a run is still active (nothing started),
    // 0 when started, -1 when no thread could be made.
    int start();
    // Ends a running transfer within one receive wait; what it downloaded is
    // removed and nothing is installed. Final: the task is being closed.
    void stop();

    int svc() override;
    // At the end of the run's thread, after ACE stopped counting it: posts
    // the run's last message.
    int close(u_long flags = 0) override;

    int fetchLatestVersion();
    int downloadUpdate();
    // One header line, a byte at a time; the trailing carriage return is
    // dropped. The count includes it; 0 when nothing came.
    size_t readLine(char* buffer, size_t capacity);
    // The whole response (status line and headers included), at most `cap`
    // bytes of it.
    std::string httpGet(const std::string& address, size_t cap);

    void setCurrentVersion(const std::string& version);
    void setDownloadMode(bool download) { downloadMode_.store(download); }
    bool downloadMode() const { return downloadMode_.load(); }
    int status() const { return status_.load(); }

    std::string currentVersion() const;
    std::string latestVersion() const;
    std::string setupPath() const;
    // Why the last run failed; empty after a success.
    std::string failure() const;
    // The last download was refused because its signature did not pass.
    bool signatureRefused() const { return signatureRefused_.load(); }

    // The version behind "/orvversion": the text between the last "=" and
    // the next "/". False when the page has none.
    static bool parseLatestVersion(const std::string& page, std::string& version);
    // `address` with its host replaced by ORV_UPDATE_SERVER when that is set.
    static std::string serverAddress(const std::string& address);
    // "TEMP", else "TMPDIR", else "/tmp".
    static std::string temporaryFolder();
    // ORV_UPDATE_KEYRING, else the keyring in the program folder.
    static std::string keyringPath();
    // How the server's host name becomes an address: the system's lookup,
    // or (tests) one set here; null sets the system's again. Any thread.
    using Lookup = platform::BoundedLookup::Lookup;
    static void setLookup(Lookup lookup);
    // The system's: the first IPv4 address of `host`, or "".
    static std::string systemLookup(const std::string& host);

    // Checks the detached signature of `file` with gpgv against `keyring`
    // alone. Empty when it passed (exit 0 and a VALIDSIG line), else why not.
    static std::string verifySignature(const std::string& file, const std::string& signature,
                                       const std::string& keyring);

private:
    // `host`'s address; throws when there is none, the time-out passed or
    // the run was stopped. A name server that never answers holds neither
    // the run nor a close of the program that waits for it.
    std::string resolve(const std::string& host);
    // Connects `stream` to `server` within the time-out, giving up early
    // once stopped.
    bool connectStoppable(ACE_SOCK_Stream& stream, const ACE_INET_Addr& server);
    void connectAndSend(const std::string& address);
    void closeStream();
    // Receives one piece; 0 at the end (closed, failed, timed out, stopped).
    size_t receive(char* buffer, size_t capacity);
    void post(int message, int64_t wParam = 0, int64_t lParam = 0);
    void fail(const std::string& text);
    void removeDownload();

    Receiver receiver_;
    ACE_Time_Value timeout_;
    ACE_SOCK_Stream stream_;
    std::mutex streamLock_;  // stream_'s handle between the worker and stop(); a leaf
    platform::BoundedLookup lookup_;  // the server's name; stop() ends its wait
    std::atomic<int> status_{kFailed};
    std::atomic<bool> downloadMode_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> signatureRefused_{false};
    std::atomic<int> lastMessage_{0};  // what close() posts; 0 none

    mutable std::mutex fieldLock_;  // the texts below; a leaf
    std::string currentVersion_;
    std::string latestVersion_;
    std::string setupPath_;
    std::string setupFolder_;
    std::string failure_;
};
