// The debugger board's firmware as the PC sees it through the serial line: a
// status byte, a paging switch, 64 KB of program memory and 64 KB of video
// memory, and the frames that read and change them.
//
// A pure state machine: bytes come in with the time they arrived, replies go
// out through the board's own UART at 9600 baud 8N2. The caller runs the clock
// (virtual time in tests, monotonic wall time in the quiv-board program).
//
// Frames, each started by its command character (a 0x00 where a command is
// expected is ignored, and so is any byte that is no command character):
//
//   ";" CR                          status poll: replies the status byte
//   ":" status CR                   set status: no reply
//   "5" CR                          ready: replies ACK
//   "7" CR / "6" CR                 paging on / off: no reply
//   "1"/"2" addr(LE) n(LE) CR       read program / video memory: replies the n
//                                   bytes from addr upward, then their XOR
//   "3"/"4" addr(LE) n(LE) CR       write program / video memory: the board
//           data[n] checksum        stores the data and replies ACK when the
//                                   checksum (XOR of the data) is right, and
//                                   replies NAK and stores nothing otherwise
//
// Addresses wrap within the 64 KB space: a read or write that runs past 0xFFFF
// goes on at 0x0000.
//
// Malformed frames: a byte other than CR where the CR belongs drops the frame,
// and that byte with it; the board then waits for a command, so the bytes that
// follow are read as new frames. Nothing else can be malformed, since every
// other byte of a frame may have any value. A run of zero bytes sent from any
// point of a frame completes it: zeros fill the rest of the header, the CR's
// place then holds a zero and the frame is dropped; zeros that fill the data
// of a write make a block whose checksum (the zero at the end) is wrong unless
// the data received so far XOR to zero, in which case the zero-filled block is
// stored and acknowledged. Either way the board ends up waiting for a command,
// and the zeros after that are ignored. The PC's run of 522 zeros covers its
// largest frame (a 512-byte write, 519 bytes) from any point.
//
// A reply's first byte may start when the frame's last byte has arrived (plus
// the processing time, 0 unless set); each byte takes one character time, and
// replies follow each other in order on the one line.
//
// Behind the firmware sits the console (board/game_console/game_console.h), run up to the
// moment of every byte that arrives. The paging frames choose the bank of
// program memory its processor sees. A set-status frame presses the
// console's reset a moment later (Console::kResetDelay), as the user does
// after a load, unless it comes straight after a paging frame: the PC sets
// the status after loading a utility or a program (F1, F3, F4, F6), and after
// switching the paging (F2), where no reset is asked for; a video load (F5)
// sets no status.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "board/faults.h"
#include "board/game_console/debug_monitor.h"
#include "board/game_console/game_console.h"
#include "board/game_console/graphics_editor.h"
#include "board/line.h"
#include "board/transmitter.h"

namespace board {

// What the board has seen and done since power-on, for tests and the program.
struct Counters {
  uint64_t bytes_received = 0;
  uint64_t bytes_sent = 0;
  uint64_t bytes_unheard = 0;  // arrived while silent
  // Complete frames acted upon, in all and by command (index: Command).
  uint32_t frames_taken = 0;
  std::array<uint32_t, kCommandCount> frames{};
  uint32_t writes_stored = 0;
  uint32_t writes_refused_checksum = 0;  // NAK for a wrong checksum
  uint32_t writes_refused_on_request = 0;  // NAK from Faults::refuse_writes
  uint32_t malformed_frames = 0;  // dropped for a missing CR
  uint32_t unknown_commands = 0;  // bytes ignored where a command was expected (not 0x00)
  // Runs of at least kResyncRun zero bytes of which some arrived while the
  // board was waiting for a command; each run counts once.
  uint32_t resyncs_seen = 0;
  uint32_t replies_lost = 0;  // made while the transmit queue was full

  uint32_t frames_of(Command command) const { return frames[static_cast<size_t>(command)]; }
  uint32_t blocks_refused() const { return writes_refused_checksum + writes_refused_on_request; }
};

class Board {
 public:
  // Long enough that data blocks and the 32 zeros behind an editor command do
  // not count as a resynchronisation; the PC's run is 522.
  static constexpr uint32_t kResyncRun = 64;

  // Power-on: status 0x00, memories zero, paging off, no faults.
  Board();

  // A byte from the PC has fully arrived at the board at `now`.
  void Receive(uint8_t byte, Nanos now);
  // When the next byte for the PC has fully arrived at the PC's end of the
  // cable (the end of its stop bit), or kNever if none waits.
  Nanos NextSendTime() const;
  // Takes that byte; call it once NextSendTime() <= now.
  uint8_t TakeSend();

  uint8_t status() const { return status_; }
  void set_status(uint8_t status) { status_ = status; }
  // The paging / more colours feature, switched by the paging frames; the
  // status byte's bit 0 is the PC's own record of it, kept apart.
  bool paging() const { return paging_; }
  std::span<uint8_t, kMemorySize> program_memory() { return program_; }
  std::span<uint8_t, kMemorySize> video_memory() { return video_; }
  std::span<uint8_t, kMemorySize> memory(MemorySpace space) {
    return space == MemorySpace::kProgram ? program_ : video_;
  }

  // The console behind the board, run up to `now`: for a caller that asks
  // the board nothing for a while (quiv-board runs a program in slices).
  void CatchUp(Nanos now) { console_.CatchUp(now); }
  // The console's reset button, pressed at `now`.
  void PressReset(Nanos now) { console_.PressReset(now); }
  Console& console() { return console_; }
  DebugMonitor& monitor() { return monitor_; }
  GraphicsEditor& editor() { return editor_; }

  Faults& faults() { return faults_; }
  const Counters& counters() const { return counters_; }

  // Time from a frame's last byte to the moment its reply may start.
  void set_processing_time(Nanos time) { processing_time_ = time; }
  // True between frames: the next byte is read as a command character.
  bool waiting_for_command() const { return expect_ == Expect::kCommand; }

 private:
  enum class Expect : uint8_t {
    kCommand,
    kValue,
    kAddressLow,
    kAddressHigh,
    kLengthLow,
    kLengthHigh,
    kFrameEnd,
    kData,
    kChecksum,
  };

  struct Frame {
    Command command = Command::kNone;
    uint8_t value = 0;
    uint16_t address = 0;
    uint16_t length = 0;
    uint32_t received = 0;  // data bytes so far
    uint8_t checksum = 0;   // XOR of those
  };

  void CountZeroRun(uint8_t byte);
  void StartFrame(uint8_t byte);
  void EndHeader(uint8_t byte, Nanos now);
  void EndWrite(uint8_t checksum, Nanos now);
  void Reply(uint8_t byte, ReplyKind kind, Nanos now);
  void ReplyRead(Nanos now);
  void PowerLost();

  uint8_t status_ = 0;
  bool paging_ = false;
  Command previous_command_ = Command::kNone;  // of the last frame taken
  Expect expect_ = Expect::kCommand;
  Frame frame_;
  uint32_t zero_run_ = 0;
  bool zero_run_counted_ = false;
  Nanos processing_time_ = 0;
  Faults faults_;
  Counters counters_;
  Transmitter transmitter_;
  std::array<uint8_t, kMemorySize> program_{};
  std::array<uint8_t, kMemorySize> video_{};
  // A write's data wait here until the checksum says they may be stored.
  std::array<uint8_t, kMemorySize> incoming_{};
  Console console_{program_, video_, status_};
  // What runs on the console after a reset, chosen by the status byte: the
  // board's own code, attached to the console here.
  DebugMonitor monitor_{console_, program_};
  GraphicsEditor editor_{program_, video_};
};

}  // namespace board
