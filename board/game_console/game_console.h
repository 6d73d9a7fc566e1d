// The console behind the board: its processor, what the processor sees of the
// board's memories, the reset button, and what takes the console after a
// reset.
//
// The processor's memory map:
//
//   0x0000-0x07FF  the console's own 2 KB of RAM (zero page, stack at 0x0100),
//                  mirrored three times up to 0x1FFF
//   0x2000-0x3FFF  the video chip's registers, eight of them, mirrored (see
//                  board/game_console/video_chip.h); video memory is reached only through
//                  them, and its vertical blank raises the NMI
//   0x4000-0x7FFF  nothing: reads give 0x00, writes are lost, but for 0x4014:
//                  a write of page P copies 0xPP00-0xPPFF to the video chip's
//                  sprite memory through its sprite data port, holding the
//                  processor 513 cycles (514 from an odd one)
//   0x8000-0xFFFF  one 32 KB bank of the board's program memory: bank 0
//                  (program memory 0x0000-0x7FFF) with paging off, bank 1
//                  (0x8000-0xFFFF) with paging on. It is RAM to the processor
//                  as to the PC. The vectors lie at 0x7FFA-0x7FFF of program
//                  memory (0xFFFA-0xFFFF to the processor), the debug mailbox
//                  just below them at 0x7FE0-0x7FF8 (0xFFE0-0xFFF8).
//
// So a program image for this console puts its code in bank 0 (bank 0, start
// S is the processor's address 0x8000 + S) and its reset vector at bank 0,
// start 0x7FFC.
//
// The reset button resets the processor and the video chip's control, mask
// and scroll (no NMI, nothing shown until the program turns them on again).
// What runs after a reset follows the status byte, in this order:
//
//   0x80 sound tool       the console is busy with the sound tool (the
//                         joypad's); nothing runs that the PC could see
//   0x40 graphics editor  the board's graphics editor takes the console
//   0x04 debug code       the debug monitor takes the console and holds the
//                         program at its reset vector, status running and
//                         halted cleared (board/game_console/debug_monitor.h)
//   0x20 running          the program runs from its reset vector
//   none of them          nothing runs
//
// The picture: the video chip draws a frame when someone asks for one
// (WatchPicture(), then TakePicture()); a console whose processor does not
// run shows what its video chip holds.
//
// Time: the console runs on the board's clock, lazily. Whenever the board is
// asked something, CatchUp() runs the processor (or nothing) up to that
// moment, so what the PC sees is exact in virtual time and a console with
// nothing running costs nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "board/game_console/console_service.h"
#include "board/game_console/cpu6502.h"
#include "board/game_console/board_memory.h"
#include "board/game_console/video_chip.h"

namespace board {

// The status bits the console reads after a reset and changes as it runs.
inline constexpr uint8_t kStatusDebugCode = 0x04;
inline constexpr uint8_t kStatusHalted = 0x10;
inline constexpr uint8_t kStatusRunning = 0x20;
inline constexpr uint8_t kStatusGraphicsEditor = 0x40;
inline constexpr uint8_t kStatusSoundTool = 0x80;

// What holds the console.
enum class Occupant : uint8_t {
  kNothing,
  kMonitor,
  kProgram,
  kGraphicsEditor,
  kSoundTool,
};
inline constexpr size_t kOccupantCount = 5;

struct OccupantRule {
  uint8_t status_bit;
  Occupant occupant;
};
// Tested in this order; a status with none of the bits leaves the console to nothing.
inline constexpr std::array<OccupantRule, 4> kAfterReset = {{
    {kStatusSoundTool, Occupant::kSoundTool},
    {kStatusGraphicsEditor, Occupant::kGraphicsEditor},
    {kStatusDebugCode, Occupant::kMonitor},
    {kStatusRunning, Occupant::kProgram},
}};

constexpr Occupant OccupantAfterReset(uint8_t status) {
  for (const OccupantRule& rule : kAfterReset) {
    if ((status & rule.status_bit) != 0) return rule.occupant;
  }
  return Occupant::kNothing;
}

// What the console did, for whoever watches it (quiv-board prints them).
enum class ConsoleEventKind : uint8_t {
  kReset,               // occupant: what took the console; address: the reset vector's
  kProgramRunning,      // address: where it runs from
  kStoppedAtBreak,      // address: the BRK's own
  kUndocumentedOpcode,  // address and opcode; the processor stopped in front of it
};

struct ConsoleEvent {
  ConsoleEventKind kind = ConsoleEventKind::kReset;
  Occupant occupant = Occupant::kNothing;
  uint16_t address = 0;
  uint8_t opcode = 0;
  uint8_t status = 0;  // the status byte the reset found
  Nanos at = 0;
};

class Console : private CpuIo {
 public:
  // A reset "pressed" by a load comes this long after the status was written.
  static constexpr Nanos kResetDelay = 50 * kMillisecond;
  // A service looks at its mailbox this long after the PC's write: well
  // within the 2 ticks the PC waits after the debug mailbox's ACK, and the 32
  // zero bytes it sends after the editor mailbox's.
  static constexpr Nanos kServiceDelay = 2 * kMillisecond;
  static constexpr size_t kEventLogSize = 32;

  // The board's memories and status byte; they outlive the console.
  Console(std::span<uint8_t, kMemorySize> program_memory, std::span<uint8_t, kMemorySize> video_memory,
          uint8_t& status);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Runs the console up to `now`; earlier moments are already done. With no
  // program running and nothing due, only its time moves: the PC's every byte
  // comes here.
  void CatchUp(Nanos now) {
    if (!running_ && now < NextEvent()) {
      if (now > time_) time_ = now;
      return;
    }
    RunUntil(now);
  }
  // When the console next does something of its own accord that is not the
  // processor running (a reset pressed, a mailbox to serve), or kNever.
  Nanos NextEvent() const { return reset_at_ < service_at_ ? reset_at_ : service_at_; }

  // The reset button, pressed at `at` (not before the console's time).
  void PressReset(Nanos at);
  // The PC stored `length` bytes from `address` (wrapping) in `space`.
  void PcWrote(MemorySpace space, uint16_t address, uint32_t length, Nanos now);
  // The board's paging switch: which bank of program memory the processor sees.
  void SetPaging(bool on);

  // The board's own code for an occupant (the graphics editor's, say).
  void Attach(Occupant occupant, ConsoleService* service) {
    services_[static_cast<size_t>(occupant)] = service;
  }

  Occupant occupant() const { return occupant_; }
  // The processor is running instructions (a program, free or under the monitor).
  bool running() const { return running_; }

  // The oldest event not yet taken; false when there is none. When more
  // than kEventLogSize wait, the oldest are lost.
  bool TakeEvent(ConsoleEvent& event);

  // For the debug monitor: the program it debugs, through the processor's map.
  Registers ProgramRegisters() const;  // P as BRK pushes it: B and bit 5 set
  void SetProgramRegisters(const Registers& registers);
  uint8_t Peek(uint16_t address);  // without a read's side effects on I/O
  void Poke(uint16_t address, uint8_t value);
  uint8_t& Video(uint16_t address) { return video_[address]; }
  uint8_t& status() { return status_; }
  // Lets the program run (from `from`, if given) until it stops.
  void Go(std::optional<uint16_t> from, Nanos now);
  // Carries out one instruction of the program and holds it there.
  void Step(Nanos now);

  const Cpu6502& cpu() const { return cpu_; }

  // Asks for the picture of the next whole frame.
  void WatchPicture() { video_chip_.Watch(); }
  // The picture asked for, once drawn (false until then); a console whose
  // processor does not run gives its picture at once.
  bool TakePicture(Picture& picture);

 private:
  uint8_t Read(uint16_t address) override;
  void Write(uint16_t address, uint8_t value) override;

  // CatchUp() when the processor runs or something falls due.
  void RunUntil(Nanos now);
  void Reset(Nanos now);
  void Serve(Nanos now);
  // The processor, or nothing, from the console's time up to `until`.
  void Advance(Nanos until);
  // The processor's cycle count brought up to the console's time, after a
  // spell in which it did not run.
  void SyncClock();
  void Stopped(CpuStop stop, Nanos now);
  void Halt();
  // The NMI of a vertical blank that began while the chip asked for it.
  void PassNmi();
  // The sprite DMA from page `page`, at the processor's current cycle.
  void SpriteDma(uint8_t page);
  void Log(ConsoleEvent event);
  ConsoleService* service() const { return services_[static_cast<size_t>(occupant_)]; }

  std::span<uint8_t, kMemorySize> program_;
  std::span<uint8_t, kMemorySize> video_;
  uint8_t& status_;
  Cpu6502 cpu_;
  VideoChip video_chip_;
  // The board's own code for the occupants that have it.
  std::array<ConsoleService*, kOccupantCount> services_{};
  Occupant occupant_ = Occupant::kNothing;
  bool running_ = false;
  Nanos time_ = 0;
  Nanos reset_at_ = kNever;
  Nanos service_at_ = kNever;
  std::array<ConsoleEvent, kEventLogSize> events_{};
  size_t event_head_ = 0;
  size_t event_count_ = 0;
  std::array<uint8_t, 0x800> ram_{};
};

}  // namespace board
