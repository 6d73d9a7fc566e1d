#include "board/cpu6502.h"

#include <utility>

#include "board/cpu6502_decode.h"
#include "board/cpu6502_operations.h"

namespace board::cpu6502 {
namespace {

// What a handler tells the run loop besides its cycles, which it counted.
constexpr uint8_t kNotExecuted = 0x01;  // BRK trapped or undocumented: nothing done
constexpr uint8_t kSpinning = 0x02;     // a jump or branch to itself
constexpr uint8_t kPollsEarly = 0x04;   // a taken branch in its page: polled after its first cycle
constexpr uint8_t kPollsOldI = 0x08;    // CLI, SEI, PLP: polled with I as it was
constexpr uint8_t kPollsNothing = 0x10; // BRK: the handler's first instruction runs first

constexpr uint16_t kStackPage = 0x0100;

}  // namespace

// The bus cycles of every instruction, from its addressing mode and its
// kind; the operations themselves are board/cpu6502_operations.h.
class Sequencer {
 public:
  template <uint8_t kOpcode>
  static uint8_t Execute(Cpu6502& cpu);
  static void Interrupt(Cpu6502& cpu, uint16_t vector, uint8_t pushed_p);

 private:
  static uint8_t Fetch(Cpu6502& cpu) { return cpu.ReadCycle(cpu.registers_.pc++); }
  static void Push(Cpu6502& cpu, uint8_t value) {
    cpu.WriteCycle(static_cast<uint16_t>(kStackPage | cpu.registers_.s--), value);
  }
  static uint8_t Pull(Cpu6502& cpu) { return cpu.ReadCycle(static_cast<uint16_t>(kStackPage | ++cpu.registers_.s)); }
  // The cycle in which the chip moves S without an access of its own.
  static void StackDummy(Cpu6502& cpu) { cpu.ReadCycle(static_cast<uint16_t>(kStackPage | cpu.registers_.s)); }
  // The cycle of an instruction that needs no operand: the byte behind it, read and left.
  static void PcDummy(Cpu6502& cpu) { cpu.ReadCycle(cpu.registers_.pc); }

  // Base plus index, its carry into the high byte a cycle of its own: the
  // uncarried address is read first. A read spends it only when the index
  // carries; a store or read-modify-write always does.
  template <bool kAlwaysFixes>
  static uint16_t Indexed(Cpu6502& cpu, uint8_t low, uint8_t high, uint8_t index) {
    const unsigned sum = unsigned{low} + index;
    const auto uncarried = static_cast<uint16_t>(high << 8 | (sum & 0xFF));
    if (kAlwaysFixes || sum > 0xFF) cpu.ReadCycle(uncarried);
    return static_cast<uint16_t>(uncarried + (sum & 0x100));
  }

  // The operand's address, with the cycles that reach it.
  template <Mode kMode, bool kAlwaysFixes>
  static uint16_t Address(Cpu6502& cpu) {
    const Registers& r = cpu.registers_;
    if constexpr (kMode == kZeroPage) {
      return Fetch(cpu);
    } else if constexpr (kMode == kZeroPageX || kMode == kZeroPageY) {
      const uint8_t base = Fetch(cpu);
      cpu.ReadCycle(base);  // while the index is added
      return static_cast<uint8_t>(base + (kMode == kZeroPageX ? r.x : r.y));
    } else if constexpr (kMode == kAbsolute) {
      const uint8_t low = Fetch(cpu);
      return static_cast<uint16_t>(low | Fetch(cpu) << 8);
    } else if constexpr (kMode == kAbsoluteX || kMode == kAbsoluteY) {
      const uint8_t low = Fetch(cpu);
      const uint8_t high = Fetch(cpu);
      return Indexed<kAlwaysFixes>(cpu, low, high, kMode == kAbsoluteX ? r.x : r.y);
    } else if constexpr (kMode == kIndexedIndirect) {
      const uint8_t base = Fetch(cpu);
      cpu.ReadCycle(base);  // while X is added
      const auto pointer = static_cast<uint8_t>(base + r.x);
      const uint8_t low = cpu.ReadCycle(pointer);
      return static_cast<uint16_t>(low | cpu.ReadCycle(static_cast<uint8_t>(pointer + 1)) << 8);
    } else if constexpr (kMode == kIndirectIndexed) {
      const uint8_t pointer = Fetch(cpu);
      const uint8_t low = cpu.ReadCycle(pointer);
      const uint8_t high = cpu.ReadCycle(static_cast<uint8_t>(pointer + 1));
      return Indexed<kAlwaysFixes>(cpu, low, high, r.y);
    } else {
      static_assert(kMode == kZeroPage, "not a memory operand");
    }
  }

  template <Op kOp, Mode kMode>
  static void Read(Cpu6502& cpu) {
    if constexpr (kMode == kImmediate) {
      ReadOperation<kOp>(cpu.registers_, Fetch(cpu));
    } else {
      const uint16_t address = Address<kMode, false>(cpu);
      ReadOperation<kOp>(cpu.registers_, cpu.ReadCycle(address));
    }
  }

  template <Op kOp, Mode kMode>
  static void Modify(Cpu6502& cpu) {
    Registers& r = cpu.registers_;
    if constexpr (kMode == kAccumulator) {
      PcDummy(cpu);
      r.a = Modified<kOp>(r, r.a);
    } else {
      const uint16_t address = Address<kMode, true>(cpu);
      const uint8_t value = cpu.ReadCycle(address);
      cpu.WriteCycle(address, value);  // the unchanged value, while the result is made
      cpu.WriteCycle(address, Modified<kOp>(r, value));
    }
  }

  static uint8_t Branch(Cpu6502& cpu, uint16_t at, bool taken) {
    Registers& r = cpu.registers_;
    const auto offset = static_cast<int8_t>(Fetch(cpu));
    if (!taken) return 0;
    PcDummy(cpu);
    const auto target = static_cast<uint16_t>(r.pc + offset);
    const uint8_t spinning = target == at ? kSpinning : 0;
    if (((target ^ r.pc) & 0xFF00) == 0) {
      r.pc = target;
      return kPollsEarly | spinning;
    }
    cpu.ReadCycle(static_cast<uint16_t>((r.pc & 0xFF00) | (target & 0x00FF)));  // before the high byte is fixed
    r.pc = target;
    return spinning;
  }

  template <Op kOp, Mode kMode>
  static uint8_t Control(Cpu6502& cpu, uint16_t at) {
    Registers& r = cpu.registers_;
    if constexpr (kOp == kJmp && kMode == kAbsolute) {
      const uint8_t low = Fetch(cpu);
      r.pc = static_cast<uint16_t>(low | cpu.ReadCycle(r.pc) << 8);
      return r.pc == at ? kSpinning : 0;
    } else if constexpr (kOp == kJmp) {
      const uint8_t low = Fetch(cpu);
      const auto pointer = static_cast<uint16_t>(low | Fetch(cpu) << 8);
      const uint8_t target_low = cpu.ReadCycle(pointer);
      // The pointer's high byte from the same page: JMP (xxFF) reads xx00.
      const auto high_at = static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF));
      r.pc = static_cast<uint16_t>(target_low | cpu.ReadCycle(high_at) << 8);
      return 0;
    } else if constexpr (kOp == kJsr) {
      // The return address goes on the stack before the target's high byte
      // is read: a JSR in the stack page may overwrite its own operand.
      const uint8_t low = Fetch(cpu);
      StackDummy(cpu);
      Push(cpu, static_cast<uint8_t>(r.pc >> 8));
      Push(cpu, static_cast<uint8_t>(r.pc));
      r.pc = static_cast<uint16_t>(low | cpu.ReadCycle(r.pc) << 8);
      return 0;
    } else if constexpr (kOp == kRts) {
      PcDummy(cpu);
      StackDummy(cpu);
      const uint8_t low = Pull(cpu);
      r.pc = static_cast<uint16_t>(low | Pull(cpu) << 8);
      PcDummy(cpu);  // while PC steps past the JSR's last byte
      ++r.pc;
      return 0;
    } else if constexpr (kOp == kRti) {
      PcDummy(cpu);
      StackDummy(cpu);
      r.p = static_cast<uint8_t>((Pull(cpu) & ~kFlagBreak) | kFlagBit5);
      const uint8_t low = Pull(cpu);
      r.pc = static_cast<uint16_t>(low | Pull(cpu) << 8);
      return 0;
    } else if constexpr (kOp == kBrk) {
      Fetch(cpu);  // the signature byte
      Interrupt(cpu, kIrqVector, cpu.pushed_status());
      return kPollsNothing;
    } else if constexpr (kOp == kPha || kOp == kPhp) {
      PcDummy(cpu);
      Push(cpu, kOp == kPha ? r.a : cpu.pushed_status());
      return 0;
    } else if constexpr (kOp == kPla) {
      PcDummy(cpu);
      StackDummy(cpu);
      r.a = SetNegativeZero(r, Pull(cpu));
      return 0;
    } else if constexpr (kOp == kPlp) {
      PcDummy(cpu);
      StackDummy(cpu);
      r.p = static_cast<uint8_t>((Pull(cpu) & ~kFlagBreak) | kFlagBit5);
      return kPollsOldI;
    } else {
      static_assert(kOp == kJmp, "not a control operation");
    }
  }
};

// The pushes and the vector of BRK, IRQ and NMI. An NMI that came by the
// fourth cycle of the sequence takes the vector over.
void Sequencer::Interrupt(Cpu6502& cpu, uint16_t vector, uint8_t pushed_p) {
  Registers& r = cpu.registers_;
  const uint64_t fourth_cycle = cpu.cycles_ + 1;  // BRK's opcode and signature are behind
  Push(cpu, static_cast<uint8_t>(r.pc >> 8));
  Push(cpu, static_cast<uint8_t>(r.pc));
  if (cpu.nmi_pending_ && cpu.nmi_at_ <= fourth_cycle) {
    cpu.nmi_pending_ = false;
    vector = kNmiVector;
  }
  Push(cpu, pushed_p);
  r.p |= kFlagInterruptDisable;
  const uint8_t low = cpu.ReadCycle(vector);
  r.pc = static_cast<uint16_t>(low | cpu.ReadCycle(static_cast<uint16_t>(vector + 1)) << 8);
}

// One instruction, its opcode known at compile time: the addressing mode's
// cycles and the operation fold into one sequence. Returns the flags above.
template <uint8_t kOpcode>
uint8_t Sequencer::Execute(Cpu6502& cpu) {
  static constexpr Instruction in = kDecode[kOpcode];
  static constexpr Kind kind = KindOf(in.op);
  if constexpr (in.op == kUndocumented) {
    return kNotExecuted;
  } else {
    if constexpr (in.op == kBrk) {
      if (cpu.trap_break_) return kNotExecuted;
    }
    Registers& r = cpu.registers_;
    const uint16_t at = r.pc;
    ++r.pc;  // the opcode, read by the run loop in this cycle
    ++cpu.cycles_;
    if constexpr (kind == Kind::kRead) {
      Read<in.op, in.mode>(cpu);
      return 0;
    } else if constexpr (kind == Kind::kWrite) {
      const uint16_t address = Address<in.mode, true>(cpu);
      cpu.WriteCycle(address, StoredValue<in.op>(r));
      return 0;
    } else if constexpr (kind == Kind::kModify) {
      Modify<in.op, in.mode>(cpu);
      return 0;
    } else if constexpr (kind == Kind::kRegister) {
      PcDummy(cpu);
      RegisterOperation<in.op>(r);
      return in.op == kCli || in.op == kSei ? kPollsOldI : 0;
    } else if constexpr (kind == Kind::kBranch) {
      return Branch(cpu, at, BranchTaken<in.op>(r.p));
    } else {
      return Control<in.op, in.mode>(cpu, at);
    }
  }
}

namespace {

using Handler = uint8_t (*)(Cpu6502& cpu);

template <size_t... kOpcodes>
constexpr std::array<Handler, 256> MakeHandlers(std::index_sequence<kOpcodes...>) {
  return {&Sequencer::Execute<static_cast<uint8_t>(kOpcodes)>...};
}

constexpr std::array<Handler, 256> kHandlers = MakeHandlers(std::make_index_sequence<256>{});

}  // namespace
}  // namespace board::cpu6502

namespace board {

void Cpu6502::Reset() {
  ReadCycle(registers_.pc);
  ReadCycle(registers_.pc);
  for (int i = 0; i < 3; ++i) ReadCycle(static_cast<uint16_t>(0x0100 | registers_.s--));
  registers_.p |= kFlagInterruptDisable;
  const uint8_t low = ReadCycle(kResetVector);
  registers_.pc = static_cast<uint16_t>(low | ReadCycle(kResetVector + 1) << 8);
  nmi_pending_ = false;
  poll_end_ = cycles_;
  poll_p_ = registers_.p;
}

bool Cpu6502::TakeInterrupt() {
  uint16_t vector = 0;
  if (nmi_pending_ && nmi_at_ < poll_end_) {
    nmi_pending_ = false;
    vector = kNmiVector;
  } else if (irq_line_ && irq_at_ < poll_end_ && (poll_p_ & kFlagInterruptDisable) == 0) {
    vector = kIrqVector;
  } else {
    return false;
  }
  const uint64_t start = cycles_;
  ReadCycle(registers_.pc);  // the opcode that is not carried out
  ReadCycle(registers_.pc);
  cpu6502::Sequencer::Interrupt(*this, vector, static_cast<uint8_t>(registers_.p & ~kFlagBreak));
  poll_end_ = start;
  poll_p_ = registers_.p;
  return true;
}

CpuStop Cpu6502::Run(uint64_t limit) {
  using namespace cpu6502;
  while (cycles_ < limit) {
    if ((nmi_pending_ || irq_line_) && TakeInterrupt()) continue;
    const uint64_t start = cycles_;
    const uint8_t p_before = registers_.p;
    const uint8_t opcode = Read(registers_.pc);
    const uint8_t done = kHandlers[opcode](*this);
    if (done == 0) {  // most instructions: polled in their next-to-last cycle
      poll_end_ = cycles_ - 1;
      poll_p_ = registers_.p;
      continue;
    }
    if ((done & kNotExecuted) != 0) return opcode == kBrkOpcode ? CpuStop::kBreak : CpuStop::kUndocumented;
    poll_end_ = (done & kPollsNothing) != 0 ? start : cycles_ - ((done & kPollsEarly) != 0 ? 2 : 1);
    poll_p_ = (done & kPollsOldI) != 0 ? p_before : registers_.p;
    if ((done & kSpinning) != 0) {
      spin_period_ = static_cast<uint8_t>(cycles_ - start);
      return CpuStop::kSpinning;
    }
  }
  return CpuStop::kTimeUp;
}

}  // namespace board
