// The seam between the console and a utility that the board's own code
// serves in place of 6502 code: the debug monitor, the graphics editor.
#pragma once

#include <cstdint>

#include "board/game_console/board_memory.h"

namespace board {

// Where a service's mailbox lies: a PC write there wakes the service.
struct MailboxArea {
  MemorySpace space = MemorySpace::kProgram;
  uint16_t address = 0;
  uint16_t length = 0;
};

// A service takes the console after a reset that chose it (Console's
// kAfterReset), and serves its mailbox a moment after the PC has written
// there. Give it to the console with Console::Attach().
class ConsoleService {
 public:
  virtual MailboxArea mailbox() const = 0;
  // The console was reset and is now this service's.
  virtual void Start(Nanos now) = 0;
  // The PC wrote into the mailbox a moment ago.
  virtual void Serve(Nanos now) = 0;
  // When the service wants to look at its mailbox again though the PC has
  // written nothing more (an answer it is late with), or kNever.
  virtual Nanos NextLook() const { return kNever; }

 protected:
  ~ConsoleService() = default;
};

}  // namespace board
