// What the PC says to the debugger board: status poll, set status, ready,
// paging on and off, and the memory read and write commands with their XOR
// checksum, acknowledgement, time-outs, resynchronisation and single repeat.
#pragma once

#include <cstdint>

#include "link/serial_port.h"

namespace board_link {

inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint16_t kResyncRunLength = 0x20A;  // 522 zero bytes
inline constexpr uint16_t kStatusReplyTicks = 3;
inline constexpr uint16_t kReadyReplyTicks = 3;
inline constexpr uint16_t kTransferWriteReplyTicks = 3;
inline constexpr uint16_t kMailboxWriteReplyTicks = 2;
inline constexpr uint16_t kReadByteTicks = 2;
inline constexpr uint16_t kLargestTransferBlock = 512;
inline constexpr uint16_t kMemoryFrameHeader = 6;  // command, address, length, CR

enum class MemorySpace : uint8_t { kProgram, kVideo };

// File transfers repeat a refused write and a bad read; mailboxes give up at once.
enum class ExchangeKind : uint8_t { kTransfer, kMailbox };

class BoardProtocol {
 public:
  explicit BoardProtocol(SerialPort& serial) : serial_(serial) {}

  struct Status {
    bool answered;
    uint8_t status;
  };
  Status PollStatus();
  void SetStatus(uint8_t status);
  void SendPaging(bool on);
  bool SendReady();
  void Resync();

  bool WriteMemory(MemorySpace space, uint16_t address, const uint8_t* data, uint16_t n, ExchangeKind kind);
  // `buffer` holds n + 1 bytes for a Transfer (the checksum lands behind the data), n for a Mailbox.
  bool ReadMemory(MemorySpace space, uint16_t address, uint16_t n, uint8_t* buffer, ExchangeKind kind);

 private:
  bool WriteTransfer(MemorySpace space, uint16_t address, const uint8_t* data, uint16_t n);
  bool WriteMailbox(MemorySpace space, uint16_t address, const uint8_t* data, uint16_t n);
  bool ReadTransfer(MemorySpace space, uint16_t address, uint16_t n, uint8_t* buffer);
  bool ReadMailbox(MemorySpace space, uint16_t address, uint16_t n, uint8_t* buffer);
  void SendMemoryHeader(uint8_t command, uint16_t address, uint16_t n);
  // Receives n bytes, then the checksum; false on a time-out or a checksum mismatch.
  bool ReceiveChecked(uint16_t n, uint8_t* buffer, bool store_checksum);
  // The one repeat: false if it has been used, else resynchronises and uses it.
  bool TakeRepeat();

  SerialPort& serial_;
  bool repeat_ = false;
  CommandFrame<2> status_poll_frame_{2, {0x3B, 0x0D}};
  CommandFrame<3> set_status_frame_{3, {0x3A, 0x00, 0x0D}};
  CommandFrame<2> ready_frame_{2, {0x35, 0x0D}};
  CommandFrame<2> paging_on_frame_{2, {0x37, 0x0D}};
  CommandFrame<2> paging_off_frame_{2, {0x36, 0x0D}};
  // A mailbox write goes out as one frame, checksum behind the data.
  CommandFrame<kMemoryFrameHeader + kLargestTransferBlock + 1> mailbox_frame_{};
};

}  // namespace board_link
