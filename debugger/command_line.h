// The debug command line on the command row: the keys that edit it, and Enter,
// which turns the typed line into a command and runs it with the screen steps
// around it, so that the console reads as a transcript.
#pragma once

#include <cstdint>

#include "debugger/command_parser.h"
#include "debugger/debug_commands.h"
#include "debugger/debug_transcript.h"

namespace debugger {

class DebugCommandLine {
 public:
  DebugCommandLine(DebugConsole& console, DebugCommands& commands) : console_(console), commands_(commands) {}

  // Only the character code, the key code's low byte, counts.
  void DebugKeyHandler(uint16_t key_code);
  void ExecuteCommandLine();

  using Steps = void (DebugCommandLine::*)(const ParsedLine& line);
  struct StepsRow {
    DebugCommand command;
    Steps steps;
  };
  static const StepsRow kStepsTable[kDebugCommandCount];

 private:

  void Type(uint8_t character);
  void Erase();
  bool ScrollWithAddress(const ParsedLine& line);

  void NewPrompt(const ParsedLine& line);
  void Registers(const ParsedLine& line);
  void ShowByte(const ParsedLine& line);
  void SetByte(const ParsedLine& line);
  void Go(const ParsedLine& line);
  void Unassemble(const ParsedLine& line);
  void Dump(const ParsedLine& line);
  void Step(const ParsedLine& line);
  void SetRegister(const ParsedLine& line);
  void Huh(const ParsedLine& line);

  DebugConsole& console_;
  DebugCommands& commands_;
};

}  // namespace debugger
