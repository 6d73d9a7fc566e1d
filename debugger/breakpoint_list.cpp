/*
 * Keeps the user's breakpoints packed at the front of a fixed array, in the order they were set,
 * with quiv's step-over breakpoint held apart. Lookups return pointers into that storage, so a
 * later Remove or Forget can leave them on another entry or on none.
 */
#include "debugger/breakpoint_list.h"

namespace debugger {

const Breakpoint* BreakpointList::Find(uint16_t address) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (set_[i].address == address) return &set_[i];
  }
  return nullptr;
}

const Breakpoint* BreakpointList::AnyAt(uint16_t address) const {
  if (const Breakpoint* user = Find(address)) return user;
  if (step_over_ && step_over_->address == address) return &*step_over_;
  return nullptr;
}

bool BreakpointList::Add(Breakpoint breakpoint) {
  if (full()) return false;
  set_[count_++] = breakpoint;
  return true;
}

void BreakpointList::Remove(uint16_t address) {
  for (std::size_t i = 0; i < count_; ++i) {
    if (set_[i].address != address) continue;
    for (std::size_t j = i + 1; j < count_; ++j) set_[j - 1] = set_[j];
    --count_;
    return;
  }
}

void BreakpointList::ShowOriginals(uint16_t address, uint8_t* bytes, uint16_t count) const {
  for (uint16_t i = 0; i < count; ++i) {
    // Any other value is what the program itself wrote there, and is shown as it reads.
    if (bytes[i] != kBrkOpcode) continue;
    if (const Breakpoint* breakpoint = AnyAt(static_cast<uint16_t>(address + i))) bytes[i] = breakpoint->original;
  }
}

}  // namespace debugger
