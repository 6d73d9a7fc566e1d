/*
 * Keeps the lines run in a ring and walks back through it. Older and Newer move a distance from
 * the newest line, and Remember sets it back to 0, so each run line starts a new walk.
 */
#include "debugger/command_history.h"

#include <algorithm>

namespace debugger {
namespace {

bool Blank(const CommandLine& line) {
  return std::all_of(line.text.begin(), line.text.begin() + line.length, [](uint8_t c) { return c == ' '; });
}

bool Same(const CommandLine& a, const CommandLine& b) {
  return a.length == b.length && std::equal(a.text.begin(), a.text.begin() + a.length, b.text.begin());
}

}  // namespace

// `age` 1 is the newest line kept.
const CommandLine& CommandHistory::Line(uint16_t age) const {
  // Adding kHistoryLines first keeps the difference from going below zero: with newest_ at 0 after
  // a wrap, age 1 gives (0 + 32 - 1) % 32 = 31, the last slot.
  return lines_[(newest_ + kHistoryLines - age) % kHistoryLines];
}

void CommandHistory::Remember(const CommandLine& line) {
  back_ = 0;
  if (Blank(line) || (count_ != 0 && Same(Line(1), line))) return;
  lines_[newest_] = line;
  newest_ = static_cast<uint16_t>((newest_ + 1) % kHistoryLines);
  if (count_ < kHistoryLines) ++count_;
}

const CommandLine* CommandHistory::Older(const CommandLine& typed) {
  if (back_ == count_) return nullptr;
  // Only the first step back saves the typed line; later ones are given a recalled line.
  if (back_ == 0) typing_ = typed;
  ++back_;
  return &Line(back_);
}

const CommandLine* CommandHistory::Newer() {
  if (back_ == 0) return nullptr;
  --back_;
  return back_ == 0 ? &typing_ : &Line(back_);
}

}  // namespace debugger
