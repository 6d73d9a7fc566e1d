// The board's UART transmitter: replies queue up in the order the board made
// them and go out one character time apart, never faster than the line.
//
// A read reply is not copied: its data bytes are taken from memory as they go
// out, and the checksum behind them is the XOR of what was taken, as a
// firmware looping over memory would send it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "board/faults.h"
#include "board/line.h"

namespace board {

class Transmitter {
 public:
  // Replies made while this many are still waiting to go out are lost.
  static constexpr size_t kQueueDepth = 8;

  // A one-byte reply (the status, ACK or NAK) whose byte may start on the line
  // at `ready`. False when the queue is full.
  bool QueueByte(uint8_t byte, Nanos ready, const ReplyFaults& faults);
  // A read reply: `length` bytes of `memory` from `address` upward, wrapping
  // from 0xFFFF to 0x0000, then their XOR.
  bool QueueRead(std::span<const uint8_t, kMemorySize> memory, uint16_t address,
                 uint16_t length, Nanos ready, const ReplyFaults& faults);

  // When the next byte has fully arrived at the far end, or kNever.
  Nanos NextArrival() const;
  // Takes that byte; the line is busy until its arrival time.
  uint8_t Take();
  // Everything queued is lost (the power went).
  void Clear();
  bool empty() const { return count_ == 0; }

 private:
  struct Reply {
    Nanos ready = 0;
    const uint8_t* memory = nullptr;  // read replies; null for one-byte replies
    uint16_t address = 0;
    uint32_t length = 0;  // the reply's own bytes: 1, or data and checksum
    uint8_t byte = 0;     // one-byte replies
    uint32_t position = 0;
    uint8_t checksum = 0;
    uint8_t stale_sent = 0;
    ReplyFaults faults;
  };

  // The place behind the last reply, or null when the queue is full.
  Reply* Slot();
  // Takes the reply made in Slot() into the queue.
  void Enqueue(Reply& reply);
  static uint8_t ByteAt(Reply& reply);
  static void SkipDroppedByte(Reply& reply) {
    if (static_cast<int32_t>(reply.position) == reply.faults.dropped) SkipByte(reply);
  }
  static void SkipByte(Reply& reply);
  static bool Done(const Reply& reply);
  Reply& Front() { return queue_[head_]; }
  const Reply& Front() const { return queue_[head_]; }

  std::array<Reply, kQueueDepth> queue_{};
  size_t head_ = 0;
  size_t count_ = 0;
  Nanos line_free_at_ = std::numeric_limits<Nanos>::min();
};

}  // namespace board
