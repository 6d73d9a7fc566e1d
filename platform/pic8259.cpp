#include "platform/pic8259.h"

#include <bit>

namespace platform {

Pic8259::Pic8259(Machine& machine) : machine_(machine) {
  // Each port has its own handlers on the bus: the driver's end of interrupt
  // goes straight to the command.
  machine_.AttachPort(kCommandPort, {[](void* self, uint16_t) { return static_cast<Pic8259*>(self)->requests_; },
                                     [](void* self, uint16_t, uint8_t value) { static_cast<Pic8259*>(self)->Command(value); },
                                     this});
  machine_.AttachPort(kMaskPort, {[](void* self, uint16_t) { return static_cast<Pic8259*>(self)->mask_; },
                                  [](void* self, uint16_t, uint8_t value) { static_cast<Pic8259*>(self)->SetMask(value); },
                                  this});
  machine_.SetInterruptController(this);
  UpdateRequest();
}

void Pic8259::SetLine(int line, bool level) {
  const auto bit = static_cast<uint8_t>(1u << line);
  if (((levels_ & bit) != 0) == level) return;  // only an edge changes anything
  if (!level) {
    levels_ &= static_cast<uint8_t>(~bit);  // a request once latched stays
    return;
  }
  levels_ |= bit;
  requests_ |= bit;
  UpdateRequest();
}

uint8_t Pic8259::In(uint16_t port) { return port == kMaskPort ? mask_ : requests_; }

void Pic8259::Out(uint16_t port, uint8_t value) {
  if (port == kMaskPort) {
    SetMask(value);
  } else {
    Command(value);
  }
}

void Pic8259::Command(uint8_t value) {
  if (value != kEndOfInterrupt || in_service_ == 0) return;
  // Non-specific EOI: clears the highest-priority line in service.
  in_service_ &= static_cast<uint8_t>(in_service_ - 1);
  UpdateRequest();
}

void Pic8259::SetMask(uint8_t value) {
  mask_ = value;
  UpdateRequest();
}

int Pic8259::HighestPending() const {
  const unsigned eligible = Eligible();
  return eligible == 0 ? -1 : std::countr_zero(eligible);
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
