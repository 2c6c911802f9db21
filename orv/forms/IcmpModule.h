// The ICMP echo library, loaded by the main window at start and handed to
// the engine for its ICMP checks. Without it the engine gets none (its ICMP
// checks then end black) and the window logs why. GUI thread; owned by the main
// window, which unloads it after the engine has ended.
#pragma once

#include <string>

class IcmpModule
{
public:
    // The library's file name, looked for in the program folder first and
    // then on the loader's search path.
    static constexpr const char* kFileName = "libicmp.so";

    IcmpModule() = default;
    ~IcmpModule();
    IcmpModule(const IcmpModule&) = delete;
    IcmpModule& operator=(const IcmpModule&) = delete;

    // Loads the library from the folder (with a trailing "/"); false when it
    // cannot be loaded, with the loader's reason in error().
    bool load(const std::string& programFolder, const std::string& fileName = kFileName);
    void unload();

    // The handle for dlsym, or null.
    void* handle() const { return handle_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};
