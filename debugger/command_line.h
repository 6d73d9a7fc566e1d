// The debug command line on the command row: the keys that edit it, and Enter,
// which turns the typed line into a command and runs it with the screen steps
// around it, so that the console reads as a transcript.
#pragma once

#include <cstdint>

#include "debugger/breakpoint_commands.h"
#include "debugger/command_history.h"
#include "debugger/command_parser.h"
#include "debugger/debug_commands.h"
#include "debugger/debug_transcript.h"
#include "debugger/extra_command_parser.h"
#include "debugger/symbols/symbol_table.h"

namespace debugger {

// What the command line does beyond the help text's commands: names for
// addresses, breakpoints, step over, and Up and Down through the lines run
// before. With no symbols loaded and none of these commands or keys used,
// the line behaves exactly as without them.
struct DebugExtras {
  BreakpointCommands& breakpoints;
  CommandHistory& history;
  const SymbolTable& symbols;
};

class DebugCommandLine {
 public:
  DebugCommandLine(DebugConsole& console, DebugCommands& commands) : console_(console), commands_(commands) {}

  void Extend(DebugExtras* extras) { extras_ = extras; }

  // Only the character code, the key code's low byte, counts.
  void DebugKeyHandler(uint16_t key_code);
  void ExecuteCommandLine();

  using Steps = void (DebugCommandLine::*)(const ParsedLine& line);
  struct StepsRow {
    DebugCommand command;
    Steps steps;
  };
  static const StepsRow kStepsTable[kDebugCommandCount];

  using ExtraSteps = void (DebugCommandLine::*)(const ExtraLine& line);
  struct ExtraStepsRow {
    ExtraCommand command;
    ExtraSteps steps;
  };
  static const ExtraStepsRow kExtraStepsTable[6];

 private:
  ParsedLine Parse(const CommandLine& typed) const;
  void Recall(const CommandLine* line);

  void NotOurs(const ExtraLine& line);
  void ListBreakpoints(const ExtraLine& line);
  void SetBreakpoint(const ExtraLine& line);
  void ClearBreakpoint(const ExtraLine& line);
  void ClearAllBreakpoints(const ExtraLine& line);
  void StepOver(const ExtraLine& line);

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
  DebugExtras* extras_ = nullptr;
};

}  // namespace debugger
