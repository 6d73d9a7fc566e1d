#include "board/game_console/cpu6502.h"

#include <utility>

#include "board/game_console/cpu6502_decode.h"
#include "board/game_console/cpu6502_operations.h"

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
// kind; the operations themselves are cpu6502_operations.h. One lives
// for one instruction, with the clock as its own copy (kept in a host
// register, whatever memory the instruction writes), handed back at the end.
class Sequencer {
 public:
  // Flattened: every cycle of the instruction inline in its handler.
  template <uint8_t kOpcode>
  [[gnu::flatten]] static uint8_t Execute(Cpu6502& cpu);
  // IRQ and NMI: two cycles without an instruction, then their sequence.
  static void Interrupt(Cpu6502& cpu, uint16_t vector);

 private:
  explicit Sequencer(Cpu6502& cpu) : cpu_(cpu), r_(cpu.registers_), now_(cpu.cycles_) {}
  void Finish() { cpu_.cycles_ = now_; }
  // The end of an instruction that began at cycle `start` with P `p_before`:
  // the clock handed back, and where the chip polled the interrupts.
  void Finish(uint8_t done, uint64_t start, uint8_t p_before) {
    cpu_.cycles_ = now_;
    cpu_.poll_end_ = (done & kPollsNothing) != 0 ? start : now_ - ((done & kPollsEarly) != 0 ? 2 : 1);
    cpu_.poll_p_ = (done & kPollsOldI) != 0 ? p_before : r_.p;
    if ((done & kSpinning) != 0) cpu_.spin_period_ = static_cast<uint8_t>(now_ - start);
  }

  uint8_t ReadCycle(uint16_t address) {
    const uint8_t* page = cpu_.read_pages_[address >> 8];
    const uint8_t value = page != nullptr ? page[address & 0xFF] : IoRead(cpu_, address, now_);
    ++now_;
    return value;
  }
  void WriteCycle(uint16_t address, uint8_t value) {
    uint8_t* page = cpu_.write_pages_[address >> 8];
    if (page != nullptr) {
      page[address & 0xFF] = value;
    } else {
      IoWrite(cpu_, address, value, now_);
    }
    ++now_;
  }
  // A read whose value the chip does not use: only I/O can tell it happened.
  void DummyRead(uint16_t address) {
    if (cpu_.read_pages_[address >> 8] == nullptr) IoRead(cpu_, address, now_);
    ++now_;
  }
  // The I/O handler sees the access's cycle as cycles(), and may hold the
  // processor for cycles of its own (AddCycles: a DMA).
  static uint8_t IoRead(Cpu6502& cpu, uint16_t address, uint64_t& now) {
    cpu.cycles_ = now;
    const uint8_t value = cpu.io_->Read(address);
    now = cpu.cycles_;
    return value;
  }
  static void IoWrite(Cpu6502& cpu, uint16_t address, uint8_t value, uint64_t& now) {
    cpu.cycles_ = now;
    cpu.io_->Write(address, value);
    now = cpu.cycles_;
  }

  uint8_t Fetch() { return ReadCycle(r_.pc++); }
  void Push(uint8_t value) { WriteCycle(static_cast<uint16_t>(kStackPage | r_.s--), value); }
  uint8_t Pull() { return ReadCycle(static_cast<uint16_t>(kStackPage | ++r_.s)); }
  // The cycle in which the chip moves S without an access of its own.
  void StackDummy() { DummyRead(static_cast<uint16_t>(kStackPage | r_.s)); }
  // The cycle of an instruction that needs no operand: the byte behind it, read and left.
  void PcDummy() { DummyRead(r_.pc); }
  uint8_t PushedStatus() const { return r_.p | kFlagBreak | kFlagBit5; }

  // Base plus index, its carry into the high byte a cycle of its own: the
  // uncarried address is read first. A read spends it only when the index
  // carries; a store or read-modify-write always does.
  template <bool kAlwaysFixes>
  uint16_t Indexed(uint8_t low, uint8_t high, uint8_t index) {
    const unsigned sum = unsigned{low} + index;
    const auto uncarried = static_cast<uint16_t>(high << 8 | (sum & 0xFF));
    if (kAlwaysFixes || sum > 0xFF) DummyRead(uncarried);
    return static_cast<uint16_t>(uncarried + (sum & 0x100));
  }

  // The operand's address, with the cycles that reach it.
  template <Mode kMode, bool kAlwaysFixes>
  uint16_t Address() {
    if constexpr (kMode == kZeroPage) {
      return Fetch();
    } else if constexpr (kMode == kZeroPageX || kMode == kZeroPageY) {
      const uint8_t base = Fetch();
      DummyRead(base);  // while the index is added
      return static_cast<uint8_t>(base + (kMode == kZeroPageX ? r_.x : r_.y));
    } else if constexpr (kMode == kAbsolute) {
      const uint8_t low = Fetch();
      return static_cast<uint16_t>(low | Fetch() << 8);
    } else if constexpr (kMode == kAbsoluteX || kMode == kAbsoluteY) {
      const uint8_t low = Fetch();
      const uint8_t high = Fetch();
      return Indexed<kAlwaysFixes>(low, high, kMode == kAbsoluteX ? r_.x : r_.y);
    } else if constexpr (kMode == kIndexedIndirect) {
      const uint8_t base = Fetch();
      DummyRead(base);  // while X is added
      const auto pointer = static_cast<uint8_t>(base + r_.x);
      const uint8_t low = ReadCycle(pointer);
      return static_cast<uint16_t>(low | ReadCycle(static_cast<uint8_t>(pointer + 1)) << 8);
    } else if constexpr (kMode == kIndirectIndexed) {
      const uint8_t pointer = Fetch();
      const uint8_t low = ReadCycle(pointer);
      const uint8_t high = ReadCycle(static_cast<uint8_t>(pointer + 1));
      return Indexed<kAlwaysFixes>(low, high, r_.y);
    } else {
      static_assert(kMode == kZeroPage, "not a memory operand");
    }
  }

  template <Op kOp, Mode kMode>
  void Read() {
    if constexpr (kMode == kImmediate) {
      ReadOperation<kOp>(r_, Fetch());
    } else {
      const uint16_t address = Address<kMode, false>();
      ReadOperation<kOp>(r_, ReadCycle(address));
    }
  }

  template <Op kOp, Mode kMode>
  void Write() {
    const uint16_t address = Address<kMode, true>();
    WriteCycle(address, StoredValue<kOp>(r_));
  }

  template <Op kOp, Mode kMode>
  void Modify() {
    if constexpr (kMode == kAccumulator) {
      PcDummy();
      r_.a = Modified<kOp>(r_, r_.a);
    } else {
      const uint16_t address = Address<kMode, true>();
      const uint8_t value = ReadCycle(address);
      WriteCycle(address, value);  // the unchanged value, while the result is made
      WriteCycle(address, Modified<kOp>(r_, value));
    }
  }

  uint8_t Branch(uint16_t at, bool taken) {
    const auto offset = static_cast<int8_t>(Fetch());
    if (!taken) return 0;
    PcDummy();
    const auto target = static_cast<uint16_t>(r_.pc + offset);
    const uint8_t spinning = target == at ? kSpinning : 0;
    if (((target ^ r_.pc) & 0xFF00) == 0) {
      r_.pc = target;
      return kPollsEarly | spinning;
    }
    DummyRead(static_cast<uint16_t>((r_.pc & 0xFF00) | (target & 0x00FF)));  // before the high byte is fixed
    r_.pc = target;
    return spinning;
  }

  // The pushes and the vector of BRK, IRQ and NMI. An NMI that came by the
  // fourth cycle of the sequence takes the vector over.
  void Sequence(uint16_t vector, uint8_t pushed_p) {
    const uint64_t fourth_cycle = now_ + 1;  // the opcode's cycle and the next are behind
    Push(static_cast<uint8_t>(r_.pc >> 8));
    Push(static_cast<uint8_t>(r_.pc));
    if (cpu_.nmi_pending_ && cpu_.nmi_at_ <= fourth_cycle) {
      cpu_.nmi_pending_ = false;
      vector = kNmiVector;
    }
    Push(pushed_p);
    r_.p |= kFlagInterruptDisable;
    const uint8_t low = ReadCycle(vector);
    r_.pc = static_cast<uint16_t>(low | ReadCycle(static_cast<uint16_t>(vector + 1)) << 8);
  }

  template <Op kOp, Mode kMode>
  uint8_t Control(uint16_t at) {
    if constexpr (kOp == kJmp && kMode == kAbsolute) {
      const uint8_t low = Fetch();
      r_.pc = static_cast<uint16_t>(low | ReadCycle(r_.pc) << 8);
      return r_.pc == at ? kSpinning : 0;
    } else if constexpr (kOp == kJmp) {
      const uint8_t low = Fetch();
      const auto pointer = static_cast<uint16_t>(low | Fetch() << 8);
      const uint8_t target_low = ReadCycle(pointer);
      // The pointer's high byte from the same page: JMP (xxFF) reads xx00.
      const auto high_at = static_cast<uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0x00FF));
      r_.pc = static_cast<uint16_t>(target_low | ReadCycle(high_at) << 8);
      return 0;
    } else if constexpr (kOp == kJsr) {
      // The return address goes on the stack before the target's high byte
      // is read: a JSR in the stack page may overwrite its own operand.
      const uint8_t low = Fetch();
      StackDummy();
      Push(static_cast<uint8_t>(r_.pc >> 8));
      Push(static_cast<uint8_t>(r_.pc));
      r_.pc = static_cast<uint16_t>(low | ReadCycle(r_.pc) << 8);
      return 0;
    } else if constexpr (kOp == kRts) {
      PcDummy();
      StackDummy();
      const uint8_t low = Pull();
      r_.pc = static_cast<uint16_t>(low | Pull() << 8);
      PcDummy();  // while PC steps past the JSR's last byte
      ++r_.pc;
      return 0;
    } else if constexpr (kOp == kRti) {
      PcDummy();
      StackDummy();
      r_.p = static_cast<uint8_t>((Pull() & ~kFlagBreak) | kFlagBit5);
      const uint8_t low = Pull();
      r_.pc = static_cast<uint16_t>(low | Pull() << 8);
      return 0;
    } else if constexpr (kOp == kBrk) {
      Fetch();  // the signature byte
      Sequence(kIrqVector, PushedStatus());
      return kPollsNothing;
    } else if constexpr (kOp == kPha || kOp == kPhp) {
      PcDummy();
      Push(kOp == kPha ? r_.a : PushedStatus());
      return 0;
    } else if constexpr (kOp == kPla) {
      PcDummy();
      StackDummy();
      r_.a = SetNegativeZero(r_, Pull());
      return 0;
    } else if constexpr (kOp == kPlp) {
      PcDummy();
      StackDummy();
      r_.p = static_cast<uint8_t>((Pull() & ~kFlagBreak) | kFlagBit5);
      return kPollsOldI;
    } else {
      static_assert(kOp == kJmp, "not a control operation");
    }
  }

  template <Instruction kIn>
  uint8_t Carry(uint16_t at) {
    static constexpr Kind kind = KindOf(kIn.op);
    if constexpr (kind == Kind::kRead) {
      Read<kIn.op, kIn.mode>();
      return 0;
    } else if constexpr (kind == Kind::kWrite) {
      Write<kIn.op, kIn.mode>();
      return 0;
    } else if constexpr (kind == Kind::kModify) {
      Modify<kIn.op, kIn.mode>();
      return 0;
    } else if constexpr (kind == Kind::kRegister) {
      PcDummy();
      RegisterOperation<kIn.op>(r_);
      return kIn.op == kCli || kIn.op == kSei ? kPollsOldI : 0;
    } else if constexpr (kind == Kind::kBranch) {
      return Branch(at, BranchTaken<kIn.op>(r_.p));
    } else {
      return Control<kIn.op, kIn.mode>(at);
    }
  }

  Cpu6502& cpu_;
  Registers& r_;
  uint64_t now_;
};

void Sequencer::Interrupt(Cpu6502& cpu, uint16_t vector) {
  Sequencer s(cpu);
  s.PcDummy();  // the opcode that is not carried out
  s.PcDummy();
  s.Sequence(vector, static_cast<uint8_t>(s.r_.p & ~kFlagBreak));
  s.Finish();
}

// One instruction, its opcode known at compile time: the addressing mode's
// cycles and the operation fold into one sequence. Returns the flags above.
template <uint8_t kOpcode>
uint8_t Sequencer::Execute(Cpu6502& cpu) {
  static constexpr Instruction in = kDecode[kOpcode];
  if constexpr (in.op == kUndocumented) {
    return kNotExecuted;
  } else {
    if constexpr (in.op == kBrk) {
      if (cpu.trap_break_) return kNotExecuted;
    }
    Sequencer s(cpu);
    const uint64_t start = s.now_;
    const uint8_t p_before = s.r_.p;
    const uint16_t at = s.r_.pc;
    ++s.r_.pc;  // the opcode, read by the run loop in this cycle
    ++s.now_;
    const uint8_t done = s.Carry<in>(at);
    s.Finish(done, start, p_before);
    return done;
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
  auto read_cycle = [this](uint16_t address) {
    const uint8_t value = Read(address);
    ++cycles_;
    return value;
  };
  read_cycle(registers_.pc);
  read_cycle(registers_.pc);
  for (int i = 0; i < 3; ++i) read_cycle(static_cast<uint16_t>(0x0100 | registers_.s--));
  registers_.p |= kFlagInterruptDisable;
  const uint8_t low = read_cycle(kResetVector);
  registers_.pc = static_cast<uint16_t>(low | read_cycle(kResetVector + 1) << 8);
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
  cpu6502::Sequencer::Interrupt(*this, vector);
  poll_end_ = start;
  poll_p_ = registers_.p;
  return true;
}

CpuStop Cpu6502::Run(uint64_t limit) {
  using namespace cpu6502;
  while (cycles_ < limit) {
    if ((nmi_pending_ || irq_line_) && TakeInterrupt()) continue;
    const uint8_t opcode = Read(registers_.pc);
    const uint8_t done = kHandlers[opcode](*this);
    if ((done & (kNotExecuted | kSpinning)) == 0) continue;
    if ((done & kNotExecuted) != 0) return opcode == kBrkOpcode ? CpuStop::kBreak : CpuStop::kUndocumented;
    return CpuStop::kSpinning;
  }
  return CpuStop::kTimeUp;
}

}  // namespace board
