// One 6502 instruction as a line of the debugger's console:
//
//   C007: B110      LDA     (10),Y
//
// the address, the instruction's bytes, the mnemonic at column 16 and the
// operand at column 24, written on the command row and scrolled up.
#pragma once

#include <cstdint>

#include "debugger/debug_transcript.h"
#include "debugger/symbols/symbol_table.h"

namespace debugger {

struct Disassembled {
  bool ok;
  const uint8_t* next;  // the byte after the instruction
  uint16_t left;        // bytes left from there
  uint16_t address;     // the address after the instruction, 16-bit
};

// Fails, writing nothing and returning its inputs, when no byte is available
// or the instruction is longer than the bytes available.
//
// With symbols, the line goes on to the right of the operand: the label of
// the instruction's own address at column 32, and the name of the address
// its operand names (a branch or jump target, a zero-page or absolute
// operand, an indirect one's pointer) at column 48, each cut to fit the 80
// columns. Without any, the line is as above.
Disassembled DisassembleOne(DebugConsole& console, const uint8_t* bytes, uint16_t available, uint16_t address,
                            const SymbolTable* symbols = nullptr);

// The columns of those names.
inline constexpr int kLabelColumn = 32;
inline constexpr int kOperandNameColumn = 48;

}  // namespace debugger
