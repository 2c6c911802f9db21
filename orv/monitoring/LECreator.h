// Routes each monitor operation of the engine loop to the factory that
// serves the monitor's kind. Engine thread only; made and deleted by the
// engine thread, owns the factories.
#pragma once

#include "monitoring/LEEngineContext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class LEReactorFactory;
class LEStartPacer;
class LETCPFactory;
class LNMonitor;

class LECreator
{
public:
    enum class Route { None, Tcp, Reactor };

    explicit LECreator(const LEEngineContext& context);
    // Deletes every handler and probe; posts nothing.
    ~LECreator();
    LECreator(const LECreator&) = delete;
    LECreator& operator=(const LECreator&) = delete;

    // Which factory serves a kind.
    static Route route(int kind);

    // Each returns the factory's result, or -1 for a kind no factory serves.
    int add_handler(LNMonitor* monitor, bool start);
    int checknow_handler(LNMonitor* monitor);
    int pause_handler(LNMonitor* monitor);
    int run_handler(LNMonitor* monitor);
    // `ended` (may be empty) runs once no check of the monitor runs any more,
    // perhaps later on another thread: only then may the monitor be freed.
    int remove_handler(LNMonitor* monitor, int reportKind, std::function<void()> ended = {});
    int refresh_handler(LNMonitor* monitor);
    // A name resolver's answer for a TCP check; `key` is never dereferenced.
    void resolved(const void* key, std::uint64_t serial, const std::string& address);

    LETCPFactory* tcp_factory() const { return tcpFactory_.get(); }
    LEReactorFactory* reactor_factory() const { return reactorFactory_.get(); }

private:
    Route route_of(const LNMonitor* monitor) const;

    // Before the context that points to it: both factories pace their
    // crowds with the one pacer.
    std::unique_ptr<LEStartPacer> pacer_;
    LEEngineContext context_;
    std::unique_ptr<LETCPFactory> tcpFactory_;
    std::unique_ptr<LEReactorFactory> reactorFactory_;
};
