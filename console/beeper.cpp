#include "console/beeper.h"

namespace console {
namespace {

constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kChannel2Port = 0x42;
constexpr uint16_t kSpeakerPort = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary.
constexpr uint8_t kChannel2SquareWave = 0xB6;
constexpr uint8_t kGateAndSpeakerData = 0x03;

}  // namespace

void Beeper::StartTone(uint16_t divisor) {
  pc_.machine.Out(kTimerControlPort, kChannel2SquareWave);
  pc_.machine.Out(kChannel2Port, static_cast<uint8_t>(divisor));
  pc_.machine.Out(kChannel2Port, static_cast<uint8_t>(divisor >> 8));
  pc_.machine.Out(kSpeakerPort, static_cast<uint8_t>(pc_.machine.In(kSpeakerPort) | kGateAndSpeakerData));
}

void Beeper::Beep() {
  // The speaker stays on between tones; only the divisor changes.
  for (uint16_t divisor : kBeepDivisors) {
    StartTone(divisor);
    timer_.BeepTicks = kBeepToneTicks;
    timer_.WaitForZero(timer_.BeepTicks);
  }
  pc_.machine.Out(kSpeakerPort, pc_.machine.In(kSpeakerPort) & static_cast<uint8_t>(~kGateAndSpeakerData));
}

}  // namespace console
