// The 6502's opcodes as the disassembler shows them: one row per opcode byte,
// the upper-case mnemonic and the operand format of its documented addressing
// mode. The 105 opcodes that are no documented instruction show as "???", one
// byte without operand; undocumented instructions are not decoded.
#pragma once

#include <array>
#include <cstdint>

namespace debugger {

// Bits 0-3: the instruction's length in bytes, opcode included. The flags
// above say how the operand is printed; the printer looks at no other bit.
using OperandFormat = uint16_t;

inline constexpr OperandFormat FmtLengthMask = 0x000F;
inline constexpr OperandFormat FmtImmediate = 0x0010;    // "#" and the one-byte operand
inline constexpr OperandFormat FmtAccumulator = 0x0020;  // "A"
inline constexpr OperandFormat FmtZeroPage = 0x0040;     // the one-byte operand
inline constexpr OperandFormat FmtAbsolute = 0x0080;     // the two-byte operand
inline constexpr OperandFormat FmtIndirect = 0x0100;     // "(" and the operand, later ")"
inline constexpr OperandFormat FmtIndexX = 0x0200;       // ",X"
inline constexpr OperandFormat FmtIndexY = 0x0400;       // ",Y"
inline constexpr OperandFormat FmtRelative = 0x8000;     // the branch target

constexpr uint16_t LengthOf(OperandFormat format) { return format & FmtLengthMask; }

// One format per addressing mode.
inline constexpr OperandFormat kImplied = 1;
inline constexpr OperandFormat kAccumulator = 1 | FmtAccumulator;
inline constexpr OperandFormat kImmediate = 2 | FmtImmediate;
inline constexpr OperandFormat kZeroPage = 2 | FmtZeroPage;
inline constexpr OperandFormat kZeroPageX = 2 | FmtZeroPage | FmtIndexX;
inline constexpr OperandFormat kZeroPageY = 2 | FmtZeroPage | FmtIndexY;
inline constexpr OperandFormat kAbsolute = 3 | FmtAbsolute;
inline constexpr OperandFormat kAbsoluteX = 3 | FmtAbsolute | FmtIndexX;
inline constexpr OperandFormat kAbsoluteY = 3 | FmtAbsolute | FmtIndexY;
inline constexpr OperandFormat kIndirectX = 2 | FmtIndirect | FmtIndexX;  // (zp,X)
inline constexpr OperandFormat kIndirectY = 2 | FmtIndirect | FmtIndexY;  // (zp),Y
inline constexpr OperandFormat kIndirect = 3 | FmtIndirect;               // JMP (abs)
inline constexpr OperandFormat kRelative = 2 | FmtRelative;
inline constexpr OperandFormat kUndocumented = 1;

struct Opcode {
  char mnemonic[4];
  OperandFormat format;
};

// Indexed by the opcode byte.
inline constexpr std::array<Opcode, 256> kOpcodes = {{
    {"BRK", kImplied},           // 00
    {"ORA", kIndirectX},         // 01
    {"???", kUndocumented},      // 02
    {"???", kUndocumented},      // 03
    {"???", kUndocumented},      // 04
    {"ORA", kZeroPage},          // 05
    {"ASL", kZeroPage},          // 06
    {"???", kUndocumented},      // 07
    {"PHP", kImplied},           // 08
    {"ORA", kImmediate},         // 09
    {"ASL", kAccumulator},       // 0A
    {"???", kUndocumented},      // 0B
    {"???", kUndocumented},      // 0C
    {"ORA", kAbsolute},          // 0D
    {"ASL", kAbsolute},          // 0E
    {"???", kUndocumented},      // 0F
    {"BPL", kRelative},          // 10
    {"ORA", kIndirectY},         // 11
    {"???", kUndocumented},      // 12
    {"???", kUndocumented},      // 13
    {"???", kUndocumented},      // 14
    {"ORA", kZeroPageX},         // 15
    {"ASL", kZeroPageX},         // 16
    {"???", kUndocumented},      // 17
    {"CLC", kImplied},           // 18
    {"ORA", kAbsoluteY},         // 19
    {"???", kUndocumented},      // 1A
    {"???", kUndocumented},      // 1B
    {"???", kUndocumented},      // 1C
    {"ORA", kAbsoluteX},         // 1D
    {"ASL", kAbsoluteX},         // 1E
    {"???", kUndocumented},      // 1F
    {"JSR", kAbsolute},          // 20
    {"AND", kIndirectX},         // 21
    {"???", kUndocumented},      // 22
    {"???", kUndocumented},      // 23
    {"BIT", kZeroPage},          // 24
    {"AND", kZeroPage},          // 25
    {"ROL", kZeroPage},          // 26
    {"???", kUndocumented},      // 27
    {"PLP", kImplied},           // 28
    {"AND", kImmediate},         // 29
    {"ROL", kAccumulator},       // 2A
    {"???", kUndocumented},      // 2B
    {"BIT", kAbsolute},          // 2C
    {"AND", kAbsolute},          // 2D
    {"ROL", kAbsolute},          // 2E
    {"???", kUndocumented},      // 2F
    {"BMI", kRelative},          // 30
    {"AND", kIndirectY},         // 31
    {"???", kUndocumented},      // 32
    {"???", kUndocumented},      // 33
    {"???", kUndocumented},      // 34
    {"AND", kZeroPageX},         // 35
    {"ROL", kZeroPageX},         // 36
    {"???", kUndocumented},      // 37
    {"SEC", kImplied},           // 38
    {"AND", kAbsoluteY},         // 39
    {"???", kUndocumented},      // 3A
    {"???", kUndocumented},      // 3B
    {"???", kUndocumented},      // 3C
    {"AND", kAbsoluteX},         // 3D
    {"ROL", kAbsoluteX},         // 3E
    {"???", kUndocumented},      // 3F
    {"RTI", kImplied},           // 40
    {"EOR", kIndirectX},         // 41
    {"???", kUndocumented},      // 42
    {"???", kUndocumented},      // 43
    {"???", kUndocumented},      // 44
    {"EOR", kZeroPage},          // 45
    {"LSR", kZeroPage},          // 46
    {"???", kUndocumented},      // 47
    {"PHA", kImplied},           // 48
    {"EOR", kImmediate},         // 49
    {"LSR", kAccumulator},       // 4A
    {"???", kUndocumented},      // 4B
    {"JMP", kAbsolute},          // 4C
    {"EOR", kAbsolute},          // 4D
    {"LSR", kAbsolute},          // 4E
    {"???", kUndocumented},      // 4F
    {"BVC", kRelative},          // 50
    {"EOR", kIndirectY},         // 51
    {"???", kUndocumented},      // 52
    {"???", kUndocumented},      // 53
    {"???", kUndocumented},      // 54
    {"EOR", kZeroPageX},         // 55
    {"LSR", kZeroPageX},         // 56
    {"???", kUndocumented},      // 57
    {"CLI", kImplied},           // 58
    {"EOR", kAbsoluteY},         // 59
    {"???", kUndocumented},      // 5A
    {"???", kUndocumented},      // 5B
    {"???", kUndocumented},      // 5C
    {"EOR", kAbsoluteX},         // 5D
    {"LSR", kAbsoluteX},         // 5E
    {"???", kUndocumented},      // 5F
    {"RTS", kImplied},           // 60
    {"ADC", kIndirectX},         // 61
    {"???", kUndocumented},      // 62
    {"???", kUndocumented},      // 63
    {"???", kUndocumented},      // 64
    {"ADC", kZeroPage},          // 65
    {"ROR", kZeroPage},          // 66
    {"???", kUndocumented},      // 67
    {"PLA", kImplied},           // 68
    {"ADC", kImmediate},         // 69
    {"ROR", kAccumulator},       // 6A
    {"???", kUndocumented},      // 6B
    {"JMP", kIndirect},          // 6C
    {"ADC", kAbsolute},          // 6D
    {"ROR", kAbsolute},          // 6E
    {"???", kUndocumented},      // 6F
    {"BVS", kRelative},          // 70
    {"ADC", kIndirectY},         // 71
    {"???", kUndocumented},      // 72
    {"???", kUndocumented},      // 73
    {"???", kUndocumented},      // 74
    {"ADC", kZeroPageX},         // 75
    {"ROR", kZeroPageX},         // 76
    {"???", kUndocumented},      // 77
    {"SEI", kImplied},           // 78
    {"ADC", kAbsoluteY},         // 79
    {"???", kUndocumented},      // 7A
    {"???", kUndocumented},      // 7B
    {"???", kUndocumented},      // 7C
    {"ADC", kAbsoluteX},         // 7D
    {"ROR", kAbsoluteX},         // 7E
    {"???", kUndocumented},      // 7F
    {"???", kUndocumented},      // 80
    {"STA", kIndirectX},         // 81
    {"???", kUndocumented},      // 82
    {"???", kUndocumented},      // 83
    {"STY", kZeroPage},          // 84
    {"STA", kZeroPage},          // 85
    {"STX", kZeroPage},          // 86
    {"???", kUndocumented},      // 87
    {"DEY", kImplied},           // 88
    {"???", kUndocumented},      // 89
    {"TXA", kImplied},           // 8A
    {"???", kUndocumented},      // 8B
    {"STY", kAbsolute},          // 8C
    {"STA", kAbsolute},          // 8D
    {"STX", kAbsolute},          // 8E
    {"???", kUndocumented},      // 8F
    {"BCC", kRelative},          // 90
    {"STA", kIndirectY},         // 91
    {"???", kUndocumented},      // 92
    {"???", kUndocumented},      // 93
    {"STY", kZeroPageX},         // 94
    {"STA", kZeroPageX},         // 95
    {"STX", kZeroPageY},         // 96
    {"???", kUndocumented},      // 97
    {"TYA", kImplied},           // 98
    {"STA", kAbsoluteY},         // 99
    {"TXS", kImplied},           // 9A
    {"???", kUndocumented},      // 9B
    {"???", kUndocumented},      // 9C
    {"STA", kAbsoluteX},         // 9D
    {"???", kUndocumented},      // 9E
    {"???", kUndocumented},      // 9F
    {"LDY", kImmediate},         // A0
    {"LDA", kIndirectX},         // A1
    {"LDX", kImmediate},         // A2
    {"???", kUndocumented},      // A3
    {"LDY", kZeroPage},          // A4
    {"LDA", kZeroPage},          // A5
    {"LDX", kZeroPage},          // A6
    {"???", kUndocumented},      // A7
    {"TAY", kImplied},           // A8
    {"LDA", kImmediate},         // A9
    {"TAX", kImplied},           // AA
    {"???", kUndocumented},      // AB
    {"LDY", kAbsolute},          // AC
    {"LDA", kAbsolute},          // AD
    {"LDX", kAbsolute},          // AE
    {"???", kUndocumented},      // AF
    {"BCS", kRelative},          // B0
    {"LDA", kIndirectY},         // B1
    {"???", kUndocumented},      // B2
    {"???", kUndocumented},      // B3
    {"LDY", kZeroPageX},         // B4
    {"LDA", kZeroPageX},         // B5
    {"LDX", kZeroPageY},         // B6
    {"???", kUndocumented},      // B7
    {"CLV", kImplied},           // B8
    {"LDA", kAbsoluteY},         // B9
    {"TSX", kImplied},           // BA
    {"???", kUndocumented},      // BB
    {"LDY", kAbsoluteX},         // BC
    {"LDA", kAbsoluteX},         // BD
    {"LDX", kAbsoluteY},         // BE
    {"???", kUndocumented},      // BF
    {"CPY", kImmediate},         // C0
    {"CMP", kIndirectX},         // C1
    {"???", kUndocumented},      // C2
    {"???", kUndocumented},      // C3
    {"CPY", kZeroPage},          // C4
    {"CMP", kZeroPage},          // C5
    {"DEC", kZeroPage},          // C6
    {"???", kUndocumented},      // C7
    {"INY", kImplied},           // C8
    {"CMP", kImmediate},         // C9
    {"DEX", kImplied},           // CA
    {"???", kUndocumented},      // CB
    {"CPY", kAbsolute},          // CC
    {"CMP", kAbsolute},          // CD
    {"DEC", kAbsolute},          // CE
    {"???", kUndocumented},      // CF
    {"BNE", kRelative},          // D0
    {"CMP", kIndirectY},         // D1
    {"???", kUndocumented},      // D2
    {"???", kUndocumented},      // D3
    {"???", kUndocumented},      // D4
    {"CMP", kZeroPageX},         // D5
    {"DEC", kZeroPageX},         // D6
    {"???", kUndocumented},      // D7
    {"CLD", kImplied},           // D8
    {"CMP", kAbsoluteY},         // D9
    {"???", kUndocumented},      // DA
    {"???", kUndocumented},      // DB
    {"???", kUndocumented},      // DC
    {"CMP", kAbsoluteX},         // DD
    {"DEC", kAbsoluteX},         // DE
    {"???", kUndocumented},      // DF
    {"CPX", kImmediate},         // E0
    {"SBC", kIndirectX},         // E1
    {"???", kUndocumented},      // E2
    {"???", kUndocumented},      // E3
    {"CPX", kZeroPage},          // E4
    {"SBC", kZeroPage},          // E5
    {"INC", kZeroPage},          // E6
    {"???", kUndocumented},      // E7
    {"INX", kImplied},           // E8
    {"SBC", kImmediate},         // E9
    {"NOP", kImplied},           // EA
    {"???", kUndocumented},      // EB
    {"CPX", kAbsolute},          // EC
    {"SBC", kAbsolute},          // ED
    {"INC", kAbsolute},          // EE
    {"???", kUndocumented},      // EF
    {"BEQ", kRelative},          // F0
    {"SBC", kIndirectY},         // F1
    {"???", kUndocumented},      // F2
    {"???", kUndocumented},      // F3
    {"???", kUndocumented},      // F4
    {"SBC", kZeroPageX},         // F5
    {"INC", kZeroPageX},         // F6
    {"???", kUndocumented},      // F7
    {"SED", kImplied},           // F8
    {"SBC", kAbsoluteY},         // F9
    {"???", kUndocumented},      // FA
    {"???", kUndocumented},      // FB
    {"???", kUndocumented},      // FC
    {"SBC", kAbsoluteX},         // FD
    {"INC", kAbsoluteX},         // FE
    {"???", kUndocumented},      // FF
}};

// The two tables the printer reads, three characters and one format per opcode.
inline constexpr std::array<std::array<char, 3>, 256> MnemonicTable = [] {
  std::array<std::array<char, 3>, 256> table{};
  for (int op = 0; op < 256; ++op) table[op] = {kOpcodes[op].mnemonic[0], kOpcodes[op].mnemonic[1], kOpcodes[op].mnemonic[2]};
  return table;
}();
inline constexpr std::array<OperandFormat, 256> OperandFormatTable = [] {
  std::array<OperandFormat, 256> table{};
  for (int op = 0; op < 256; ++op) table[op] = kOpcodes[op].format;
  return table;
}();

inline constexpr int kDocumentedOpcodes = [] {
  int count = 0;
  for (const Opcode& opcode : kOpcodes) count += opcode.mnemonic[0] != '?';
  return count;
}();
static_assert(kDocumentedOpcodes == 151, "the documented 6502 instruction set");

}  // namespace debugger
