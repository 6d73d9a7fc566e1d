// Breakpoints set from the PC, and what G, S and O do while there are any.
//
// A breakpoint is a BRK (00) that quiv writes over the program's byte, which
// it keeps. When the program stops at one, quiv puts the program counter back
// on it and shows "Breakpoint at XXXX" with the registers; G, S and O from
// there put the byte back, step that instruction, write the BRK again and go
// on. O over a JSR sets a breakpoint of quiv's own behind it, removed at the
// next stop wherever that is. Every byte is given back before quiv ends, and
// by BC, as long as the board answers; a breakpoint whose byte no longer
// reads 00 (the program wrote over it) is dropped, never written back over
// what the program put there.
//
// With no breakpoint set, G and S are exactly the commands without them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "debugger/breakpoint_list.h"
#include "debugger/debug_commands.h"
#include "debugger/debug_transcript.h"
#include "debugger/debug_mailbox.h"
#include "debugger/symbols/symbol_table.h"

namespace debugger {

class BreakpointCommands {
 public:
  BreakpointCommands(DebugConsole& console, MailboxExchange& mailbox, DebugCommands& commands,
                     const SymbolTable& symbols)
      : console_(console), mailbox_(mailbox), commands_(commands), symbols_(symbols) {}

  // B: one line for each, or "No breakpoints.".
  void List();
  // B XXXX: reads the byte, writes a BRK and checks that it took.
  void Set(uint16_t address);
  // BC XXXX, and BC for all of them.
  void Clear(uint16_t address);
  void ClearAll();

  // G: behind the breakpoint the program stands on, if it does; a failure
  // stays on the command row, as G's does.
  void Go(std::optional<uint16_t> address);
  // S: the same step, past a breakpoint when it stands on one.
  void Step();
  // O: false when it stepped (the registers are shown), true when it let the program run.
  bool StepOver();

  // The board says the program is halted: if it may have run since quiv last
  // looked, finds what stopped it. Shows nothing without breakpoints.
  void CheckForStop();

  // Gives every byte back while the board answers, then forgets them all.
  void RestoreAll();

  const BreakpointList& list() const { return list_; }

 private:
  MailboxOutcome ReadByte(uint16_t address, uint8_t& value);
  MailboxOutcome WriteByte(uint16_t address, uint8_t value);
  MailboxOutcome ReadRegisters();
  bool WriteProgramCounter(uint16_t address);
  bool PostGo(GoMode mode, uint16_t address = 0);
  // The original byte back, the one instruction stepped, the BRK again.
  bool StepPast(const Breakpoint& breakpoint);
  // Reads the registers; the breakpoint the program counter stands on, if any.
  // False (with the message shown) when the board did not answer.
  bool StandingOn(std::optional<Breakpoint>& on);
  // The byte back where it still reads 00; false when the board did not answer.
  bool GiveBack(const Breakpoint& breakpoint);
  // Drops those the program wrote over, each with its line.
  void DropOverwritten();

  // A text and a name, cut to the row, on the console.
  void ShowWithName(const char* text, uint16_t address, const char* after = "");
  // A line on the console; in a stop's report, the first begins it.
  void Say(const char* text);
  void ShowMessage(MailboxOutcome outcome) { Say(MessageOf(outcome)); }
  // What stopped the program: a breakpoint's BRK puts the program counter
  // back on it and shows it, quiv's own goes, overwritten ones are dropped.
  void FindStop();
  // Before a stop's lines: the command row blanked; after them, the prompt
  // with what was typed so far.
  void BeginReport();
  void EndReport();

  DebugConsole& console_;
  MailboxExchange& mailbox_;
  DebugCommands& commands_;
  const SymbolTable& symbols_;
  BreakpointList list_;
  // Whether the program may have run since quiv last looked at a stop: it
  // may be running when quiv starts, and after every G.
  bool may_have_run_ = true;
  bool in_stop_ = false;
  bool reporting_ = false;
  CommandLine typed_;
};

}  // namespace debugger
