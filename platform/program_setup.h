// What every run of the program on this machine sets up alike, on a terminal
// or without one: the signals it catches, and where its shared data lies.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "platform/host/signal_pipe.h"

namespace platform {

// Every signal from outside whose default action ends the process (kill, the
// terminal, a timer, a limit): caught, so that the program ends as by SIGTERM
// with the terminal and the serial devices put back, and exit code 128 + its
// number. SIGWINCH rides along for the resize. SIGQUIT, which is asked for a
// core dump, and the signals of a fault go through the fatal-signal rescue
// instead. SIGPIPE and SIGXFSZ are ignored: a vanished peer ends nothing, and
// a save past the file size limit fails as on a full disk.
struct SignalList {
  std::array<int, SignalPipe::kMaxSignals> numbers{};
  std::size_t count = 0;
  void Add(int number) {
    if (count < numbers.size()) numbers[count++] = number;
  }
  std::span<const int> All() const { return {numbers.data(), count}; }
};

SignalList CaughtSignals();

// quiv's share/quiv directory beside its bin directory, where the build and the
// install put the utility images; empty when the program cannot tell where it is.
std::string SharedDataDirectory();

}  // namespace platform
