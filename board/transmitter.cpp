#include "board/transmitter.h"

#include <algorithm>

namespace board {

bool Transmitter::QueueByte(uint8_t byte, Nanos ready, const ReplyFaults& faults) {
  Reply* reply = Slot();
  if (reply == nullptr) return false;
  *reply = {.ready = ready, .length = 1, .byte = byte, .faults = faults};
  Enqueue(*reply);
  return true;
}

bool Transmitter::QueueRead(std::span<const uint8_t, kMemorySize> memory, uint16_t address,
                            uint16_t length, Nanos ready, const ReplyFaults& faults) {
  Reply* reply = Slot();
  if (reply == nullptr) return false;
  *reply = {.ready = ready,
            .memory = memory.data(),
            .address = address,
            .length = uint32_t{length} + 1,
            .faults = faults};
  Enqueue(*reply);
  return true;
}

// Replies are made where they wait, behind the last one: a status reply costs
// no copies of its faults.
Transmitter::Reply* Transmitter::Slot() {
  if (count_ == kQueueDepth) return nullptr;
  return &queue_[(head_ + count_) % kQueueDepth];
}

void Transmitter::Enqueue(Reply& reply) {
  SkipDroppedByte(reply);
  if (!Done(reply)) ++count_;  // else its only byte was dropped
}

Nanos Transmitter::NextArrival() const {
  if (count_ == 0) return kNever;
  return std::max(Front().ready, line_free_at_) + kCharacterTime;
}

uint8_t Transmitter::Take() {
  if (count_ == 0) return 0;
  line_free_at_ = NextArrival();
  Reply& reply = Front();
  uint8_t byte;
  if (reply.stale_sent < reply.faults.stale_count) {
    byte = reply.faults.stale[reply.stale_sent++];
  } else {
    byte = ByteAt(reply);
    if (static_cast<int32_t>(reply.position) == reply.faults.damaged) {
      byte ^= reply.faults.damage_mask;
    }
    ++reply.position;
    SkipDroppedByte(reply);
  }
  if (Done(reply)) {
    head_ = (head_ + 1) % kQueueDepth;
    --count_;
  }
  return byte;
}

void Transmitter::Clear() {
  head_ = 0;
  count_ = 0;
}

// The reply's byte at its position; a data byte is folded into the checksum.
uint8_t Transmitter::ByteAt(Reply& reply) {
  if (reply.memory == nullptr) return reply.byte;
  const uint32_t data_length = reply.length - 1;
  if (reply.position == data_length) return reply.checksum;
  const uint8_t data = reply.memory[(reply.address + reply.position) % kMemorySize];
  reply.checksum ^= data;
  return data;
}

// A dropped byte is still part of what the board computed, so a dropped data
// byte still counts in the checksum.
void Transmitter::SkipByte(Reply& reply) {
  if (reply.position >= reply.length) return;
  ByteAt(reply);
  ++reply.position;
}

bool Transmitter::Done(const Reply& reply) {
  return reply.stale_sent >= reply.faults.stale_count && reply.position >= reply.length;
}

}  // namespace board
