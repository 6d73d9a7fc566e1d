/*
 * Moves bytes through the ring by advancing two positions. Put, Get and Flush change them with
 * interrupts off, then restore the caller's interrupt state.
 */
#include "link/ring_queue.h"

namespace board_link {
namespace {

uint16_t Advance(uint16_t position) {
  ++position;
  return position >= RingQueue::kSize ? static_cast<uint16_t>(position - RingQueue::kSize) : position;
}

}  // namespace

bool RingQueue::Put(uint8_t byte) {
  const bool enabled = machine_.SaveAndDisableInterrupts();
  // Written before the full check: this slot is the free one, so a refused byte overwrites nothing
  // queued.
  storage_[write_] = byte;
  const uint16_t next = Advance(write_);
  const bool stored = next != read_;
  if (stored) write_ = next;
  machine_.RestoreInterrupts(enabled);
  return stored;
}

RingQueue::Taken RingQueue::Get() {
  const bool enabled = machine_.SaveAndDisableInterrupts();
  Taken taken{false, 0};
  if (read_ != write_) {
    taken = {true, storage_[read_]};
    read_ = Advance(read_);
  }
  machine_.RestoreInterrupts(enabled);
  return taken;
}

void RingQueue::Flush() {
  const bool enabled = machine_.SaveAndDisableInterrupts();
  read_ = write_;
  machine_.RestoreInterrupts(enabled);
}

uint16_t RingQueue::Count() const {
  // Negative once writing has wrapped: 180 - 300 + 520 = 400.
  const int d = write_ - read_;
  return static_cast<uint16_t>(d >= 0 ? d : kSize + d);
}

}  // namespace board_link
