// The program's entry on a real terminal: the command line, wall-clock time,
// the PC, and the terminal as its screen, keyboard and speaker. The terminal
// is given back on every way out: the program's end, Esc or Ctrl-Break
// through DOS, SIGTERM, SIGHUP, SIGINT, an exception, and (through the
// fatal-signal rescue) a failed assertion or a crash.
#pragma once

#include "platform/headless.h"
#include "platform/pc/pc.h"

namespace platform {

// Returns the process's exit code: the program's own, 2 for a bad command
// line, 128 + the signal's number when a signal ended it, 70 when an internal
// error stopped it. With --script or --load, the program runs without the
// terminal, `scripted` at its keyboard (see headless.h).
int RunOnTerminal(int argc, char** argv, ProgramEntry entry, Operator* scripted = nullptr);

}  // namespace platform
