// The signals whose default action ends a process, as quiv-board takes them:
// however it is ended (SIGKILL apart), its --link goes with it, so that the
// link never points at a pty that a later program (a terminal window) has
// been given. SIGPIPE ends nothing: a write to a reader that went away fails.
#pragma once

#include <signal.h>

#include "board/program/pty_link.h"

namespace board_program {

// Asked for from outside (a closed terminal window's SIGHUP among them): each
// ends the serving loop as SIGINT does, with the report, the link removed and
// exit code 0. The real-time signals SIGRTMIN-SIGRTMAX are asked for as well.
inline constexpr int kStopSignals[] = {
    SIGHUP, SIGINT, SIGTERM, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// A crash, or SIGQUIT's core dump: the handler removes the link and lets the
// signal go on to the handler that was there before (the default's core dump,
// or a sanitizer's report).
inline constexpr int kCrashSignals[] = {SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// Calls `handle` with each stop signal, the real-time ones included.
template <typename Handle>
void ForEachStopSignal(Handle handle) {
  for (const int number : kStopSignals) handle(number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) handle(number);
}

// From here on a crash signal removes `link` (which must outlive quiv-board's
// run) before it goes on.
void RemoveLinkOnCrash(const board::PtyLink& link);

}  // namespace board_program
