// The DOS services the program uses: its command tail, printing a
// '$'-terminated string, the file services on handles (open, create, close,
// read, write, seek; DOS paths map onto the host's file system, see
// dos_files.h), and termination with an exit code.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc/dos_files.h"
#include "platform/hardware/machine.h"

namespace platform {

// Where DOS's character output goes before the program takes the screen.
class ConsoleOutput {
 public:
  virtual void Write(std::string_view text) = 0;

 protected:
  ~ConsoleOutput() = default;
};

// Thrown by Terminate; the program's run ends with this exit code.
//
// The one exception the program may meet, and the one sanctioned way out of
// its flow: DOS's terminate does not return, so neither does Terminate. It is
// thrown only by the platform (Terminate, and a caught signal or a lost
// terminal on the way through a wait) and caught by RunProgram, which turns
// it into the exit code. The system's own code never throws it; its entry
// alone catches one that ends it in the middle of its flow, to take its own
// way out (giving the board back what it changed) and end through Terminate
// with that exit code. Its results stay plain bools and structs.
struct ProgramTerminated {
  int exit_code;
};

class Dos {
 public:
  static constexpr int kTailCapacity = 127;

  // DOS's current directory is the host directory `current_directory` names.
  Dos(Machine& machine, std::string_view command_tail, const char* current_directory = ".",
      std::span<const std::string_view> program_options = {});

  void SetConsole(ConsoleOutput* console) { console_ = console; }

  // The command tail as DOS hands it over: up to 127 characters after the program name.
  std::string_view CommandTail() const { return {tail_.data(), tail_length_}; }
  // The program's own options, which an emulator's settings give it beside the
  // tail (as a DOS environment would): words such as "--symbols=FILE". Their
  // text lives as long as the PC.
  std::span<const std::string_view> ProgramOptions() const { return {options_.data(), option_count_}; }

  // INT 21h function 09h: prints up to the first '$'.
  void PrintString(const char* text, CallSite where = CallSite::current());

  // INT 21h functions 3Dh, 3Ch, 3Eh, 3Fh, 40h and 42h.
  DosResult OpenFile(std::string_view path, uint8_t access,
                     CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.Open(path, access);
  }
  DosResult CreateFile(std::string_view path, uint16_t attributes,
                       CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.Create(path, attributes);
  }
  // INT 21h function 5Ah: the name is appended to `path`.
  DosResult CreateTemporaryFile(char* path, std::size_t capacity, CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.CreateTemporary(path, capacity);
  }
  // Not DOS's: a save's file, put in place of another once complete (dos_files.h).
  DosResult CreateReplacementFile(std::string_view path, CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.CreateReplacement(path);
  }
  DosResult CommitReplacementFile(uint16_t handle, CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.CommitReplacement(handle);
  }
  DosResult CloseFile(uint16_t handle, CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.Close(handle);
  }
  DosResult ReadFile(uint16_t handle, void* buffer, uint16_t count,
                     CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.Read(handle, buffer, count);
  }
  DosResult WriteFile(uint16_t handle, const void* buffer, uint16_t count,
                      CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.Write(handle, buffer, count);
  }
  DosResult SeekFile(uint16_t handle, uint8_t method, int32_t offset,
                     CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.Seek(handle, method, offset);
  }

  DosResult RenameFile(std::string_view from, std::string_view to,
                       CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.Rename(from, to);
  }
  DosResult GetFileAttributes(std::string_view path, CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.GetAttributes(path);
  }
  DosResult DeleteFile(std::string_view path, CallSite where = CallSite::current()) {
    machine_.Touch(where);
    return files_.Delete(path);
  }
  DosFiles& files() { return files_; }

  // INT 21h function 4Ch.
  [[noreturn]] void Terminate(uint8_t exit_code);

 private:
  Machine& machine_;
  ConsoleOutput* console_ = nullptr;
  std::array<char, kTailCapacity> tail_{};
  std::size_t tail_length_ = 0;
  static constexpr std::size_t kMaxProgramOptions = 16;
  std::array<std::string_view, kMaxProgramOptions> options_{};
  std::size_t option_count_ = 0;
  DosFiles files_;
};

}  // namespace platform
