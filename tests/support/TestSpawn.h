// Starts a program for a test so that it ends with the test's process however
// that ends (an abort, a sanitizer's report, a signal): the kernel kills it
// when the thread that started it ends, so start it on a thread that
// outlives it. It gets the three standard descriptors it is given
// (/dev/null for -1) and none other of the test's, so neither it nor
// anything it starts can hold ctest's output open.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct SpawnStdio
{
    int in = -1;
    int out = -1;
    int err = -1;
};

// The new process's id, or -1. `env` null: the test's environment. With
// `ownGroup` it leads a process group of its own; with `searchPath` argv[0]
// is looked up in PATH.
pid_t spawnForTest(const std::vector<std::string>& argv, const std::vector<std::string>* env, const SpawnStdio& stdio,
                   bool ownGroup = false, bool searchPath = false);
