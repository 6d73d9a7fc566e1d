// Signals as bytes on a pipe (the self-pipe trick): the handler only writes
// the signal's number, and the program reads it in its own flow when poll()
// says the pipe is readable. A wait in poll() therefore wakes for a signal
// that arrives at any moment, also just before the wait begins.
//
// One SignalPipe at a time: the handler finds the pipe through a global.
#pragma once

#include <signal.h>

#include <array>
#include <initializer_list>
#include <span>

namespace platform {

class SignalPipe {
 public:
  static constexpr int kMaxSignals = 64;

  // Catches these signals until destruction, which puts the previous handlers back.
  explicit SignalPipe(std::span<const int> signals);
  explicit SignalPipe(std::initializer_list<int> signals)
      : SignalPipe(std::span<const int>(signals.begin(), signals.size())) {}
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  bool ok() const { return read_fd_ >= 0; }
  // Readable while a caught signal waits.
  int fd() const { return read_fd_; }
  // The next caught signal, or 0 when none waits.
  int Take();
  // The signals caught.
  std::span<const int> caught() const { return {signals_.data(), static_cast<std::size_t>(signal_count_)}; }

 private:
  static void Handle(int signal_number);

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::array<int, kMaxSignals> signals_{};
  std::array<struct sigaction, kMaxSignals> previous_{};
  int signal_count_ = 0;
};

}  // namespace platform
