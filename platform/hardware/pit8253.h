// The 8253/8254 timer and the speaker gate.
//
// Channel 0 runs as the BIOS programs it, divisor 65536: IRQ 0 at
// 1193182/65536 Hz, about 18.2 ticks a second. In wall time a tick may come
// up to kTickSlack late, so that it shares the wake-up the PC makes anyway for
// the line; a count of ticks stays a count of ticks. Channel 2 drives the speaker:
// port 0x43 takes the control byte, port 0x42 the divisor (low byte, then high
// byte). Port 0x61 bit 0 gates channel 2 and bit 1 lets its output reach the
// speaker; the speaker sounds while both are set.
// Not modelled: reading counters back, modes other than the square wave, the
// refresh toggle and the other status bits of port 0x61 (they read as written).
#pragma once

#include <array>
#include <cstdint>

#include "platform/hardware/machine.h"
#include "platform/hardware/pic8259.h"

namespace platform {

// What the speaker does, for whoever listens: the terminal's bell, a test.
class SpeakerListener {
 public:
  virtual void SpeakerChanged(Nanos now, bool sounding, uint32_t divisor) = 0;

 protected:
  ~SpeakerListener() = default;
};

class Pit8253 final : public PortDevice {
 public:
  static constexpr uint32_t kInputHz = 1'193'182;
  static constexpr uint32_t kBiosDivisor = 65536;
  // About one status poll's time on the line.
  static constexpr Nanos kTickSlack = 4 * kMillisecond;
  static constexpr uint16_t kChannel0Port = 0x40;
  static constexpr uint16_t kChannel2Port = 0x42;
  static constexpr uint16_t kControlPort = 0x43;
  static constexpr uint16_t kSpeakerPort = 0x61;
  static constexpr uint8_t kSpeakerGate = 0x01;
  static constexpr uint8_t kSpeakerData = 0x02;

  Pit8253(Machine& machine, Pic8259& pic);

  // The time of tick n (n >= 1) after power-on.
  static Nanos TickTime(uint64_t n);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  void SetListener(SpeakerListener* listener) { listener_ = listener; }
  bool speaker_sounding() const { return sounding_; }
  uint32_t channel2_divisor() const { return divisor_ == 0 ? 65536u : divisor_; }
  uint64_t ticks() const { return ticks_; }

 private:
  static void OnTick(void* self);
  void UpdateSpeaker();

  Machine& machine_;
  Pic8259& pic_;
  Event tick_event_;
  uint64_t ticks_ = 0;
  uint8_t port61_ = 0;
  uint16_t divisor_ = 0;
  uint16_t latch_low_ = 0;
  bool expect_high_byte_ = false;
  bool sounding_ = false;
  uint32_t heard_divisor_ = 0;
  SpeakerListener* listener_ = nullptr;
};

}  // namespace platform
