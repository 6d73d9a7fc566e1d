// How time passes while the processor waits: virtual time for the simulated PC,
// wall-clock time on a real terminal.
#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// Nanoseconds since the machine was switched on.
using Nanos = int64_t;
inline constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
inline constexpr Nanos kMicrosecond = 1'000;
inline constexpr Nanos kMillisecond = 1'000'000;
inline constexpr Nanos kSecond = 1'000'000'000;

class Clock {
 public:
  virtual Nanos Now() const = 0;
  // Lets time pass until `due`, or less when outside input arrives first;
  // returns the time it woke at.
  virtual Nanos SleepUntil(Nanos due) = 0;
  // Virtual time jumps; only a virtual run can tell a stuck busy wait.
  virtual bool IsVirtual() const = 0;

 protected:
  ~Clock() = default;
};

// A clock that jumps straight to the next event.
class VirtualClock final : public Clock {
 public:
  Nanos Now() const override { return now_; }
  Nanos SleepUntil(Nanos due) override {
    if (due != kNever && due > now_) now_ = due;
    return now_;
  }
  bool IsVirtual() const override { return true; }

 private:
  Nanos now_ = 0;
};

}  // namespace platform
