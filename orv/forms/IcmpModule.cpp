/*
 * Opens a shared library with dlopen, trying the program folder before the loader's search path,
 * and keeps the loader's reason when both attempts fail.
 */
#include "forms/IcmpModule.h"

#include <dlfcn.h>

IcmpModule::~IcmpModule()
{
    unload();
}

bool IcmpModule::load(const std::string& programFolder, const std::string& fileName)
{
    // Closes any earlier handle first, so loading again never leaks one.
    unload();
    handle_ = ::dlopen((programFolder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        handle_ = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = why ? why : fileName + ": cannot be loaded";
        return false;
    }
    error_.clear();
    return true;
}

void IcmpModule::unload()
{
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
}
