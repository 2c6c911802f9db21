/*
 * Resolves a host name or IPv4 text on a worker thread while the GUI thread waits in a nested
 * event loop, so the window stays live and the wait can be cancelled. Each run gets a serial. Its
 * worker posts a ResolveDoneEvent carrying that serial and the shared request; customEvent joins
 * the worker and hands the answer to the loop only if that serial is the one awaited. Workers stay
 * in workers_ until their event arrives or the destructor joins them. A call made during a wait
 * returns kUnknown at once.
 */
#include "forms/AddressLookup.h"

#include "platform/HostAddress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <ace/Log_Msg.h>

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Carries the request back to the GUI thread; the worker has finished with
// it once the event is posted.
struct ResolveDoneEvent final : QEvent
{
    ResolveDoneEvent(unsigned serial, std::shared_ptr<void> request)
        : QEvent(static_cast<QEvent::Type>(AddressLookup::kResolveDoneEvent)), serial(serial),
          request(std::move(request))
    {
    }
    unsigned serial;
    // Type-erased here; customEvent casts it back to Request.
    std::shared_ptr<void> request;
};

std::string hostToIp(const std::string& name)
{
    // Empty or overlong names fail without any lookup.
    if (name.empty() || name.size() > AddressLookup::kMaxHostName)
        return AddressLookup::kNoAddress;
    const std::string address = platform::firstIPv4Address(name);
    return address.empty() ? AddressLookup::kNoAddress : address;
}

std::string ipToHost(const std::string& ip)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Only IPv4 address text parses; anything else gives kUnknown.
    if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
        return AddressLookup::kUnknown;
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes the call fail, rather than return the numeric text, when no name exists.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return AddressLookup::kUnknown;
    if (std::strlen(name) > AddressLookup::kMaxHostName)
        return AddressLookup::kUnknown;
    return name;
}

} // namespace

AddressLookup::AddressLookup(QObject* parent) : QObject(parent)
{
}

AddressLookup::~AddressLookup()
{
    // Before QObject's destructor: no worker may post to a dying receiver.
    for (auto& [serial, worker] : workers_)
        if (worker.joinable())
            worker.join();
}

std::string AddressLookup::resolve(Direction direction, const std::string& text)
{
    return direction == Direction::HostToIp ? hostToIp(text) : ipToHost(text);
}

std::string AddressLookup::run(Direction direction, const std::string& text)
{
    // Cleared only when no wait is running, so a nested call leaves the outer run's flag alone.
    if (!loop_)
        lastAnswered_ = false;
    if (text.empty() || loop_)
        return kUnknown;
    auto request = std::make_shared<Request>(Request{direction, text, {}});
    // The pre-increment makes the first serial 1, which keeps waitingFor_'s 0 free to mean "none".
    const unsigned serial = ++serial_;
    try {
        // The worker holds its own reference: a cancelled lookup's request
        // lives on until the worker is done with it.
        workers_.emplace(serial, std::thread([this, serial, request] {
                             request->result = resolve(request->direction, request->text);
                             QCoreApplication::postEvent(this, new ResolveDoneEvent(serial, request));
                         }));
    } catch (const std::system_error& error) {
        // std::thread's constructor throws std::system_error when no thread can be started.
        ACE_ERROR((LM_ERROR, ACE_TEXT("%T  Cannot start the address lookup: %C\n"), error.what()));
        return kUnknown;
    }

    QEventLoop loop;
    loop_ = &loop;
    waitingFor_ = serial;
    cancelled_ = false;
    // Cleared before waiting so that no earlier answer is taken for this one.
    answered_.reset();
    loop.exec();
    loop_ = nullptr;
    waitingFor_ = 0;
    std::shared_ptr<Request> answer = std::move(answered_);
    if (!answer)  // cancelled, or the application is quitting
        return kUnknown;
    lastAnswered_ = true;
    return answer->result;
}

void AddressLookup::cancel()
{
    if (!loop_)
        return;
    cancelled_ = true;
    loop_->quit();
}

void AddressLookup::customEvent(QEvent* event)
{
    if (event->type() != static_cast<QEvent::Type>(kResolveDoneEvent))
        return QObject::customEvent(event);
    auto* done = static_cast<ResolveDoneEvent*>(event);
    join(done->serial);
    // A late event from a cancelled run is still joined, then dropped.
    if (loop_ && done->serial == waitingFor_) {
        answered_ = std::static_pointer_cast<Request>(done->request);
        loop_->quit();
    }
}

void AddressLookup::join(unsigned serial)
{
    const auto it = workers_.find(serial);
    if (it == workers_.end())
        return;
    // It has posted its answer, its last step: the join is immediate.
    if (it->second.joinable())
        it->second.join();
    // Erasing on each answer keeps the map from growing across lookups.
    workers_.erase(it);
}
