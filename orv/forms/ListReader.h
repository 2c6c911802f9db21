// Reads a list for a dialog on a worker thread of its own per read, so the
// window stays responsive while a computer is asked (a bus or a server that
// is slow to answer); the answer comes back on the GUI thread as a posted
// event. Answers of reads started before drop() are discarded. GUI thread;
// owned by its dialog; its destructor joins every worker.
#pragma once

#include "forms/MonitorPropLists.h"

#include <QObject>

#include <functional>
#include <map>
#include <thread>

class ListReader final : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker: it must touch no widget and nothing the dialog
    // may change meanwhile (take copies).
    using Work = std::function<MonitorPropLists::Listing()>;
    using Done = std::function<void(const MonitorPropLists::Listing&)>;

    explicit ListReader(QObject* parent = nullptr);
    ~ListReader() override;

    // Starts `work`; `done` gets its answer on the GUI thread. A worker
    // that cannot start answers at once with the reason.
    void read(Work work, Done done);
    // Forgets the answers still to come (the dialog shows something else).
    void drop() { waiting_.clear(); }
    bool busy() const { return !waiting_.empty(); }

signals:
    // After an awaited answer was handed on.
    void answered();

protected:
    void customEvent(QEvent* event) override;

private:
    std::map<unsigned, std::thread> workers_;
    std::map<unsigned, Done> waiting_;
    unsigned serial_ = 0;
};
