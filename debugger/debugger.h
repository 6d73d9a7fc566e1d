// The debugger as the rest of the program sees it: the console on rows 2-20,
// the command line, the commands and the mailbox they go through, wired
// together once at start-up.
#pragma once

#include <cstdint>

#include "console/main_screen.h"
#include "console/screen.h"
#include "console/tick_timer.h"
#include "debugger/breakpoint_commands.h"
#include "debugger/command_history.h"
#include "debugger/command_line.h"
#include "debugger/debug_commands.h"
#include "debugger/debug_transcript.h"
#include "debugger/debug_mailbox.h"
#include "debugger/symbols/symbol_file.h"
#include "debugger/symbols/symbol_table.h"
#include "link/board_protocol.h"
#include "link/file_record.h"

namespace debugger {

class Debugger {
 public:
  Debugger(console::Screen& screen, board_link::BoardProtocol& protocol, console::TickTimer& ticks)
      : console(screen), mailbox(protocol, ticks), protocol_(protocol) {
    commands.Annotate(&symbols, &breakpoints.list());
    command_line.Extend(&extras_);
  }
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  // The key handler of the modes with debug commands.
  void DebugKeyHandler(uint16_t key_code) { command_line.DebugKeyHandler(key_code); }
  // Entering Ready: a cleared work area, a new prompt, and the ready command,
  // whose answer changes nothing.
  void ReadyEnterHandler() {
    console::ClearWorkArea(console.screen());
    console.ScrollAndPrompt();
    protocol_.SendReady();
  }

  // The work area was cleared under the line being typed: it goes too, so
  // that Enter runs only what the command row shows.
  void DropTypedLine() { console.line().length = 0; }

  // The board says the program is halted, newly or still: a stop at a breakpoint shows.
  void HaltedCheck() { breakpoints.CheckForStop(); }

  // Before new code goes into program memory, and before quiv ends: every
  // breakpoint's byte back while the board answers.
  void RestoreBreakpoints() { breakpoints.RestoreAll(); }
  bool HasBreakpoints() const { return breakpoints.list().any(); }

  // A label file or debug information file, added to the names loaded so far.
  SymbolLoad LoadSymbols(board_link::FileServices& files, const char* path) {
    return symbol_loader.LoadFile(files, path);
  }

  DebugConsole console;
  MailboxExchange mailbox;
  DebugCommands commands{console, mailbox};
  DebugCommandLine command_line{console, commands};
  SymbolTable symbols;
  SymbolFileLoader symbol_loader{symbols};
  CommandHistory history;
  BreakpointCommands breakpoints{console, mailbox, commands, symbols};

 private:
  board_link::BoardProtocol& protocol_;
  DebugExtras extras_{breakpoints, history, symbols};
};

}  // namespace debugger
