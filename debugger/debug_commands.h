// The debug commands, each one or more requests through the debug mailbox and
// the lines they leave on the console: registers, step, go, show and set a
// byte of program or video memory, set a register, unassemble and dump.
#pragma once

#include <cstdint>
#include <optional>

#include "debugger/command_parser.h"
#include "debugger/debug_transcript.h"
#include "debugger/debug_mailbox.h"
#include "debugger/symbols/symbol_table.h"

namespace debugger {

class BreakpointList;

inline constexpr uint16_t DumpLineCount = 8;

class DebugCommands {
 public:
  DebugCommands(DebugConsole& console, MailboxExchange& mailbox) : console_(console), mailbox_(mailbox) {}

  // The register line and the instruction at the program counter, both scrolled.
  void ShowRegisters();
  // One instruction, then the registers.
  void StepOnce();
  // Lets the program run, from `address` when one is given; a failure stays on the command row.
  void GoCommand(std::optional<uint16_t> address);
  // The byte as two digits on the command row, not yet scrolled.
  void ShowByte(MemorySpace space, uint16_t address);
  // Run while the typed line is still on the command row.
  void SetByte(MemorySpace space, uint16_t address, uint8_t value);
  // Reads the registers, changes one, loads them back.
  void SetRegister(Register target, uint16_t value);
  // The instructions that fit whole in 16 bytes from the address, or from where the last listing ended.
  void UnassembleCommand(std::optional<uint16_t> address);
  // DumpLineCount lines of 16 bytes from the address, or from where the last dump ended.
  void DumpCommand(std::optional<uint16_t> address);

  uint16_t NextUnassembleAddress = 0;
  uint16_t NextDumpAddress = 0;

  // The names that listings show, and the breakpoints whose BRKs they show as
  // the bytes they stand for; with neither, every line is as without them.
  void Annotate(const SymbolTable* symbols, const BreakpointList* breakpoints) {
    symbols_ = symbols;
    breakpoints_ = breakpoints;
  }

 private:
  void WriteRegisterLine();
  void ShowOriginals(uint16_t address, uint8_t* bytes, uint16_t count) const;
  // The source file and line of the program counter, when the debug information has it.
  void ShowSourceLine(uint16_t program_counter);

  const SymbolTable* symbols_ = nullptr;
  const BreakpointList* breakpoints_ = nullptr;

  DebugConsole& console_;
  MailboxExchange& mailbox_;
};

}  // namespace debugger
