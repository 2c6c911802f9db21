// Resolves a host name to an IPv4 address, or an address to its host name,
// on a worker thread of its own per lookup, while the GUI thread waits in a
// nested event loop and stays responsive. The worker answers with a posted
// event of type 1257 (resolve done). Cancel ends the wait at once: the
// worker is left to finish in the background, its late answer is dropped,
// and it is joined when that answer arrives or when this object goes.
// A quitting application ends the wait as a failure; the quit still
// reaches the main loop. GUI thread; owned by the device dialog.
#pragma once

#include <QObject>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

class QEventLoop;

class AddressLookup final : public QObject
{
    Q_OBJECT
public:
    enum class Direction { IpToHost = 0, HostToIp = 1 };

    static constexpr int kResolveDoneEvent = 1257;
    // What a lookup gives when it finds nothing.
    static constexpr const char* kUnknown = "<unknown>";
    static constexpr const char* kNoAddress = "0.0.0.0";
    // The longest host name DNS can carry; longer names fail.
    static constexpr std::size_t kMaxHostName = 253;

    explicit AddressLookup(QObject* parent = nullptr);
    // Joins every worker still running (a resolver blocked in the network
    // holds this up to its own time-out).
    ~AddressLookup() override;

    // The worker's part, blocking: HostToIp gives the dotted IPv4 address
    // or "0.0.0.0"; IpToHost the name (a name is required) or "<unknown>".
    static std::string resolve(Direction direction, const std::string& text);

    // One lookup; "<unknown>" for no text, a cancel, a quit or a worker
    // that could not start. Only one runs at a time.
    std::string run(Direction direction, const std::string& text);
    // Ends the running lookup's wait (as a failure); nothing when none runs.
    void cancel();

    bool running() const { return loop_ != nullptr; }
    bool cancelled() const { return cancelled_; }
    // The last lookup ran to its answer: not cancelled, not ended by a
    // quit, its worker started. A failure then is the network's answer.
    bool answered() const { return lastAnswered_; }
    // Workers not joined yet (finished or not).
    int pendingWorkers() const { return static_cast<int>(workers_.size()); }

protected:
    void customEvent(QEvent* event) override;

private:
    struct Request
    {
        Direction direction;
        std::string text;
        std::string result;  // written by the worker before it posts
    };

    void join(unsigned serial);

    std::map<unsigned, std::thread> workers_;
    unsigned serial_ = 0;
    unsigned waitingFor_ = 0;
    std::shared_ptr<Request> answered_;
    QEventLoop* loop_ = nullptr;
    bool cancelled_ = false;
    bool lastAnswered_ = false;
};
