// The debug lines run before, for Up and Down on the command line: the last
// kHistoryLines, oldest first. A line run twice in a row is kept once; the
// line being typed when Up first goes back is kept too, and Down past the
// newest brings it back.
#pragma once

#include <array>
#include <cstdint>

#include "debugger/debug_transcript.h"

namespace debugger {

class CommandHistory {
 public:
  static constexpr uint16_t kHistoryLines = 32;

  // A line as Enter runs it; blank lines are not kept.
  void Remember(const CommandLine& line);
  // The line before (Up) or after (Down) the one shown, given what is typed
  // now; null at either end, where nothing changes.
  const CommandLine* Older(const CommandLine& typed);
  const CommandLine* Newer();

 private:
  const CommandLine& Line(uint16_t age) const;

  std::array<CommandLine, kHistoryLines> lines_{};
  uint16_t newest_ = 0;  // where the next line goes
  uint16_t count_ = 0;
  // How far back the line shown is: 0 is the one being typed.
  uint16_t back_ = 0;
  CommandLine typing_;
};

}  // namespace debugger
