/*
 * Each read gets a serial number and a thread of its own. The thread runs the work and turns a
 * thrown std::exception into a listing carrying the exception's message. It then posts a
 * ListReadEvent back to this object. customEvent, on the GUI thread, joins and forgets that
 * worker, then hands the listing to the waiting callback unless drop() removed it. The destructor
 * joins whatever workers remain.
 */
#include "forms/ListReader.h"

#include <QCoreApplication>
#include <QEvent>

#include <system_error>

namespace {

// The registered type is unique in the application, so customEvent can tell its own events from
// any others.
const QEvent::Type kListReadEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The worker's last step: it has finished with everything once posted.
struct ListReadEvent final : QEvent
{
    ListReadEvent(unsigned serial, MonitorPropLists::Listing listing)
        : QEvent(kListReadEvent), serial(serial), listing(std::move(listing))
    {
    }
    unsigned serial;
    MonitorPropLists::Listing listing;
};

} // namespace

ListReader::ListReader(QObject* parent) : QObject(parent)
{
}

ListReader::~ListReader()
{
    // Before QObject's destructor: no worker may post to a dying receiver.
    for (auto& [serial, worker] : workers_)
        if (worker.joinable())
            worker.join();
}

void ListReader::read(Work work, Done done)
{
    // The first read gets serial 1, and the serial keys both maps.
    const unsigned serial = ++serial_;
    try {
        workers_.emplace(serial, std::thread([this, serial, work = std::move(work)] {
                             MonitorPropLists::Listing listing;
                             try {
                                 listing = work();
                             } catch (const std::exception& e) {
                                 listing = {{}, e.what()};
                             }
                             QCoreApplication::postEvent(this, new ListReadEvent(serial, std::move(listing)));
                         }));
    } catch (const std::system_error& e) {
        // std::thread throws std::system_error when it cannot start; nothing is stored and `done`
        // answers at once.
        done({{}, std::string("The list cannot be read: ") + e.what()});
        return;
    }
    // Storing `done` after the thread starts is enough: the posted event is only delivered by the
    // GUI thread's loop, after read returns.
    waiting_.emplace(serial, std::move(done));
}

void ListReader::customEvent(QEvent* event)
{
    if (event->type() != kListReadEvent)
        return QObject::customEvent(event);
    auto* read = static_cast<ListReadEvent*>(event);
    const auto worker = workers_.find(read->serial);
    if (worker != workers_.end()) {
        // The worker posted as its last step, so the join returns promptly. A dropped read's
        // worker is joined and erased here too.
        worker->second.join();
        workers_.erase(worker);
    }
    const auto waiting = waiting_.find(read->serial);
    if (waiting == waiting_.end())
        return;
    // The entry is erased before the call, so `done` may call read or drop without leaving a stale
    // entry.
    const Done done = std::move(waiting->second);
    waiting_.erase(waiting);
    done(read->listing);
    emit answered();
}
