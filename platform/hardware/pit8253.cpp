#include "platform/hardware/pit8253.h"

namespace platform {

Pit8253::Pit8253(Machine& machine, Pic8259& pic)
    : machine_(machine), pic_(pic), tick_event_{&Pit8253::OnTick, this} {
  machine_.Attach(kChannel0Port, 4, this);
  machine_.Attach(kSpeakerPort, 1, this);
  machine_.Register(&tick_event_);
  machine_.Schedule(&tick_event_, TickTime(1), kTickSlack);
}

Nanos Pit8253::TickTime(uint64_t n) {
  // n * 65536 / 1193182 s in whole nanoseconds, without overflowing for years of ticks.
  constexpr uint64_t kNumerator = uint64_t{kBiosDivisor} * 1'000'000'000;
  constexpr uint64_t kWhole = kNumerator / kInputHz;
  constexpr uint64_t kRemainder = kNumerator % kInputHz;
  return static_cast<Nanos>(n * kWhole + (n * kRemainder) / kInputHz);
}

void Pit8253::OnTick(void* self) {
  auto* pit = static_cast<Pit8253*>(self);
  ++pit->ticks_;
  // OUT0 rises at every tick and stays up until the next, long past the
  // acknowledge (the square wave's low half is not modelled).
  pit->pic_.SetLine(0, false);
  pit->pic_.SetLine(0, true);
  pit->machine_.Schedule(&pit->tick_event_, TickTime(pit->ticks_ + 1), kTickSlack);
}

uint8_t Pit8253::In(uint16_t port) {
  if (port == kSpeakerPort) return port61_;
  return 0;
}

void Pit8253::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case kSpeakerPort:
      port61_ = value;
      UpdateSpeaker();
      break;
    case kControlPort:
      // Only channel 2's low-then-high loading is modelled; channel 0 keeps the BIOS rate.
      if ((value >> 6) == 2) expect_high_byte_ = false;
      break;
    case kChannel2Port:
      if (!expect_high_byte_) {
        latch_low_ = value;
        expect_high_byte_ = true;
      } else {
        divisor_ = static_cast<uint16_t>(latch_low_ | (value << 8));
        expect_high_byte_ = false;
        UpdateSpeaker();
      }
      break;
    default:
      break;
  }
}

void Pit8253::UpdateSpeaker() {
  bool sounding = (port61_ & (kSpeakerGate | kSpeakerData)) == (kSpeakerGate | kSpeakerData);
  // A new divisor while sounding is a new tone; a divisor loaded in silence is not heard.
  bool changed = sounding != sounding_ || (sounding && channel2_divisor() != heard_divisor_);
  sounding_ = sounding;
  if (sounding) heard_divisor_ = channel2_divisor();
  if (listener_ && changed) listener_->SpeakerChanged(machine_.Now(), sounding, channel2_divisor());
}

}  // namespace platform
