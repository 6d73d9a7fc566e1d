// Wall-clock time for the PC on a real terminal. Now() counts from the
// clock's making on the monotonic clock; SleepUntil() sleeps in ppoll() until
// the time is due or one of the registered inputs (the terminal, a serial
// device, the signal pipe) is readable, and hands readable inputs to their
// owners. Just before each sleep a hook runs, so the terminal can draw what
// the program wrote before it waits. After a stall (the process stopped or
// blocked), the time resumes where it stopped rather than catching up (see
// stall_guard.h).
//
// An input may be held back until a moment of its own (a serial line whose
// reply cannot have come yet): it is left out of the waits until then, and
// its owner is handed it at that moment, to read what came meanwhile with no
// wake-up of its own.
//
// The signal pipe is not among the descriptors a wait looks at: its signals
// are blocked while the PC runs and let in only by the wait itself (ppoll's
// mask), which a signal ends; the pipe is then handed over. So no signal is
// missed, also one that comes just before a wait, and a wait costs one
// descriptor less.
#pragma once

#include <signal.h>

#include <array>
#include <span>

#include "platform/hardware/clock.h"
#include "platform/host/stall_guard.h"

namespace platform {

class WallClock final : public Clock {
 public:
  static constexpr int kMaxInputs = 8;
  // `events`: the poll() revents of the input's descriptor.
  using InputReady = void (*)(void* context, short events);
  using BeforeSleep = void (*)(void* context, Nanos now, Nanos due);

  // Where the wall's time comes from: the monotonic clock, or a test's own.
  using TimeSource = Nanos (*)();
  explicit WallClock(TimeSource source = nullptr);

  Nanos Now() const override;
  Nanos SleepUntil(Nanos due) override;
  bool IsVirtual() const override { return false; }
  // When the current or last sleep woke: the time an input's owner was handed it.
  Nanos woke_at() const { return woke_at_; }
  // The wall time left out of the PC's so far, while the process could not run.
  Nanos stalled() const { return stall_guard_.dropped(); }

  // False when all kMaxInputs places are taken. A callback may throw
  // ProgramTerminated to end the program; it unwinds out of SleepUntil.
  // With `at_most_every`, a short sleep leaves the input out when it was
  // looked at less than that long ago: the keyboard, whose keys can wait a
  // frame, costs the many short sleeps of a status poll nothing.
  bool AddInput(int fd, InputReady ready, void* context, Nanos at_most_every = 0);
  // The one input that only the handler of `signals` makes readable.
  void AddSignalInput(int fd, InputReady ready, void* context, std::span<const int> signals);
  // Either kind; the signals of a signal input are let in again.
  void RemoveInput(int fd);
  // Leaves the input out of the waits until `until`; its owner is handed it
  // then (with POLLIN) to look for itself.
  void HoldInput(int fd, Nanos until);
  // Hooks that run just before each sleep, in the order added (the terminal's
  // redraw, the serial lines' held bytes), told when the sleep is to end.
  // False when all places are taken.
  static constexpr int kMaxBeforeSleep = 6;
  bool AddBeforeSleep(BeforeSleep hook, void* context);
  void RemoveBeforeSleep(void* context);

 private:
  struct Input {
    int fd = -1;
    InputReady ready = nullptr;
    void* context = nullptr;
    Nanos held_until = 0;
    Nanos at_most_every = 0;
    Nanos looked_at = 0;
  };

  // The input watching `fd`, or null.
  Input* InputOf(int fd);

  TimeSource source_;
  Nanos origin_ = 0;
  Nanos woke_at_ = 0;
  mutable StallGuard stall_guard_;
  std::array<Input, kMaxInputs> inputs_{};
  int input_count_ = 0;
  Input signal_input_;
  sigset_t signals_{};          // the signal input's, blocked but in the waits
  sigset_t mask_in_waits_{};
  struct Hook {
    BeforeSleep hook = nullptr;
    void* context = nullptr;
  };
  std::array<Hook, kMaxBeforeSleep> before_sleep_{};
  int before_sleep_count_ = 0;
};

}  // namespace platform
