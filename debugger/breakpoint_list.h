// The breakpoints quiv has set in the program: each address with the byte it
// held before quiv wrote a BRK (00) over it, and the one of quiv's own that a
// step over a JSR puts behind it.
//
// There may be kMaxBreakpoints of the user's. Each is a mailbox exchange
// (about a sixth of a second at 9600 baud) whenever quiv looks at them all:
// at every stop, to find those the program wrote over, and before quiv ends,
// to give their bytes back. Eight keep the stop and the way out under about
// a second and a half each, and are as many as a debugging session keeps in
// mind.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace debugger {

inline constexpr uint8_t kBrkOpcode = 0x00;

struct Breakpoint {
  uint16_t address;
  uint8_t original;
};

class BreakpointList {
 public:
  static constexpr std::size_t kMaxBreakpoints = 8;

  std::size_t count() const { return count_; }
  bool full() const { return count_ == kMaxBreakpoints; }
  // The user's and quiv's own alike.
  bool any() const { return count_ != 0 || step_over_.has_value(); }
  const Breakpoint& operator[](std::size_t i) const { return set_[i]; }

  // The user's breakpoint at `address`, or null.
  const Breakpoint* Find(uint16_t address) const;
  // Either kind at `address`, or null.
  const Breakpoint* AnyAt(uint16_t address) const;
  // False when full.
  bool Add(Breakpoint breakpoint);
  void Remove(uint16_t address);
  void Forget() {
    count_ = 0;
    step_over_.reset();
  }

  // Behind a JSR, for a step over it.
  const std::optional<Breakpoint>& step_over() const { return step_over_; }
  void SetStepOver(Breakpoint breakpoint) { step_over_ = breakpoint; }
  void ForgetStepOver() { step_over_.reset(); }

  // `count` bytes of program memory read from `address`, with the BRKs of the
  // breakpoints among them shown as the bytes they stand for.
  void ShowOriginals(uint16_t address, uint8_t* bytes, uint16_t count) const;

 private:
  std::array<Breakpoint, kMaxBreakpoints> set_{};
  std::size_t count_ = 0;
  std::optional<Breakpoint> step_over_;
};

}  // namespace debugger
