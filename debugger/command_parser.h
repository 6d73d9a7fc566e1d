// What a debug command line asks for: the twelve rules that tell the command
// forms apart, in their order, over the line as typed.
//
//   H...            nothing          R...            show registers
//   XXXX?           show byte        XXXX=XX         set byte
//   VXXXX?          show video byte  VXXXX=XX        set video byte
//   G[XXXX]         go               U[XXXX]         unassemble
//   D[XXXX]         dump             S               single step
//   r=XX, P=XXXX    set register A, X, Y, S, F (the status) or P (the program counter)
//
// Letters in the first character are taken in either case; numbers are
// hexadecimal (hex_scan.h). Blanks before and after the command are dropped.
#pragma once

#include <cstdint>

#include "link/board_protocol.h"

namespace debugger {

using board_link::MemorySpace;

enum class DebugCommand : uint8_t {
  kNone,  // an empty or blank line, or H: a new prompt only
  kShowRegisters,
  kShowByte,
  kSetByte,
  kGo,
  kUnassemble,
  kDump,
  kStep,
  kSetRegister,
  kHuh,  // no command, or a set form whose number does not scan
};
inline constexpr int kDebugCommandCount = 10;

// P is the program counter, F the processor status.
enum class Register : uint8_t { kA, kX, kY, kS, kP, kF };

struct ParsedLine {
  DebugCommand command = DebugCommand::kNone;
  // Show byte, G, U and D: false when their address does not scan, which is
  // answered with "Huh?" after the command's own line.
  bool address_ok = true;
  // G, U and D without an address go on from where they were.
  bool has_address = false;
  MemorySpace space = MemorySpace::kProgram;
  uint16_t address = 0;
  uint16_t value = 0;  // the byte to store, or the register's new value
  Register target = Register::kA;
};

ParsedLine ParseCommandLine(const uint8_t* text, uint16_t length);

}  // namespace debugger
