// Keeps one TCP handler per monitor of a TCP kind in the engine and carries
// out add, check now, pause, run, remove and refresh for them. Engine thread
// only, so no lock; owned by LECreator, sole owner of its handlers.
#pragma once

#include "monitoring/LEEngineContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class LETCPHandlerBase;
class LETCPLoad;
class LNMonitor;

class LETCPFactory
{
public:
    explicit LETCPFactory(const LEEngineContext& context);
    // Deletes every handler; posts nothing.
    ~LETCPFactory();
    LETCPFactory(const LETCPFactory&) = delete;
    LETCPFactory& operator=(const LETCPFactory&) = delete;

    // The handler of a TCP kind, made by its row of the kind table; null for
    // any other kind.
    static std::unique_ptr<LETCPHandlerBase> make_tcp_handler(int kind, const LEEngineContext& context);

    // Each returns 0 on success, -1 when nothing was done.
    int add_handler(LNMonitor* monitor, bool start);
    int checknow_handler(LNMonitor* monitor);
    int pause_handler(LNMonitor* monitor);
    int run_handler(LNMonitor* monitor);
    int remove_handler(LNMonitor* monitor, int reportKind);
    int refresh_handler(LNMonitor* monitor);

    // A name resolver's answer. `key` is the monitor that asked, used only to
    // find its handler: the monitor may have left the engine meanwhile.
    void resolved(const void* key, std::uint64_t serial, const std::string& address);

    void delete_handlers();
    LETCPLoad& load() { return *load_; }
    LETCPHandlerBase* find_handler(const LNMonitor* monitor) const;
    std::size_t handler_count() const { return handlers_.size(); }

private:
    // Makes and starts the handler of a monitor that has none.
    void handle_connect(LNMonitor* monitor);

    LEEngineContext context_;
    // Before the handlers: they give their slots back as they go.
    std::unique_ptr<LETCPLoad> load_;
    std::unordered_map<const void*, std::unique_ptr<LETCPHandlerBase>> handlers_;
};
