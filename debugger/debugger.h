// The debugger as the rest of the program sees it: the console on rows 2-20,
// the command line, the commands and the mailbox they go through, wired
// together once at start-up.
#pragma once

#include <cstdint>

#include "console/main_screen.h"
#include "console/screen.h"
#include "console/tick_timer.h"
#include "debugger/command_line.h"
#include "debugger/debug_commands.h"
#include "debugger/debug_console.h"
#include "debugger/debug_mailbox.h"
#include "link/board_protocol.h"

namespace debugger {

class Debugger {
 public:
  Debugger(console::Screen& screen, board_link::BoardProtocol& protocol, console::TickTimer& ticks)
      : console(screen), mailbox(protocol, ticks), protocol_(protocol) {}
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

  // Entering Running with the debug code, or Halted: the transcript and the
  // line being typed stay as they are, so that the console goes on across a
  // go and its BRK. Where it is not on the screen (quiv started with the
  // program already running or halted, or another mode took the work area
  // since), a cleared work area and a new prompt, as on entering Ready.
  void ResumeEnterHandler() {
    if (console.shown()) return;
    console::ClearWorkArea(console.screen());
    console.ScrollAndPrompt();
  }

  // The work area was cleared under the line being typed: it goes too, with
  // its prompt, so that Enter runs only what the command row shows.
  void DropTypedLine() { console.Leave(); }

  DebugConsole console;
  MailboxExchange mailbox;
  DebugCommands commands{console, mailbox};
  DebugCommandLine command_line{console, commands};

 private:
  board_link::BoardProtocol& protocol_;
};

}  // namespace debugger
