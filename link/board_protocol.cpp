#include "link/board_protocol.h"

namespace board_link {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;

// Command characters: "1" read program, "2" read video, "3" write program, "4" write video.
constexpr uint8_t ReadCommand(MemorySpace space) { return space == MemorySpace::kProgram ? 0x31 : 0x32; }
constexpr uint8_t WriteCommand(MemorySpace space) { return space == MemorySpace::kProgram ? 0x33 : 0x34; }

uint8_t Checksum(const uint8_t* data, uint16_t n) {
  uint8_t sum = 0;
  for (uint16_t i = 0; i < n; ++i) sum ^= data[i];
  return sum;
}

}  // namespace

bool BoardProtocol::TakeRepeat() {
  if (repeat_) return false;
  Resync();
  repeat_ = true;
  return true;
}

BoardProtocol::Status BoardProtocol::PollStatus() {
  repeat_ = false;
  do {
    serial_.FlushRx();
    serial_.SendFrame(status_poll_frame_);
    serial_.WaitTxDrained();
    // Any byte is a status, ACK and NAK included.
    const SerialPort::Received reply = serial_.ReceiveByte(kStatusReplyTicks);
    if (reply.received) return {true, reply.byte};
  } while (TakeRepeat());
  return {false, 0};
}

void BoardProtocol::SetStatus(uint8_t status) {
  serial_.WaitTxDrained();
  set_status_frame_.bytes[1] = status;
  serial_.SendFrame(set_status_frame_);
}

void BoardProtocol::SendPaging(bool on) {
  serial_.WaitTxDrained();
  serial_.SendFrame(on ? paging_on_frame_ : paging_off_frame_);
}

bool BoardProtocol::SendReady() {
  repeat_ = false;
  do {
    serial_.FlushRx();
    serial_.SendFrame(ready_frame_);
    serial_.WaitTxDrained();
    const SerialPort::Received reply = serial_.ReceiveByte(kReadyReplyTicks);
    // A refusal is not repeated.
    if (reply.received) return reply.byte == kAck;
  } while (TakeRepeat());
  return false;
}

void BoardProtocol::Resync() {
  for (uint16_t i = 0; i < kResyncRunLength; ++i) serial_.SendByte(0x00);
  serial_.WaitTxDrained();
  serial_.FlushRx();
}

bool BoardProtocol::WriteMemory(MemorySpace space, uint16_t address, const uint8_t* data, uint16_t n,
                                ExchangeKind kind) {
  return kind == ExchangeKind::kTransfer ? WriteTransfer(space, address, data, n)
                                        : WriteMailbox(space, address, data, n);
}

bool BoardProtocol::ReadMemory(MemorySpace space, uint16_t address, uint16_t n, uint8_t* buffer,
                               ExchangeKind kind) {
  return kind == ExchangeKind::kTransfer ? ReadTransfer(space, address, n, buffer)
                                        : ReadMailbox(space, address, n, buffer);
}

void BoardProtocol::SendMemoryHeader(uint8_t command, uint16_t address, uint16_t n) {
  serial_.SendByte(command);
  serial_.SendWord(address);
  serial_.SendWord(n);
  serial_.SendByte(kCarriageReturn);
}

bool BoardProtocol::WriteTransfer(MemorySpace space, uint16_t address, const uint8_t* data, uint16_t n) {
  repeat_ = false;
  do {
    serial_.WaitTxDrained();
    serial_.FlushRx();
    SendMemoryHeader(WriteCommand(space), address, n);
    uint8_t checksum = 0;
    for (uint16_t i = 0; i < n; ++i) {
      serial_.SendByte(data[i]);
      checksum ^= data[i];
    }
    serial_.SendByte(checksum);
    serial_.WaitTxDrained();
    const SerialPort::Received reply = serial_.ReceiveByte(kTransferWriteReplyTicks);
    if (reply.received && reply.byte == kAck) return true;
  } while (TakeRepeat());
  return false;
}

bool BoardProtocol::WriteMailbox(MemorySpace space, uint16_t address, const uint8_t* data, uint16_t n) {
  if (n > kLargestTransferBlock) return false;
  uint8_t* frame = mailbox_frame_.bytes;
  frame[0] = WriteCommand(space);
  frame[1] = static_cast<uint8_t>(address);
  frame[2] = static_cast<uint8_t>(address >> 8);
  frame[3] = static_cast<uint8_t>(n);
  frame[4] = static_cast<uint8_t>(n >> 8);
  frame[5] = kCarriageReturn;
  for (uint16_t i = 0; i < n; ++i) frame[kMemoryFrameHeader + i] = data[i];
  frame[kMemoryFrameHeader + n] = Checksum(data, n);
  mailbox_frame_.count = static_cast<uint16_t>(kMemoryFrameHeader + n + 1);

  repeat_ = false;
  do {
    serial_.FlushRx();
    serial_.SendFrame(mailbox_frame_);
    serial_.WaitTxDrained();
    const SerialPort::Received reply = serial_.ReceiveByte(kMailboxWriteReplyTicks);
    // A refusal is not repeated.
    if (reply.received) return reply.byte == kAck;
  } while (TakeRepeat());
  return false;
}

bool BoardProtocol::ReceiveChecked(uint16_t n, uint8_t* buffer, bool store_checksum) {
  uint8_t running = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const SerialPort::Received byte = serial_.ReceiveByte(kReadByteTicks);
    if (!byte.received) return false;
    buffer[i] = byte.byte;
    running ^= byte.byte;
  }
  const SerialPort::Received checksum = serial_.ReceiveByte(kReadByteTicks);
  if (!checksum.received) return false;
  if (store_checksum) buffer[n] = checksum.byte;
  return checksum.byte == running;
}

bool BoardProtocol::ReadTransfer(MemorySpace space, uint16_t address, uint16_t n, uint8_t* buffer) {
  repeat_ = false;
  do {
    serial_.WaitTxDrained();
    serial_.FlushRx();
    SendMemoryHeader(ReadCommand(space), address, n);
    serial_.WaitTxDrained();
    if (ReceiveChecked(n, buffer, true)) return true;
  } while (TakeRepeat());
  return false;
}

bool BoardProtocol::ReadMailbox(MemorySpace space, uint16_t address, uint16_t n, uint8_t* buffer) {
  serial_.FlushRx();
  serial_.WaitTxDrained();
  SendMemoryHeader(ReadCommand(space), address, n);
  return ReceiveChecked(n, buffer, false);
}

}  // namespace board_link
