// One performance query of the form "SELECT <properties> FROM <class>",
// answered from this computer's /proc and utmp in the place of WMI's
// "root\cimv2": Win32_Processor.LoadPercentage and Win32_OperatingSystem's
// TotalVisibleMemorySize, FreePhysicalMemory, TotalVirtualMemorySize,
// FreeVirtualMemory, NumberOfProcesses and NumberOfUsers (memory in KB).
// Another computer cannot be asked: execute fails with a text that says so.
// Made, used and dropped by one probe thread for one check; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class LCWmiQuery
{
public:
    // `server` as the probe gives it (the device's UNC root); empty, or a
    // name of this computer, is this computer. User and password only serve
    // another computer, which is not supported.
    LCWmiQuery(const std::string& server, const std::string& user, const std::string& password);
    ~LCWmiQuery();

    // Reads the figures the query names. False with errorText() set when the
    // query is not one of the above, names another computer, or a figure
    // cannot be read.
    bool execute(const std::string& query);
    // The named figure of the result; 0 when there is none or after close().
    uint32_t getValue(const std::string& property) const;
    void close();
    std::string errorText() const { return errorText_; }

private:
    bool fail(const std::string& text);

    std::string server_;
    std::string user_;
    std::string password_;
    std::string errorText_;
    bool active_ = false;
    std::map<std::string, uint32_t> values_;
};
