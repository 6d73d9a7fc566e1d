#include "platform/hardware/pic8259.h"

namespace platform {

Pic8259::Pic8259(Machine& machine) : machine_(machine) {
  machine_.Attach(kCommandPort, 2, this);
  machine_.SetInterruptController(this);
  UpdateRequest();
}

uint8_t Pic8259::In(uint16_t port) { return port == kMaskPort ? mask_ : requests_; }

void Pic8259::Out(uint16_t port, uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
  } else if (value == kEndOfInterrupt && in_service_ != 0) {
    // Non-specific EOI: clears the highest-priority line in service.
    in_service_ &= static_cast<uint8_t>(in_service_ - 1);
  }
  UpdateRequest();
}

uint8_t Pic8259::Acknowledge() {
  const int line = HighestPending();
  // A request gone before its acknowledge: the chip answers with line 7.
  if (line < 0) return kVectorBase + 7;
  const auto bit = static_cast<uint8_t>(1u << line);
  requests_ &= static_cast<uint8_t>(~bit);
  in_service_ |= bit;
  // It was the highest request; every other one now waits behind it.
  machine_.SetInterruptRequest(false);
  return static_cast<uint8_t>(kVectorBase + line);
}

}  // namespace platform
