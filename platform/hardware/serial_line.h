// The far end of a serial cable, as a UART sees it: bytes leave when the UART
// has shifted them out, and bytes from the far end arrive at known times.
#pragma once

#include <cstdint>

#include "platform/hardware/clock.h"

namespace platform {

enum class Parity : uint8_t { kNone, kOdd, kEven, kMark, kSpace };

// The frame and rate the UART was programmed with.
struct LineSettings {
  uint32_t baud = 0;  // 0 until a divisor is latched
  uint8_t data_bits = 5;
  uint8_t stop_bits = 1;
  Parity parity = Parity::kNone;
  bool operator==(const LineSettings&) const = default;

  // Start bit, data bits, parity bit, stop bits.
  constexpr uint32_t BitsPerCharacter() const {
    return 1u + data_bits + (parity == Parity::kNone ? 0u : 1u) + stop_bits;
  }
  constexpr Nanos CharacterTime() const {
    return baud == 0 ? kNever : static_cast<Nanos>(BitsPerCharacter()) * kSecond / baud;
  }
};

// Told when a line's next arrival changed other than through TakeArrival(): a
// byte read from a device at a moment nobody could schedule, or a test that
// scripts more bytes. Called on the thread that runs the machine.
class ArrivalListener {
 public:
  virtual void ArrivalsChanged() = 0;

 protected:
  ~ArrivalListener() = default;
};

class SerialLine {
 public:
  // The UART's settings changed (a device endpoint sets its termios from them).
  virtual void Configure(const LineSettings& settings) = 0;
  // A byte for the far end, which will have fully left the UART at `on_line`.
  // A line is given it when it has left (`on_line` is now), or, if it takes
  // bytes ahead, as soon as its place on the line is fixed: when it is written
  // into a UART whose transmitter is busy or idle, `on_line` up to two
  // character times later. A descriptor takes them ahead, so that a frame
  // costs one write and no wake-up for each of its bytes.
  virtual void Send(uint8_t byte, Nanos on_line) = 0;
  // When the next byte from the far end has fully arrived, or kNever.
  virtual Nanos NextArrival() const = 0;
  // Takes that byte; called once NextArrival() has passed.
  virtual uint8_t TakeArrival() = 0;
  // Whether bytes from the far end were lost just ahead of the one
  // TakeArrival() last handed over, coming faster than the line carries
  // them: the UART reports it as an overrun.
  virtual bool LostBeforeLastArrival() const { return false; }

  // The UART at the near end listens for arrivals it could not foresee.
  void SetArrivalListener(ArrivalListener* listener) { arrival_listener_ = listener; }
  bool takes_bytes_ahead() const { return takes_bytes_ahead_; }

 protected:
  explicit SerialLine(bool takes_bytes_ahead = false) : takes_bytes_ahead_(takes_bytes_ahead) {}
  ~SerialLine() = default;
  // An endpoint calls this whenever NextArrival() moved for a reason of its own.
  void NotifyArrivals() {
    if (arrival_listener_ != nullptr) arrival_listener_->ArrivalsChanged();
  }

 private:
  ArrivalListener* arrival_listener_ = nullptr;
  const bool takes_bytes_ahead_;
};

}  // namespace platform
