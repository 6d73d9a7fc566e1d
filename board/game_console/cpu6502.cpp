#include "board/game_console/cpu6502.h"

namespace board {
namespace {

enum class Op : uint8_t {
  kUndocumented,
  kAdc, kAnd, kAsl, kBcc, kBcs, kBeq, kBit, kBmi, kBne, kBpl, kBrk, kBvc, kBvs, kClc,
  kCld, kCli, kClv, kCmp, kCpx, kCpy, kDec, kDex, kDey, kEor, kInc, kInx, kIny, kJmp,
  kJsr, kLda, kLdx, kLdy, kLsr, kNop, kOra, kPha, kPhp, kPla, kPlp, kRol, kRor, kRti,
  kRts, kSbc, kSec, kSed, kSei, kSta, kStx, kSty, kTax, kTay, kTsx, kTxa, kTxs, kTya,
};

enum class Mode : uint8_t {
  kImplied,
  kAccumulator,
  kImmediate,
  kZeroPage,
  kZeroPageX,
  kZeroPageY,
  kAbsolute,
  kAbsoluteX,
  kAbsoluteY,
  kIndirect,          // JMP (abs)
  kIndexedIndirect,   // (zp,X)
  kIndirectIndexed,   // (zp),Y
  kRelative,
};

struct Instruction {
  uint8_t opcode;
  Op op;
  Mode mode;
  uint8_t cycles;
  bool page_penalty;  // +1 cycle when the indexed address crosses a page
};

using enum Op;
using enum Mode;

// The 151 documented opcodes.
constexpr Instruction kDocumented[] = {
    {0x00, kBrk, kImplied, 7, false},         {0x01, kOra, kIndexedIndirect, 6, false},
    {0x05, kOra, kZeroPage, 3, false},        {0x06, kAsl, kZeroPage, 5, false},
    {0x08, kPhp, kImplied, 3, false},         {0x09, kOra, kImmediate, 2, false},
    {0x0A, kAsl, kAccumulator, 2, false},     {0x0D, kOra, kAbsolute, 4, false},
    {0x0E, kAsl, kAbsolute, 6, false},        {0x10, kBpl, kRelative, 2, false},
    {0x11, kOra, kIndirectIndexed, 5, true},  {0x15, kOra, kZeroPageX, 4, false},
    {0x16, kAsl, kZeroPageX, 6, false},       {0x18, kClc, kImplied, 2, false},
    {0x19, kOra, kAbsoluteY, 4, true},        {0x1D, kOra, kAbsoluteX, 4, true},
    {0x1E, kAsl, kAbsoluteX, 7, false},       {0x20, kJsr, kAbsolute, 6, false},
    {0x21, kAnd, kIndexedIndirect, 6, false}, {0x24, kBit, kZeroPage, 3, false},
    {0x25, kAnd, kZeroPage, 3, false},        {0x26, kRol, kZeroPage, 5, false},
    {0x28, kPlp, kImplied, 4, false},         {0x29, kAnd, kImmediate, 2, false},
    {0x2A, kRol, kAccumulator, 2, false},     {0x2C, kBit, kAbsolute, 4, false},
    {0x2D, kAnd, kAbsolute, 4, false},        {0x2E, kRol, kAbsolute, 6, false},
    {0x30, kBmi, kRelative, 2, false},        {0x31, kAnd, kIndirectIndexed, 5, true},
    {0x35, kAnd, kZeroPageX, 4, false},       {0x36, kRol, kZeroPageX, 6, false},
    {0x38, kSec, kImplied, 2, false},         {0x39, kAnd, kAbsoluteY, 4, true},
    {0x3D, kAnd, kAbsoluteX, 4, true},        {0x3E, kRol, kAbsoluteX, 7, false},
    {0x40, kRti, kImplied, 6, false},         {0x41, kEor, kIndexedIndirect, 6, false},
    {0x45, kEor, kZeroPage, 3, false},        {0x46, kLsr, kZeroPage, 5, false},
    {0x48, kPha, kImplied, 3, false},         {0x49, kEor, kImmediate, 2, false},
    {0x4A, kLsr, kAccumulator, 2, false},     {0x4C, kJmp, kAbsolute, 3, false},
    {0x4D, kEor, kAbsolute, 4, false},        {0x4E, kLsr, kAbsolute, 6, false},
    {0x50, kBvc, kRelative, 2, false},        {0x51, kEor, kIndirectIndexed, 5, true},
    {0x55, kEor, kZeroPageX, 4, false},       {0x56, kLsr, kZeroPageX, 6, false},
    {0x58, kCli, kImplied, 2, false},         {0x59, kEor, kAbsoluteY, 4, true},
    {0x5D, kEor, kAbsoluteX, 4, true},        {0x5E, kLsr, kAbsoluteX, 7, false},
    {0x60, kRts, kImplied, 6, false},         {0x61, kAdc, kIndexedIndirect, 6, false},
    {0x65, kAdc, kZeroPage, 3, false},        {0x66, kRor, kZeroPage, 5, false},
    {0x68, kPla, kImplied, 4, false},         {0x69, kAdc, kImmediate, 2, false},
    {0x6A, kRor, kAccumulator, 2, false},     {0x6C, kJmp, kIndirect, 5, false},
    {0x6D, kAdc, kAbsolute, 4, false},        {0x6E, kRor, kAbsolute, 6, false},
    {0x70, kBvs, kRelative, 2, false},        {0x71, kAdc, kIndirectIndexed, 5, true},
    {0x75, kAdc, kZeroPageX, 4, false},       {0x76, kRor, kZeroPageX, 6, false},
    {0x78, kSei, kImplied, 2, false},         {0x79, kAdc, kAbsoluteY, 4, true},
    {0x7D, kAdc, kAbsoluteX, 4, true},        {0x7E, kRor, kAbsoluteX, 7, false},
    {0x81, kSta, kIndexedIndirect, 6, false}, {0x84, kSty, kZeroPage, 3, false},
    {0x85, kSta, kZeroPage, 3, false},        {0x86, kStx, kZeroPage, 3, false},
    {0x88, kDey, kImplied, 2, false},         {0x8A, kTxa, kImplied, 2, false},
    {0x8C, kSty, kAbsolute, 4, false},        {0x8D, kSta, kAbsolute, 4, false},
    {0x8E, kStx, kAbsolute, 4, false},        {0x90, kBcc, kRelative, 2, false},
    {0x91, kSta, kIndirectIndexed, 6, false}, {0x94, kSty, kZeroPageX, 4, false},
    {0x95, kSta, kZeroPageX, 4, false},       {0x96, kStx, kZeroPageY, 4, false},
    {0x98, kTya, kImplied, 2, false},         {0x99, kSta, kAbsoluteY, 5, false},
    {0x9A, kTxs, kImplied, 2, false},         {0x9D, kSta, kAbsoluteX, 5, false},
    {0xA0, kLdy, kImmediate, 2, false},       {0xA1, kLda, kIndexedIndirect, 6, false},
    {0xA2, kLdx, kImmediate, 2, false},       {0xA4, kLdy, kZeroPage, 3, false},
    {0xA5, kLda, kZeroPage, 3, false},        {0xA6, kLdx, kZeroPage, 3, false},
    {0xA8, kTay, kImplied, 2, false},         {0xA9, kLda, kImmediate, 2, false},
    {0xAA, kTax, kImplied, 2, false},         {0xAC, kLdy, kAbsolute, 4, false},
    {0xAD, kLda, kAbsolute, 4, false},        {0xAE, kLdx, kAbsolute, 4, false},
    {0xB0, kBcs, kRelative, 2, false},        {0xB1, kLda, kIndirectIndexed, 5, true},
    {0xB4, kLdy, kZeroPageX, 4, false},       {0xB5, kLda, kZeroPageX, 4, false},
    {0xB6, kLdx, kZeroPageY, 4, false},       {0xB8, kClv, kImplied, 2, false},
    {0xB9, kLda, kAbsoluteY, 4, true},        {0xBA, kTsx, kImplied, 2, false},
    {0xBC, kLdy, kAbsoluteX, 4, true},        {0xBD, kLda, kAbsoluteX, 4, true},
    {0xBE, kLdx, kAbsoluteY, 4, true},        {0xC0, kCpy, kImmediate, 2, false},
    {0xC1, kCmp, kIndexedIndirect, 6, false}, {0xC4, kCpy, kZeroPage, 3, false},
    {0xC5, kCmp, kZeroPage, 3, false},        {0xC6, kDec, kZeroPage, 5, false},
    {0xC8, kIny, kImplied, 2, false},         {0xC9, kCmp, kImmediate, 2, false},
    {0xCA, kDex, kImplied, 2, false},         {0xCC, kCpy, kAbsolute, 4, false},
    {0xCD, kCmp, kAbsolute, 4, false},        {0xCE, kDec, kAbsolute, 6, false},
    {0xD0, kBne, kRelative, 2, false},        {0xD1, kCmp, kIndirectIndexed, 5, true},
    {0xD5, kCmp, kZeroPageX, 4, false},       {0xD6, kDec, kZeroPageX, 6, false},
    {0xD8, kCld, kImplied, 2, false},         {0xD9, kCmp, kAbsoluteY, 4, true},
    {0xDD, kCmp, kAbsoluteX, 4, true},        {0xDE, kDec, kAbsoluteX, 7, false},
    {0xE0, kCpx, kImmediate, 2, false},       {0xE1, kSbc, kIndexedIndirect, 6, false},
    {0xE4, kCpx, kZeroPage, 3, false},        {0xE5, kSbc, kZeroPage, 3, false},
    {0xE6, kInc, kZeroPage, 5, false},        {0xE8, kInx, kImplied, 2, false},
    {0xE9, kSbc, kImmediate, 2, false},       {0xEA, kNop, kImplied, 2, false},
    {0xEC, kCpx, kAbsolute, 4, false},        {0xED, kSbc, kAbsolute, 4, false},
    {0xEE, kInc, kAbsolute, 6, false},        {0xF0, kBeq, kRelative, 2, false},
    {0xF1, kSbc, kIndirectIndexed, 5, true},  {0xF5, kSbc, kZeroPageX, 4, false},
    {0xF6, kInc, kZeroPageX, 6, false},       {0xF8, kSed, kImplied, 2, false},
    {0xF9, kSbc, kAbsoluteY, 4, true},        {0xFD, kSbc, kAbsoluteX, 4, true},
    {0xFE, kInc, kAbsoluteX, 7, false},
};
static_assert(std::size(kDocumented) == 151);

// Every opcode to its instruction; the undocumented ones stop the processor.
constexpr std::array<Instruction, 256> kDecode = [] {
  std::array<Instruction, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = {static_cast<uint8_t>(i), kUndocumented, kImplied, 0, false};
  }
  for (const Instruction& row : kDocumented) table[row.opcode] = row;
  return table;
}();
static_assert([] {
  int documented = 0;
  for (const Instruction& row : kDecode) documented += row.op != kUndocumented;
  return documented == 151;
}(), "an opcode is listed twice");

// N and Z of every result.
constexpr std::array<uint8_t, 256> kNegativeZero = [] {
  std::array<uint8_t, 256> table{};
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<uint8_t>((i & kFlagNegative) | (i == 0 ? kFlagZero : 0));
  }
  return table;
}();

constexpr bool CrossesPage(uint16_t from, uint16_t to) { return ((from ^ to) & 0xFF00) != 0; }

}  // namespace

void Cpu6502::Reset() {
  registers_.s = static_cast<uint8_t>(registers_.s - 3);
  registers_.p |= kFlagInterruptDisable;
  registers_.pc = ReadWord(kResetVector);
  nmi_pending_ = false;
  cycles_ += 7;
}

void Cpu6502::Interrupt(uint16_t vector, uint8_t pushed_p) {
  Push(static_cast<uint8_t>(registers_.pc >> 8));
  Push(static_cast<uint8_t>(registers_.pc));
  Push(pushed_p);
  registers_.p |= kFlagInterruptDisable;
  registers_.pc = ReadWord(vector);
  cycles_ += 7;
}

// One instruction, its opcode known at compile time: the switches on its
// mode and operation fold away. Returns its cycles, or kStopped, with
// kSpinning added for a jump or branch to itself.
template <uint8_t kOpcode>
uint8_t Cpu6502::Execute(Cpu6502& cpu, uint16_t at) {
  static constexpr Instruction in = kDecode[kOpcode];
  if constexpr (in.op == kUndocumented) {
    return kStopped;
  } else {
    if (in.op == kBrk && cpu.trap_break_) return kStopped;
    Registers& r = cpu.registers_;
    auto set_nz = [&r](uint8_t value) {
      r.p = static_cast<uint8_t>((r.p & ~(kFlagNegative | kFlagZero)) | kNegativeZero[value]);
    };
    auto set_flag = [&r](uint8_t flag, bool on) {
      r.p = static_cast<uint8_t>(on ? r.p | flag : r.p & ~flag);
    };
    auto add = [&](uint8_t operand) {
      const unsigned sum = unsigned{r.a} + operand + (r.p & kFlagCarry);
      const auto result = static_cast<uint8_t>(sum);
      set_flag(kFlagCarry, sum > 0xFF);
      set_flag(kFlagOverflow, ((r.a ^ result) & (operand ^ result) & 0x80) != 0);
      r.a = result;
      set_nz(result);
    };
    auto compare = [&](uint8_t reg, uint8_t operand) {
      set_flag(kFlagCarry, reg >= operand);
      set_nz(static_cast<uint8_t>(reg - operand));
    };

    r.pc = static_cast<uint16_t>(at + 1);
    uint8_t cycles = in.cycles;

    // The operand's address (for immediate: the operand byte's own).
    uint16_t address = 0;
    switch (in.mode) {
      case kImplied:
      case kAccumulator:
        break;
      case kImmediate:
      case kRelative:
        address = r.pc++;
        break;
      case kZeroPage:
        address = cpu.Read(r.pc++);
        break;
      case kZeroPageX:
        address = static_cast<uint8_t>(cpu.Read(r.pc++) + r.x);
        break;
      case kZeroPageY:
        address = static_cast<uint8_t>(cpu.Read(r.pc++) + r.y);
        break;
      case kAbsolute:
        address = cpu.ReadWord(r.pc);
        r.pc = static_cast<uint16_t>(r.pc + 2);
        break;
      case kAbsoluteX:
      case kAbsoluteY: {
        const uint16_t base = cpu.ReadWord(r.pc);
        r.pc = static_cast<uint16_t>(r.pc + 2);
        address = static_cast<uint16_t>(base + (in.mode == kAbsoluteX ? r.x : r.y));
        if (in.page_penalty && CrossesPage(base, address)) ++cycles;
        break;
      }
      case kIndirect: {
        const uint16_t pointer = cpu.ReadWord(r.pc);
        const auto high = static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF));
        address = cpu.ReadWord(pointer, high);
        break;
      }
      case kIndexedIndirect:
        address = cpu.ReadZeroPageWord(static_cast<uint8_t>(cpu.Read(r.pc++) + r.x));
        break;
      case kIndirectIndexed: {
        const uint16_t base = cpu.ReadZeroPageWord(cpu.Read(r.pc++));
        address = static_cast<uint16_t>(base + r.y);
        if (in.page_penalty && CrossesPage(base, address)) ++cycles;
        break;
      }
    }

    // A read-modify-write on memory or, in accumulator mode, on A.
    auto modify = [&](auto change) {
      if (in.mode == kAccumulator) {
        r.a = change(r.a);
        set_nz(r.a);
      } else {
        const uint8_t value = change(cpu.Read(address));
        cpu.Write(address, value);
        set_nz(value);
      }
    };
    auto branch = [&](bool taken) {
      const auto offset = static_cast<int8_t>(cpu.Read(address));
      if (!taken) return;
      const auto target = static_cast<uint16_t>(r.pc + offset);
      cycles = static_cast<uint8_t>(cycles + (CrossesPage(r.pc, target) ? 2 : 1));
      r.pc = target;
    };

    switch (in.op) {
      case kUndocumented:
        break;
      case kLda: r.a = cpu.Read(address); set_nz(r.a); break;
      case kLdx: r.x = cpu.Read(address); set_nz(r.x); break;
      case kLdy: r.y = cpu.Read(address); set_nz(r.y); break;
      case kSta: cpu.Write(address, r.a); break;
      case kStx: cpu.Write(address, r.x); break;
      case kSty: cpu.Write(address, r.y); break;
      case kTax: r.x = r.a; set_nz(r.x); break;
      case kTay: r.y = r.a; set_nz(r.y); break;
      case kTxa: r.a = r.x; set_nz(r.a); break;
      case kTya: r.a = r.y; set_nz(r.a); break;
      case kTsx: r.x = r.s; set_nz(r.x); break;
      case kTxs: r.s = r.x; break;
      case kAdc: add(cpu.Read(address)); break;
      case kSbc: add(static_cast<uint8_t>(~cpu.Read(address))); break;
      case kAnd: r.a &= cpu.Read(address); set_nz(r.a); break;
      case kOra: r.a |= cpu.Read(address); set_nz(r.a); break;
      case kEor: r.a ^= cpu.Read(address); set_nz(r.a); break;
      case kCmp: compare(r.a, cpu.Read(address)); break;
      case kCpx: compare(r.x, cpu.Read(address)); break;
      case kCpy: compare(r.y, cpu.Read(address)); break;
      case kBit: {
        const uint8_t value = cpu.Read(address);
        set_flag(kFlagZero, (r.a & value) == 0);
        r.p = static_cast<uint8_t>((r.p & ~(kFlagNegative | kFlagOverflow)) |
                                   (value & (kFlagNegative | kFlagOverflow)));
        break;
      }
      case kAsl:
        modify([&](uint8_t v) {
          set_flag(kFlagCarry, (v & 0x80) != 0);
          return static_cast<uint8_t>(v << 1);
        });
        break;
      case kLsr:
        modify([&](uint8_t v) {
          set_flag(kFlagCarry, (v & 0x01) != 0);
          return static_cast<uint8_t>(v >> 1);
        });
        break;
      case kRol:
        modify([&](uint8_t v) {
          const uint8_t carry_in = r.p & kFlagCarry;
          set_flag(kFlagCarry, (v & 0x80) != 0);
          return static_cast<uint8_t>(v << 1 | carry_in);
        });
        break;
      case kRor:
        modify([&](uint8_t v) {
          const uint8_t carry_in = (r.p & kFlagCarry) ? 0x80 : 0x00;
          set_flag(kFlagCarry, (v & 0x01) != 0);
          return static_cast<uint8_t>(v >> 1 | carry_in);
        });
        break;
      case kInc: modify([](uint8_t v) { return static_cast<uint8_t>(v + 1); }); break;
      case kDec: modify([](uint8_t v) { return static_cast<uint8_t>(v - 1); }); break;
      case kInx: ++r.x; set_nz(r.x); break;
      case kIny: ++r.y; set_nz(r.y); break;
      case kDex: --r.x; set_nz(r.x); break;
      case kDey: --r.y; set_nz(r.y); break;
      case kBcc: branch((r.p & kFlagCarry) == 0); break;
      case kBcs: branch((r.p & kFlagCarry) != 0); break;
      case kBne: branch((r.p & kFlagZero) == 0); break;
      case kBeq: branch((r.p & kFlagZero) != 0); break;
      case kBpl: branch((r.p & kFlagNegative) == 0); break;
      case kBmi: branch((r.p & kFlagNegative) != 0); break;
      case kBvc: branch((r.p & kFlagOverflow) == 0); break;
      case kBvs: branch((r.p & kFlagOverflow) != 0); break;
      case kClc: r.p &= static_cast<uint8_t>(~kFlagCarry); break;
      case kSec: r.p |= kFlagCarry; break;
      case kCli: r.p &= static_cast<uint8_t>(~kFlagInterruptDisable); break;
      case kSei: r.p |= kFlagInterruptDisable; break;
      case kCld: r.p &= static_cast<uint8_t>(~kFlagDecimal); break;
      case kSed: r.p |= kFlagDecimal; break;
      case kClv: r.p &= static_cast<uint8_t>(~kFlagOverflow); break;
      case kNop: break;
      case kJmp: r.pc = address; break;
      case kJsr: {
        const auto last = static_cast<uint16_t>(r.pc - 1);  // the JSR's last byte
        cpu.Push(static_cast<uint8_t>(last >> 8));
        cpu.Push(static_cast<uint8_t>(last));
        r.pc = address;
        break;
      }
      case kRts:
        r.pc = static_cast<uint16_t>(cpu.PullWord() + 1);
        break;
      case kBrk: {
        const auto behind = static_cast<uint16_t>(at + 2);  // past the signature byte
        cpu.Push(static_cast<uint8_t>(behind >> 8));
        cpu.Push(static_cast<uint8_t>(behind));
        cpu.Push(cpu.pushed_status());
        r.p |= kFlagInterruptDisable;
        r.pc = cpu.ReadWord(kIrqVector);
        break;
      }
      case kRti: {
        r.p = static_cast<uint8_t>((cpu.Pull() & ~kFlagBreak) | kFlagBit5);
        r.pc = cpu.PullWord();
        break;
      }
      case kPha: cpu.Push(r.a); break;
      case kPhp: cpu.Push(cpu.pushed_status()); break;
      case kPla: r.a = cpu.Pull(); set_nz(r.a); break;
      case kPlp: r.p = static_cast<uint8_t>((cpu.Pull() & ~kFlagBreak) | kFlagBit5); break;
    }
    if ((in.op == kJmp || in.mode == kRelative) && r.pc == at) return static_cast<uint8_t>(cycles | kSpinning);
    return cycles;
  }
}

template <size_t... kOpcodes>
constexpr std::array<Cpu6502::Handler, 256> Cpu6502::MakeHandlers(std::index_sequence<kOpcodes...>) {
  return {&Cpu6502::Execute<static_cast<uint8_t>(kOpcodes)>...};
}

const std::array<Cpu6502::Handler, 256> Cpu6502::kHandlers = MakeHandlers(std::make_index_sequence<256>{});

CpuStop Cpu6502::Run(uint64_t limit) {
  while (cycles_ < limit) {
    if (nmi_pending_) {
      nmi_pending_ = false;
      Interrupt(kNmiVector, static_cast<uint8_t>(registers_.p & ~kFlagBreak));
      continue;
    }
    if (irq_line_ && (registers_.p & kFlagInterruptDisable) == 0) {
      Interrupt(kIrqVector, static_cast<uint8_t>(registers_.p & ~kFlagBreak));
      continue;
    }
    const uint16_t at = registers_.pc;
    const uint8_t opcode = Read(at);
    const uint8_t done = kHandlers[opcode](*this, at);
    if (done == kStopped) {
      return opcode == kBrkOpcode ? CpuStop::kBreak : CpuStop::kUndocumented;
    }
    const uint8_t cycles = done & ~kSpinning;
    cycles_ += cycles;
    if ((done & kSpinning) != 0) {
      spin_period_ = cycles;
      return CpuStop::kSpinning;
    }
  }
  return CpuStop::kTimeUp;
}

}  // namespace board
