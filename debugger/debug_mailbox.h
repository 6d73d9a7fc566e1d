// The debug mailbox: a 25-byte command block in the board's program memory at
// 0x7FE0, served by the debug monitor on the console. The PC writes the block
// with the pending marker 0x55 0xAA, gives the monitor two ticks, and reads it
// back; a cleared marker says the monitor has carried out the command and left
// its results in the block.
//
//   offset  width  field
//   0x00    16     data: the byte to store or the registers to load; read
//                  back, the bytes read or the registers and the program
//                  bytes at the program counter
//   0x10    2      pending marker: 0x55 0xAA as written, 0 once served
//   0x12    1      command (MailboxCode)
//   0x13    1      count: 1 or 16 memory bytes
//   0x14    2      address of the memory read or write
//   0x16    2      go address, for GoToAddress
//   0x18    1      go mode (GoMode)
#pragma once

#include <array>
#include <cstdint>

#include "console/tick_timer.h"
#include "link/board_protocol.h"

namespace debugger {

inline constexpr uint16_t DebugMailbox = 0x7FE0;
inline constexpr uint16_t kMailboxSize = 0x19;

inline constexpr uint16_t kMailboxData = 0x00;
inline constexpr uint16_t kMailboxDataSize = 0x10;
inline constexpr uint16_t kPendingMarker = 0x10;
inline constexpr uint16_t kMailboxCommand = 0x12;
inline constexpr uint16_t kMailboxCount = 0x13;
inline constexpr uint16_t kMailboxAddress = 0x14;
inline constexpr uint16_t kMailboxGoAddress = 0x16;
inline constexpr uint16_t kMailboxGoMode = 0x18;

inline constexpr uint8_t kPendingMarkerBytes[2] = {0x55, 0xAA};

// The codes the PC uses.
enum class MailboxCode : uint8_t {
  kCodeGo = 0,
  kCodeReadProgram = 1,
  kCodeWriteProgram = 2,
  kCodeReadRegisters = 5,
  kCodeWriteRegisters = 6,
  kCodeReadVideo = 7,
  kCodeWriteVideo = 8,
};

enum class GoMode : uint8_t {
  kGoPlain = 0x00,      // go on from where the program stands
  kGoStep = 0x01,       // carry out one instruction
  kGoToAddress = 0xFF,  // go from the go address
};

// The 6502's registers as the data field holds them: A, X, Y, S, PC low,
// PC high, P. The debugger calls the program counter P and the status F.
inline constexpr uint16_t kRegisterA = 0;
inline constexpr uint16_t kRegisterX = 1;
inline constexpr uint16_t kRegisterY = 2;
inline constexpr uint16_t kRegisterS = 3;
inline constexpr uint16_t kRegisterPcLow = 4;
inline constexpr uint16_t kRegisterPcHigh = 5;
inline constexpr uint16_t kRegisterStatus = 6;
inline constexpr uint16_t kRegisterBlockSize = 7;
// After the registers, the program bytes from the program counter on.
inline constexpr uint16_t kProgramBytes = 7;
inline constexpr uint16_t kProgramByteCount = 4;

// All zero but the pending marker.
inline constexpr std::array<uint8_t, kMailboxSize> kInitialMailboxImage = [] {
  std::array<uint8_t, kMailboxSize> image{};
  image[kPendingMarker] = kPendingMarkerBytes[0];
  image[kPendingMarker + 1] = kPendingMarkerBytes[1];
  return image;
}();

// One request's fate: served, or the one of the two messages it ends with.
enum class MailboxOutcome : uint8_t { kServed, kNotCommunicating, kNotServed };

// The message a failed request shows on the console, or nullptr when it was served.
const char* MessageOf(MailboxOutcome outcome);

class MailboxExchange {
 public:
  MailboxExchange(board_link::BoardProtocol& protocol, console::TickTimer& ticks)
      : protocol_(protocol), ticks_(ticks) {}

  // The fields of the next request; every field not set keeps what an
  // earlier request left in it.
  void SetCommand(MailboxCode code) { MailboxImage[kMailboxCommand] = static_cast<uint8_t>(code); }
  void SetCount(uint8_t count) { MailboxImage[kMailboxCount] = count; }
  void SetAddress(uint16_t address) { SetWord(kMailboxAddress, address); }
  void SetGo(GoMode mode) { MailboxImage[kMailboxGoMode] = static_cast<uint8_t>(mode); }
  void SetGoAddress(uint16_t address) { SetWord(kMailboxGoAddress, address); }
  void SetData(uint16_t offset, uint8_t byte) { MailboxImage[kMailboxData + offset] = byte; }

  // Writes the block, then gives the monitor two ticks whatever the board
  // answered; true when it acknowledged.
  bool PostMailbox();
  // Reads the block back into MailboxReply; true when it came whole.
  bool FetchMailbox();
  // Post, fetch, and check that the monitor cleared the marker.
  MailboxOutcome RunMailboxCommand();
  // 16 bytes of program memory into MailboxReply's data field.
  MailboxOutcome ReadBlock16(uint16_t address);

  uint16_t ReplyWord(uint16_t offset) const {
    return static_cast<uint16_t>(MailboxReply[offset] | MailboxReply[offset + 1] << 8);
  }

  // What is written: all zero at start but the pending marker, which never changes.
  std::array<uint8_t, kMailboxSize> MailboxImage = kInitialMailboxImage;
  // The block as last read back.
  std::array<uint8_t, kMailboxSize> MailboxReply{};

 private:
  void SetWord(uint16_t offset, uint16_t value) {
    MailboxImage[offset] = static_cast<uint8_t>(value);
    MailboxImage[offset + 1] = static_cast<uint8_t>(value >> 8);
  }

  board_link::BoardProtocol& protocol_;
  console::TickTimer& ticks_;
};

}  // namespace debugger
