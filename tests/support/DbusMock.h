// Starts python3-dbusmock on a private bus with a template (a file of ours
// or one of dbusmock's by name) and waits until it owns its bus name. Used by
// the fakes of systemd and logind; the owner stops it with stopDbusMock.
#pragma once

#include <string>
#include <sys/types.h>

// The mock's pid, or -1 with the reason in `why`.
pid_t startDbusMock(const std::string& busAddress, const std::string& templ, const std::string& parameters,
                    const char* busName, std::string& why);
void stopDbusMock(pid_t pid);
