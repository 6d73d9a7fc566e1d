// The 8259 programmable interrupt controller, as the BIOS leaves it set up:
// lines 0-7 on vectors 8-15, edge triggered, fixed priority (line 0 highest).
//
// Ports: 0x20 command (only the non-specific end of interrupt, 0x20, is
// modelled), 0x21 the interrupt mask register (a set bit masks its line).
// Not modelled: initialisation words, specific EOI, rotation, polling, the
// second controller.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/hardware/machine.h"

namespace platform {

class Pic8259 final : public PortDevice, public InterruptController {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kMaskPort = 0x21;
  static constexpr uint8_t kVectorBase = 0x08;
  static constexpr uint8_t kEndOfInterrupt = 0x20;

  explicit Pic8259(Machine& machine);

  // A device's interrupt line. A rising edge makes a request; the request
  // latch is transparent until the acknowledge, so a line that falls before
  // it takes its request away (and a line that stays high after it makes no
  // new one: only the next rising edge does).
  [[gnu::always_inline]] void SetLine(int line, bool level) {
    const auto bit = static_cast<uint8_t>(1u << line);
    if (((levels_ & bit) != 0) == level) return;  // only an edge changes anything
    if (level) {
      levels_ |= bit;
      requests_ |= bit;
    } else {
      levels_ &= static_cast<uint8_t>(~bit);
      if (!(requests_ & bit)) return;
      requests_ &= static_cast<uint8_t>(~bit);
    }
    UpdateRequest();
  }

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // INTR: a request the mask passes and no line of higher priority holds off.
  [[gnu::always_inline]] bool InterruptRequested() const { return HighestPending() >= 0; }
  uint8_t Acknowledge() override;

  uint8_t mask() const { return mask_; }
  uint8_t in_service() const { return in_service_; }
  uint8_t requests() const { return requests_; }

 private:
  [[gnu::always_inline]] int HighestPending() const {
    const unsigned pending = requests_ & static_cast<uint8_t>(~mask_);
    // Line 0 has the highest priority; a line in service holds off itself and every line below it.
    const int first_in_service = in_service_ == 0 ? 8 : std::countr_zero(unsigned{in_service_});
    const unsigned eligible = pending & ((1u << first_in_service) - 1u);
    return eligible == 0 ? -1 : std::countr_zero(eligible);
  }
  // Drives the processor's INTR line after any change; inline in the UART's
  // port accesses, which then make no call of their own.
  [[gnu::always_inline]] void UpdateRequest() { machine_.SetInterruptRequest(InterruptRequested()); }

  Machine& machine_;
  uint8_t mask_ = 0xB8;  // as a BIOS leaves it: timer, keyboard, cascade and floppy free; COM1 and COM2 masked
  uint8_t requests_ = 0;
  uint8_t in_service_ = 0;
  uint8_t levels_ = 0;
};

}  // namespace platform
