#include "platform/pic8259.h"

namespace platform {

Pic8259::Pic8259(Machine& machine) {
  machine.Attach(kCommandPort, 2, this);
  machine.SetInterruptController(this);
}

void Pic8259::SetLine(int line, bool level) {
  const auto bit = static_cast<uint8_t>(1u << line);
  if (level && !(levels_ & bit)) requests_ |= bit;
  if (level) {
    levels_ |= bit;
  } else {
    levels_ &= static_cast<uint8_t>(~bit);
  }
}

uint8_t Pic8259::In(uint16_t port) { return port == kMaskPort ? mask_ : requests_; }

void Pic8259::Out(uint16_t port, uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
    return;
  }
  if (value == kEndOfInterrupt) {
    // Non-specific EOI: clears the highest-priority line in service.
    for (int line = 0; line < 8; ++line) {
      const auto bit = static_cast<uint8_t>(1u << line);
      if (in_service_ & bit) {
        in_service_ &= static_cast<uint8_t>(~bit);
        break;
      }
    }
  }
}

int Pic8259::HighestPending() const {
  const auto pending = static_cast<uint8_t>(requests_ & ~mask_);
  for (int line = 0; line < 8; ++line) {
    const auto bit = static_cast<uint8_t>(1u << line);
    if (in_service_ & bit) return -1;  // a line in service blocks itself and all below it
    if (pending & bit) return line;
  }
  return -1;
}

bool Pic8259::InterruptRequested() const { return HighestPending() >= 0; }

uint8_t Pic8259::Acknowledge() {
  int line = HighestPending();
  const auto bit = static_cast<uint8_t>(1u << line);
  requests_ &= static_cast<uint8_t>(~bit);
  in_service_ |= bit;
  return static_cast<uint8_t>(kVectorBase + line);
}

}  // namespace platform
