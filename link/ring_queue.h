// An interrupt-safe byte ring shared between the program and the UART's
// interrupt handler: 520 storage bytes, at most 519 held (one slot stays free
// so that full and empty differ).
#pragma once

#include <array>
#include <cstdint>

#include "platform/hardware/machine.h"

namespace board_link {

class RingQueue {
 public:
  static constexpr uint16_t kSize = 0x208;

  explicit RingQueue(platform::Machine& machine) : machine_(machine) {}

  // False when the queue is full; the byte is then not added.
  bool Put(uint8_t byte);
  struct Taken {
    bool ok;
    uint8_t byte;
  };
  // Not ok when the queue is empty.
  Taken Get();
  void Flush();
  // Reads both positions without disabling interrupts: only the transmit side's
  // drain wait uses it, and there only the waiting program moves the write position.
  uint16_t Count() const;

 private:
  platform::Machine& machine_;
  uint16_t write_ = 0;
  uint16_t read_ = 0;
  std::array<uint8_t, kSize> storage_{};
};

}  // namespace board_link
