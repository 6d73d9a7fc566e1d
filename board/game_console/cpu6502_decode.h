// The console's processor's opcodes: what each one does (its operation) and
// how it reaches its operand (its addressing mode), as one constant table.
// The bus cycles follow from the two: cpu6502.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace board::cpu6502 {

// Turns an opcode byte into an operation and an addressing mode while the program is compiled. A
// list of rows is spread over a table indexed by opcode, whose gaps hold kUndocumented, and
// Sequencer::Execute reads its row there as a constant. KindOf then sorts the operation by its use
// of the bus, and Sequencer::Carry picks the routine that spends the cycles from that. The
// static_asserts catch a lost or doubled opcode, but a wrong operation or mode in a row can still
// compile.
enum class Op : uint8_t {
  // Execute returns kNotExecuted for it before it touches the registers or the clock, so PC stays
  // at the opcode.
  kUndocumented,
  kAdc, kAnd, kAsl, kBcc, kBcs, kBeq, kBit, kBmi, kBne, kBpl, kBrk, kBvc, kBvs, kClc,
  kCld, kCli, kClv, kCmp, kCpx, kCpy, kDec, kDex, kDey, kEor, kInc, kInx, kIny, kJmp,
  kJsr, kLda, kLdx, kLdy, kLsr, kNop, kOra, kPha, kPhp, kPla, kPlp, kRol, kRor, kRti,
  kRts, kSbc, kSec, kSed, kSei, kSta, kStx, kSty, kTax, kTay, kTsx, kTxa, kTxs, kTya,
};

// Sequencer::Address handles only the modes that yield a memory operand's address. Read takes
// kImmediate itself and Modify takes kAccumulator; branches and control operations build their own
// cycles.
enum class Mode : uint8_t {
  kImplied,
  kAccumulator,
  kImmediate,
  kZeroPage,
  // The sum is cut to 8 bits: base 0xF0 with X = 0x20 reaches 0x0010, not 0x0110.
  kZeroPageX,
  // Only LDX and STX use it, as X cannot index its own load or store.
  kZeroPageY,
  kAbsolute,
  // With X = 0x20, a load from 0x12F0,X reads 0x1210 first, then 0x1310: 5 cycles instead of 4.
  kAbsoluteX,
  kAbsoluteY,
  // Only opcode 0x6C has it; Control tells it from the absolute JMP by the mode.
  kIndirect,          // JMP (abs)
  // X moves the pointer, not the target: base 0x80 with X = 0x04 takes the address from 0x84 and
  // 0x85.
  kIndexedIndirect,   // (zp,X)
  // Y is added after the pointer is read: if 0x80 and 0x81 hold 0x1234, Y = 0x10 gives 0x1244.
  kIndirectIndexed,   // (zp),Y
  // The signed offset counts from the byte behind the branch: at 0x8000, offset 0xFE (-2) leads
  // from 0x8002 back to 0x8000, which reports kSpinning.
  kRelative,
};

// How an operation uses the bus, which decides its cycles.
enum class Kind : uint8_t {
  kRead,      // reads its operand: loads, arithmetic, logic, compares, BIT
  // The index fix always costs its cycle here, because a write to the uncarried address could not
  // be taken back.
  kWrite,     // stores a register
  // On the accumulator there is no write cycle, just the dummy read at PC.
  kModify,    // reads, writes the value back unchanged, writes the result
  // Two cycles each: the opcode and the dummy read behind it.
  kRegister,  // works on the registers alone
  // Two cycles when not taken, three when taken within the page, four when the target is in
  // another page.
  kBranch,
  kControl,   // the stack and the jumps, each with a sequence of its own
};

// Carry takes a whole Instruction as a template argument, so it must stay a plain type with
// public, non-mutable members.
struct Instruction {
  // The place of a row in kDecode; the order of rows in kDocumented does not matter.
  uint8_t opcode;
  Op op;
  Mode mode;
};

using enum Op;
using enum Mode;

// Must stay constexpr, since Carry branches on the result with if constexpr.
constexpr Kind KindOf(Op op) {
  switch (op) {
    case kLda: case kLdx: case kLdy: case kAdc: case kSbc: case kAnd: case kOra: case kEor:
    case kCmp: case kCpx: case kCpy: case kBit:
      return Kind::kRead;
    case kSta: case kStx: case kSty:
      return Kind::kWrite;
    // INC and DEC work on memory; INX, INY, DEX and DEY fall to the default instead.
    case kAsl: case kLsr: case kRol: case kRor: case kInc: case kDec:
      return Kind::kModify;
    case kBcc: case kBcs: case kBeq: case kBmi: case kBne: case kBpl: case kBvc: case kBvs:
      return Kind::kBranch;
    case kJmp: case kJsr: case kRts: case kRti: case kBrk: case kPha: case kPhp: case kPla: case kPlp:
      return Kind::kControl;
    default:
      // A new operation left out of the cases above lands here, and RegisterOperation's
      // static_assert then stops the build once an opcode uses it. kUndocumented lands here too,
      // but Execute returns before asking.
      return Kind::kRegister;
  }
}

// The 151 documented opcodes.
inline constexpr Instruction kDocumented[] = {
    {0x00, kBrk, kImplied},         {0x01, kOra, kIndexedIndirect}, {0x05, kOra, kZeroPage},
    {0x06, kAsl, kZeroPage},        {0x08, kPhp, kImplied},         {0x09, kOra, kImmediate},
    {0x0A, kAsl, kAccumulator},     {0x0D, kOra, kAbsolute},        {0x0E, kAsl, kAbsolute},
    {0x10, kBpl, kRelative},        {0x11, kOra, kIndirectIndexed}, {0x15, kOra, kZeroPageX},
    {0x16, kAsl, kZeroPageX},       {0x18, kClc, kImplied},         {0x19, kOra, kAbsoluteY},
    {0x1D, kOra, kAbsoluteX},       {0x1E, kAsl, kAbsoluteX},       {0x20, kJsr, kAbsolute},
    {0x21, kAnd, kIndexedIndirect}, {0x24, kBit, kZeroPage},        {0x25, kAnd, kZeroPage},
    {0x26, kRol, kZeroPage},        {0x28, kPlp, kImplied},         {0x29, kAnd, kImmediate},
    {0x2A, kRol, kAccumulator},     {0x2C, kBit, kAbsolute},        {0x2D, kAnd, kAbsolute},
    {0x2E, kRol, kAbsolute},        {0x30, kBmi, kRelative},        {0x31, kAnd, kIndirectIndexed},
    {0x35, kAnd, kZeroPageX},       {0x36, kRol, kZeroPageX},       {0x38, kSec, kImplied},
    {0x39, kAnd, kAbsoluteY},       {0x3D, kAnd, kAbsoluteX},       {0x3E, kRol, kAbsoluteX},
    {0x40, kRti, kImplied},         {0x41, kEor, kIndexedIndirect}, {0x45, kEor, kZeroPage},
    {0x46, kLsr, kZeroPage},        {0x48, kPha, kImplied},         {0x49, kEor, kImmediate},
    {0x4A, kLsr, kAccumulator},     {0x4C, kJmp, kAbsolute},        {0x4D, kEor, kAbsolute},
    {0x4E, kLsr, kAbsolute},        {0x50, kBvc, kRelative},        {0x51, kEor, kIndirectIndexed},
    {0x55, kEor, kZeroPageX},       {0x56, kLsr, kZeroPageX},       {0x58, kCli, kImplied},
    {0x59, kEor, kAbsoluteY},       {0x5D, kEor, kAbsoluteX},       {0x5E, kLsr, kAbsoluteX},
    {0x60, kRts, kImplied},         {0x61, kAdc, kIndexedIndirect}, {0x65, kAdc, kZeroPage},
    {0x66, kRor, kZeroPage},        {0x68, kPla, kImplied},         {0x69, kAdc, kImmediate},
    {0x6A, kRor, kAccumulator},     {0x6C, kJmp, kIndirect},        {0x6D, kAdc, kAbsolute},
    {0x6E, kRor, kAbsolute},        {0x70, kBvs, kRelative},        {0x71, kAdc, kIndirectIndexed},
    {0x75, kAdc, kZeroPageX},       {0x76, kRor, kZeroPageX},       {0x78, kSei, kImplied},
    {0x79, kAdc, kAbsoluteY},       {0x7D, kAdc, kAbsoluteX},       {0x7E, kRor, kAbsoluteX},
    {0x81, kSta, kIndexedIndirect}, {0x84, kSty, kZeroPage},        {0x85, kSta, kZeroPage},
    {0x86, kStx, kZeroPage},        {0x88, kDey, kImplied},         {0x8A, kTxa, kImplied},
    {0x8C, kSty, kAbsolute},        {0x8D, kSta, kAbsolute},        {0x8E, kStx, kAbsolute},
    {0x90, kBcc, kRelative},        {0x91, kSta, kIndirectIndexed}, {0x94, kSty, kZeroPageX},
    {0x95, kSta, kZeroPageX},       {0x96, kStx, kZeroPageY},       {0x98, kTya, kImplied},
    {0x99, kSta, kAbsoluteY},       {0x9A, kTxs, kImplied},         {0x9D, kSta, kAbsoluteX},
    {0xA0, kLdy, kImmediate},       {0xA1, kLda, kIndexedIndirect}, {0xA2, kLdx, kImmediate},
    {0xA4, kLdy, kZeroPage},        {0xA5, kLda, kZeroPage},        {0xA6, kLdx, kZeroPage},
    {0xA8, kTay, kImplied},         {0xA9, kLda, kImmediate},       {0xAA, kTax, kImplied},
    {0xAC, kLdy, kAbsolute},        {0xAD, kLda, kAbsolute},        {0xAE, kLdx, kAbsolute},
    {0xB0, kBcs, kRelative},        {0xB1, kLda, kIndirectIndexed}, {0xB4, kLdy, kZeroPageX},
    {0xB5, kLda, kZeroPageX},       {0xB6, kLdx, kZeroPageY},       {0xB8, kClv, kImplied},
    {0xB9, kLda, kAbsoluteY},       {0xBA, kTsx, kImplied},         {0xBC, kLdy, kAbsoluteX},
    {0xBD, kLda, kAbsoluteX},       {0xBE, kLdx, kAbsoluteY},       {0xC0, kCpy, kImmediate},
    {0xC1, kCmp, kIndexedIndirect}, {0xC4, kCpy, kZeroPage},        {0xC5, kCmp, kZeroPage},
    {0xC6, kDec, kZeroPage},        {0xC8, kIny, kImplied},         {0xC9, kCmp, kImmediate},
    {0xCA, kDex, kImplied},         {0xCC, kCpy, kAbsolute},        {0xCD, kCmp, kAbsolute},
    {0xCE, kDec, kAbsolute},        {0xD0, kBne, kRelative},        {0xD1, kCmp, kIndirectIndexed},
    {0xD5, kCmp, kZeroPageX},       {0xD6, kDec, kZeroPageX},       {0xD8, kCld, kImplied},
    {0xD9, kCmp, kAbsoluteY},       {0xDD, kCmp, kAbsoluteX},       {0xDE, kDec, kAbsoluteX},
    {0xE0, kCpx, kImmediate},       {0xE1, kSbc, kIndexedIndirect}, {0xE4, kCpx, kZeroPage},
    {0xE5, kSbc, kZeroPage},        {0xE6, kInc, kZeroPage},        {0xE8, kInx, kImplied},
    {0xE9, kSbc, kImmediate},       {0xEA, kNop, kImplied},         {0xEC, kCpx, kAbsolute},
    {0xED, kSbc, kAbsolute},        {0xEE, kInc, kAbsolute},        {0xF0, kBeq, kRelative},
    {0xF1, kSbc, kIndirectIndexed}, {0xF5, kSbc, kZeroPageX},       {0xF6, kInc, kZeroPageX},
    {0xF8, kSed, kImplied},         {0xF9, kSbc, kAbsoluteY},       {0xFD, kSbc, kAbsoluteX},
    {0xFE, kInc, kAbsoluteX},
};
// Counts rows, not distinct opcodes; the check after kDecode covers the rest.
static_assert(std::size(kDocumented) == 151);

// Every opcode to its instruction; the undocumented ones stop the processor.
inline constexpr std::array<Instruction, 256> kDecode = [] {
  std::array<Instruction, 256> table{};
  // Every entry is filled first, so that an opcode without a row is undocumented and still carries
  // its own number.
  for (size_t i = 0; i < table.size(); ++i) table[i] = {static_cast<uint8_t>(i), kUndocumented, kImplied};
  for (const Instruction& row : kDocumented) table[row.opcode] = row;
  return table;
}();
// A repeated opcode overwrites its earlier row: 151 rows with one doubled would fill only 150
// entries.
static_assert([] {
  int documented = 0;
  for (const Instruction& row : kDecode) documented += row.op != kUndocumented;
  return documented == 151;
}(), "an opcode is listed twice");

}  // namespace board::cpu6502
