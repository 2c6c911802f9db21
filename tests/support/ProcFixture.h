// A small proc folder and utmp file for the performance figures: 8 GiB of
// memory of which 2 GiB are available, 1 GiB of swap half used, the
// processes 1, 42 and 4242, and the login sessions of processes 42, 4242
// (alive) and 999 (gone). Owned by one test.
#pragma once

#include "platform/HostPerformance.h"
#include "TempDir.h"

#include <string>

class ProcFixture
{
public:
    ProcFixture();

    const std::string& root() const { return root_; }
    void writeStat(const std::string& text) const;
    void writeMeminfo(const std::string& text) const;
    // Settings that read this fixture, with no wait between processor samples.
    platform::HostPerformanceSettings settings() const;

private:
    TempDir dir_;
    std::string root_;
};
