// The debug monitor that F1 loads, as the board's own code: it serves the
// debug mailbox that the PC writes into program memory and holds the program
// it debugs.
//
// The mailbox, 25 bytes at 0x7FE0 of program memory (0xFFE0 to the
// processor), 16-bit fields little-endian:
//
//   0x00 data[16]     the byte(s) to store or the registers to load; the reply
//   0x10 marker       0x55 0xAA from the PC; the monitor clears it to 0x00 0x00
//   0x12 command      a MailboxCode
//   0x13 count        bytes to read or write (1 or 16; more than 16 reads 16)
//   0x14 address      a processor address for program memory, a video memory
//                     address for video memory
//   0x16 go address   for kToAddress
//   0x18 go mode      a GoMode
//
// The register block, data 0-6: A, X, Y, S, PC low, PC high, P. After
// kReadRegisters, data 7-10 hold the program's bytes from its PC on.
//
// A block whose marker reads 0x55 0xAA is served a moment after the PC wrote
// it (Console::kServiceDelay): the command is carried out, the reply put in
// the data field, and the marker cleared. A block with another code, or an
// unknown go mode, is left as it is: unserved.
//
// The program: at the reset that brings the monitor in, it is held at its
// reset vector with the registers that the reset left (S = 0xFD after a
// power-on, I set). Go lets it run (status running, halted cleared); a BRK or
// an undocumented opcode stops it back in the monitor (status halted, running
// cleared). A BRK leaves the registers as the BRK pushed them: PC is the
// BRK's address + 2, so that Go carries on behind it; P has B set. An
// undocumented opcode is not carried out: PC stays on it. A step carries out
// one instruction (a BRK stops as above) and leaves the status halted.
// Commands are served while the program runs too: the registers read are
// those it has at that moment, and those written are the ones it goes on
// with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "board/game_console/console_service.h"
#include "board/game_console/board_memory.h"

namespace board {

class Console;

inline constexpr uint16_t kDebugMailboxAddress = 0x7FE0;
inline constexpr uint16_t kDebugMailboxSize = 25;

namespace debug_mailbox {
inline constexpr size_t kData = 0x00;
inline constexpr size_t kDataSize = 16;
inline constexpr size_t kMarker = 0x10;
inline constexpr size_t kCommand = 0x12;
inline constexpr size_t kCount = 0x13;
inline constexpr size_t kAddress = 0x14;
inline constexpr size_t kGoAddress = 0x16;
inline constexpr size_t kGoMode = 0x18;
inline constexpr uint8_t kMarkerFirst = 0x55;
inline constexpr uint8_t kMarkerSecond = 0xAA;
inline constexpr size_t kRegisterBlockSize = 7;
inline constexpr size_t kBytesAtPc = 4;
}  // namespace debug_mailbox

enum class MailboxCode : uint8_t {
  kGo = 0,
  kReadProgram = 1,
  kWriteProgram = 2,
  kReadRegisters = 5,
  kWriteRegisters = 6,
  kReadVideo = 7,
  kWriteVideo = 8,
};

enum class GoMode : uint8_t { kPlain = 0x00, kStep = 0x01, kToAddress = 0xFF };

class DebugMonitor final : public ConsoleService {
 public:
  DebugMonitor(Console& console, std::span<uint8_t, kMemorySize> program_memory)
      : console_(console), program_(program_memory) {}

  MailboxArea mailbox() const override {
    return {MemorySpace::kProgram, kDebugMailboxAddress, kDebugMailboxSize};
  }
  void Start(Nanos now) override;
  void Serve(Nanos now) override;

  // How many blocks it served and left unserved, for tests and the program.
  uint32_t served() const { return served_; }
  uint32_t unserved() const { return unserved_; }

 private:
  using Handler = bool (DebugMonitor::*)(Nanos now);
  struct CodeEntry {
    MailboxCode code;
    Handler handler;
  };
  static const std::array<CodeEntry, 7> kCodes;

  bool Go(Nanos now);
  bool ReadProgram(Nanos now);
  bool WriteProgram(Nanos now);
  bool ReadRegisters(Nanos now);
  bool WriteRegisters(Nanos now);
  bool ReadVideo(Nanos now);
  bool WriteVideo(Nanos now);

  uint8_t& Field(size_t offset) { return program_[kDebugMailboxAddress + offset]; }
  uint16_t Word(size_t offset) { return static_cast<uint16_t>(Field(offset) | Field(offset + 1) << 8); }
  // The count of a read or write, at most the data field's 16.
  size_t Count();
  template <typename Each>
  bool ForEachByte(Each each);

  Console& console_;
  std::span<uint8_t, kMemorySize> program_;
  uint32_t served_ = 0;
  uint32_t unserved_ = 0;
};

}  // namespace board
