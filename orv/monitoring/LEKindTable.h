// The one table of monitor kinds the engine serves: for each kind its code,
// its side (a TCP handler on the engine thread, or a thread-based probe),
// the maker of its handler or probe and the share its checks connect.
// LECreator routes by it, both factories make from it and LEReactorProbe
// picks its share from it. Constant data; any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

struct LEEngineContext;
class LEReactorHandler;
class LEReactorProbe;
class LETCPHandlerBase;

enum class LESide { Tcp, Probe };

// The share a probe connects around its check.
enum class LEShare {
    None,              // no share
    PathName,          // the first part of the "name" path, unless it is a local path
    PathFirst,         // the same of the "first" path
    AdminUnlessLocal,  // "admin$" unless the device is this computer
};

struct LEKind
{
    int code;  // an LNMonitorKind
    LESide side;
    // Exactly one maker is set, the one of the side.
    std::unique_ptr<LETCPHandlerBase> (*make_handler)(const LEEngineContext& context);
    std::unique_ptr<LEReactorProbe> (*make_probe)(const LEEngineContext& context, LEReactorHandler* handler);
    LEShare share;
};

// Every row, one per kind.
std::span<const LEKind> le_kinds();
// The row of a kind, null for a kind the engine does not serve.
const LEKind* le_kind(int code);
