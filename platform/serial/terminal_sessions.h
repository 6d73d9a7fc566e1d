// What else a terminal device is to the machine: a pseudo-terminal, whose
// number the next one opened anywhere gets once it has gone, and the
// controlling terminal of some session (a shell's window, an editor's), which
// no serial line may take over.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace platform {

// Whether the descriptor is the slave side of a pseudo-terminal.
bool IsPseudoTerminal(int fd);
// The same for the device a path leads to, without opening it.
bool LeadsToPseudoTerminal(const char* path);

// Whether any process this program can see has the device (a st_rdev) as its
// controlling terminal. Where the process table cannot be read, false.
bool IsSomeSessionsTerminal(dev_t device);

// Whether a line of /proc/PID/stat names the device in field 7, the process's
// controlling terminal (0: it has none).
bool StatLineHasTerminal(std::string_view stat_line, dev_t device);

}  // namespace platform
