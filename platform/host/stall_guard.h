// Wall time as the PC lives through it. A PC never stops: its timer ticks and
// its UARTs' byte times follow one another without gaps. This process can be
// stopped (SIGSTOP, a suspended laptop) or blocked (a stalled terminal) for
// seconds; replaying the missed ticks in a burst afterwards would run out
// every time-out before the board's answer, waiting all along in the serial
// device, could be read. So after a gap in wall time longer than the PC could
// have run through, the PC's time resumes where it stopped instead of
// catching up, and the sleep under way, if any, begins again: the inputs are
// looked at before any event is due.
//
// A gap is wall time between two readings of the clock beyond what the PC
// asked to sleep: a sleep until a due time may last until then, one without
// a due time (until input) any time at all.
#pragma once

#include <algorithm>
#include <limits>

#include "platform/hardware/clock.h"

namespace platform {

class StallGuard {
 public:
  // One timer tick (65536 / 1193182 s, about 55 ms), the PC's unit of every
  // time-out: a gap that replayed more could cut a time-out short.
  static constexpr Nanos kLimit = 54'925'494;

  // The PC's time for a reading `wall` of the wall clock (both from the
  // clock's origin). Never earlier than the reading before.
  Nanos PcTime(Nanos wall) {
    Nanos pc = wall - dropped_;
    const Nanos expected = std::max(last_, sleeping_until_);
    if (pc - expected > kLimit) {
      dropped_ += pc - last_;
      pc = last_;
    }
    last_ = std::max(last_, pc);
    return last_;
  }
  // The PC sleeps until `due` (its own time; kNever: until input comes).
  void Sleeping(Nanos due) { sleeping_until_ = due; }
  void Awake() { sleeping_until_ = kAwake; }

  // The wall time left out so far.
  Nanos dropped() const { return dropped_; }

 private:
  static constexpr Nanos kAwake = std::numeric_limits<Nanos>::min();

  Nanos dropped_ = 0;
  Nanos last_ = 0;
  Nanos sleeping_until_ = kAwake;
};

}  // namespace platform
