// The DOS services the program uses: its command tail, printing a
// '$'-terminated string, and termination with an exit code. File services
// (open, create, close, read, write, seek) map DOS paths onto the host's file
// system and come with the file layer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace platform {

// Where DOS's character output goes before the program takes the screen.
class ConsoleOutput {
 public:
  virtual void Write(std::string_view text) = 0;

 protected:
  ~ConsoleOutput() = default;
};

// Thrown by Terminate; the program's run ends with this exit code.
struct ProgramTerminated {
  int exit_code;
};

class Dos {
 public:
  static constexpr int kTailCapacity = 127;

  Dos(Machine& machine, std::string_view command_tail);

  void SetConsole(ConsoleOutput* console) { console_ = console; }

  // The command tail as DOS hands it over: up to 127 characters after the program name.
  std::string_view CommandTail() const { return {tail_.data(), tail_length_}; }

  // INT 21h function 09h: prints up to the first '$'.
  void PrintString(const char* text);

  // INT 21h function 4Ch.
  [[noreturn]] void Terminate(uint8_t exit_code);

 private:
  Machine& machine_;
  ConsoleOutput* console_ = nullptr;
  std::array<char, kTailCapacity> tail_{};
  std::size_t tail_length_ = 0;
};

}  // namespace platform
