// What each operation of the console's processor does to its registers,
// apart from the bus: a read's use of its operand, the value a store
// stores, what a read-modify-write makes of its value, the register-only
// operations and the branch conditions. Each is a template on its operation,
// so that an opcode's handler folds to the few instructions it needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "board/game_console/cpu6502_decode.h"
#include "board/game_console/cpu6502.h"

namespace board::cpu6502 {

// N and Z of every result.
inline constexpr std::array<uint8_t, 256> kNegativeZero = [] {
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    // N is bit 7 of P as well as of the value, so it is copied by a mask: 0x80 gives 0x80, 0x00
    // gives 0x02 and 0x7F gives 0.
    table[i] = static_cast<uint8_t>((i & kFlagNegative) | (i == 0 ? kFlagZero : 0));
  }
  return table;
}();

// Replaces both flags and hands the value back unchanged, so a caller can set the flags and store
// the result in one expression. The other bits of P stay.
inline uint8_t SetNegativeZero(Registers& r, uint8_t value) {
  r.p = static_cast<uint8_t>((r.p & ~(kFlagNegative | kFlagZero)) | kNegativeZero[value]);
  return value;
}

// `flag` is a mask, not a bit number.
inline void SetFlag(Registers& r, uint8_t flag, bool on) {
  r.p = static_cast<uint8_t>(on ? r.p | flag : r.p & ~flag);
}

// Binary only: the console's processor has no decimal mode.
inline void AddWithCarry(Registers& r, uint8_t operand) {
  // Carry is bit 0 of P, so the masked flag is already the 0 or 1 to add. It has to be read before
  // the new carry is set below.
  const unsigned sum = unsigned{r.a} + operand + (r.p & kFlagCarry);
  const auto result = static_cast<uint8_t>(sum);
  SetFlag(r, kFlagCarry, sum > 0xFF);
  // Overflow means both inputs have the sign the result lacks: 0x50 + 0x50 = 0xA0 sets V, while
  // 0x50 + 0xD0 = 0x120 leaves 0x20 with C set and V clear.
  SetFlag(r, kFlagOverflow, ((r.a ^ result) & (operand ^ result) & 0x80) != 0);
  // A changes last, because the overflow test needs its old value.
  r.a = SetNegativeZero(r, result);
}

// A subtraction whose result is dropped: it ignores the carry coming in and leaves V alone.
// Comparing 0x10 with 0x20 clears C and, from the difference 0xF0, sets N.
inline void Compare(Registers& r, uint8_t reg, uint8_t operand) {
  SetFlag(r, kFlagCarry, reg >= operand);
  SetNegativeZero(r, static_cast<uint8_t>(reg - operand));
}

// A read operation with its operand.
template <Op kOp>
void ReadOperation(Registers& r, uint8_t operand) {
  // SBC adds the operand's complement, so a set C means no borrow: 0x50 - 0x10 with C set is 0x50
  // + 0xEF + 1 = 0x140, giving A = 0x40 and C set again.
  if constexpr (kOp == kLda) r.a = SetNegativeZero(r, operand);
  else if constexpr (kOp == kLdx) r.x = SetNegativeZero(r, operand);
  else if constexpr (kOp == kLdy) r.y = SetNegativeZero(r, operand);
  else if constexpr (kOp == kAdc) AddWithCarry(r, operand);
  else if constexpr (kOp == kSbc) AddWithCarry(r, static_cast<uint8_t>(~operand));
  else if constexpr (kOp == kAnd) r.a = SetNegativeZero(r, r.a & operand);
  else if constexpr (kOp == kOra) r.a = SetNegativeZero(r, r.a | operand);
  else if constexpr (kOp == kEor) r.a = SetNegativeZero(r, r.a ^ operand);
  else if constexpr (kOp == kCmp) Compare(r, r.a, operand);
  else if constexpr (kOp == kCpx) Compare(r, r.x, operand);
  else if constexpr (kOp == kCpy) Compare(r, r.y, operand);
  else if constexpr (kOp == kBit) {
    // Z comes from the AND with A, but the result is not kept.
    SetFlag(r, kFlagZero, (r.a & operand) == 0);
    // N and V are bits 7 and 6 of the operand itself, whatever A holds.
    r.p = static_cast<uint8_t>((r.p & ~(kFlagNegative | kFlagOverflow)) |
                               (operand & (kFlagNegative | kFlagOverflow)));
  } else static_assert(kOp == kLda, "not a read operation");
}

// What a store writes.
template <Op kOp>
uint8_t StoredValue(const Registers& r) {
  // Stores leave the flags alone, hence the const registers.
  if constexpr (kOp == kSta) return r.a;
  else if constexpr (kOp == kStx) return r.x;
  else if constexpr (kOp == kSty) return r.y;
  else static_assert(kOp == kSta, "not a store");
}

// A read-modify-write's result, with its flags.
template <Op kOp>
uint8_t Modified(Registers& r, uint8_t value) {
  if constexpr (kOp == kAsl) {
    // The bit shifted out goes to C: 0x81 becomes 0x02 with C set.
    SetFlag(r, kFlagCarry, (value & 0x80) != 0);
    return SetNegativeZero(r, static_cast<uint8_t>(value << 1));
  } else if constexpr (kOp == kLsr) {
    // A zero enters at bit 7, so N always ends up clear.
    SetFlag(r, kFlagCarry, (value & 0x01) != 0);
    return SetNegativeZero(r, static_cast<uint8_t>(value >> 1));
  } else if constexpr (kOp == kRol) {
    // The old carry is saved before SetFlag replaces it, as it becomes bit 0: 0x80 with C set
    // gives 0x01 and C set.
    const uint8_t carry_in = r.p & kFlagCarry;
    SetFlag(r, kFlagCarry, (value & 0x80) != 0);
    return SetNegativeZero(r, static_cast<uint8_t>(value << 1 | carry_in));
  } else if constexpr (kOp == kRor) {
    // The old carry enters at bit 7, so it is turned into 0x80 before C is overwritten: 0x01 with
    // C clear gives 0x00, with C and Z set.
    const uint8_t carry_in = (r.p & kFlagCarry) != 0 ? 0x80 : 0x00;
    SetFlag(r, kFlagCarry, (value & 0x01) != 0);
    return SetNegativeZero(r, static_cast<uint8_t>(value >> 1 | carry_in));
  } else if constexpr (kOp == kInc) {
    // Wraps from 0xFF to 0x00 and sets Z, but leaves C as it was.
    return SetNegativeZero(r, static_cast<uint8_t>(value + 1));
  } else if constexpr (kOp == kDec) {
    // Wraps from 0x00 to 0xFF and sets N, again without touching C.
    return SetNegativeZero(r, static_cast<uint8_t>(value - 1));
  } else static_assert(kOp == kAsl, "not a read-modify-write");
}

// The operations on the registers alone.
template <Op kOp>
void RegisterOperation(Registers& r) {
  if constexpr (kOp == kTax) r.x = SetNegativeZero(r, r.a);
  else if constexpr (kOp == kTay) r.y = SetNegativeZero(r, r.a);
  else if constexpr (kOp == kTxa) r.a = SetNegativeZero(r, r.x);
  else if constexpr (kOp == kTya) r.a = SetNegativeZero(r, r.y);
  else if constexpr (kOp == kTsx) r.x = SetNegativeZero(r, r.s);
  else if constexpr (kOp == kTxs) r.s = r.x;
  else if constexpr (kOp == kInx) r.x = SetNegativeZero(r, static_cast<uint8_t>(r.x + 1));
  else if constexpr (kOp == kIny) r.y = SetNegativeZero(r, static_cast<uint8_t>(r.y + 1));
  else if constexpr (kOp == kDex) r.x = SetNegativeZero(r, static_cast<uint8_t>(r.x - 1));
  else if constexpr (kOp == kDey) r.y = SetNegativeZero(r, static_cast<uint8_t>(r.y - 1));
  else if constexpr (kOp == kClc) SetFlag(r, kFlagCarry, false);
  else if constexpr (kOp == kSec) SetFlag(r, kFlagCarry, true);
  else if constexpr (kOp == kCli) SetFlag(r, kFlagInterruptDisable, false);
  else if constexpr (kOp == kSei) SetFlag(r, kFlagInterruptDisable, true);
  else if constexpr (kOp == kCld) SetFlag(r, kFlagDecimal, false);
  else if constexpr (kOp == kSed) SetFlag(r, kFlagDecimal, true);
  else if constexpr (kOp == kClv) SetFlag(r, kFlagOverflow, false);
  else if constexpr (kOp == kNop) {
  } else static_assert(kOp == kNop, "not a register operation");
}

// Looks at P alone and changes nothing; Branch gets the answer and spends the cycles. After a
// compare of equal values Z is set, so BEQ is taken and BNE is not.
template <Op kOp>
bool BranchTaken(uint8_t p) {
  if constexpr (kOp == kBcc) return (p & kFlagCarry) == 0;
  else if constexpr (kOp == kBcs) return (p & kFlagCarry) != 0;
  else if constexpr (kOp == kBne) return (p & kFlagZero) == 0;
  else if constexpr (kOp == kBeq) return (p & kFlagZero) != 0;
  else if constexpr (kOp == kBpl) return (p & kFlagNegative) == 0;
  else if constexpr (kOp == kBmi) return (p & kFlagNegative) != 0;
  else if constexpr (kOp == kBvc) return (p & kFlagOverflow) == 0;
  else if constexpr (kOp == kBvs) return (p & kFlagOverflow) != 0;
  else static_assert(kOp == kBcc, "not a branch");
}

}  // namespace board::cpu6502
