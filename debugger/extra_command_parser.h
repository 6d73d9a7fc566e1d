// The debug commands beyond the help text's, on lines that the command
// forms there answer with "Huh?":
//
//   B               lists the breakpoints
//   B XXXX, B.NAME  sets one (blanks between are optional: BC000 is C000)
//   BC              clears them all
//   BC XXXX, BC.NAME clears one (BC followed by a blank, a dot or nothing)
//   O               steps over: a JSR runs until it returns
//
// Letters in either case; XXXX hexadecimal as everywhere, or a name.
#pragma once

#include <cstdint>

#include "debugger/symbols/symbol_table.h"

namespace debugger {

enum class ExtraCommand : uint8_t {
  kNone,  // not one of these: "Huh?"
  kListBreakpoints,
  kSetBreakpoint,
  kClearBreakpoint,
  kClearAllBreakpoints,
  kStepOver,
};

struct ExtraLine {
  ExtraCommand command = ExtraCommand::kNone;
  uint16_t address = 0;
};

ExtraLine ParseExtraLine(const uint8_t* text, uint16_t length, const SymbolTable& symbols);

}  // namespace debugger
