// The console's processor: an NMOS 6502 without decimal mode, at 1.789773 MHz.
//
//   registers   A, X, Y; S (the stack at 0x0100 + S); PC; P = N V 1 B D I Z C
//   vectors     0xFFFA NMI, 0xFFFC reset, 0xFFFE IRQ and BRK
//
// Exact to the cycle on its bus: every documented instruction makes the
// chip's accesses in the chip's order, one a cycle, and an access reaches
// memory or the I/O handler with cycles() at its own cycle. The dummy
// accesses are among them: an indexed read that crosses a page reads the
// uncarried address first; stores through abs,X, abs,Y and (zp),Y and the
// read-modify-writes on abs,X always do; zp,X and (zp,X) read the address
// before the index is added; a read-modify-write writes the unchanged value
// before the result; implied and accumulator instructions, pushes and pulls
// read the byte behind the opcode. JSR pushes the return address before it
// reads the target's high byte. Zero page indexing and the pointers of
// (zp,X) and (zp),Y wrap within page 0; JMP (xxFF) takes its high byte from
// xx00. P holds bit 5 set and B clear; PHP and BRK push it with B set, NMI
// and IRQ with B clear; PLP and RTI take neither bit. D is kept in P, but ADC
// and SBC stay binary, as on the console's processor.
//
// Interrupts are polled where the chip polls them: a signal seen by the end
// of an instruction's next-to-last cycle is taken after it. CLI, SEI and PLP
// poll with I as it was before them, so one more instruction runs before an
// IRQ they let in; a taken branch that stays in its page polls only after
// its first cycle. An NMI that comes by the fourth cycle of a BRK or an IRQ
// takes over its sequence: the pushes stay, the vector is the NMI's. After
// any interrupt sequence the handler's first instruction runs before the
// next is taken.
//
// A table of 256 handlers, each made at compile time from its row of the
// decode table (cpu6502_decode.h): the addressing mode's cycles and
// the operation (cpu6502_operations.h) fold into one function. An
// undocumented opcode is never executed: the processor stops in front of it
// and says so.
//
// Memory is 256 pages of 256 bytes. A page mapped to storage is read and
// written directly; an unmapped page goes to the I/O handler.
//
// Not modelled: the undocumented opcodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace board {

inline constexpr uint32_t kCpuHz = 1'789'773;

inline constexpr uint8_t kFlagCarry = 0x01;
inline constexpr uint8_t kFlagZero = 0x02;
inline constexpr uint8_t kFlagInterruptDisable = 0x04;
inline constexpr uint8_t kFlagDecimal = 0x08;
inline constexpr uint8_t kFlagBreak = 0x10;
inline constexpr uint8_t kFlagBit5 = 0x20;
inline constexpr uint8_t kFlagOverflow = 0x40;
inline constexpr uint8_t kFlagNegative = 0x80;

inline constexpr uint16_t kNmiVector = 0xFFFA;
inline constexpr uint16_t kResetVector = 0xFFFC;
inline constexpr uint16_t kIrqVector = 0xFFFE;
inline constexpr uint8_t kBrkOpcode = 0x00;

struct Registers {
  uint8_t a = 0;
  uint8_t x = 0;
  uint8_t y = 0;
  uint8_t s = 0;
  uint16_t pc = 0;
  uint8_t p = kFlagBit5 | kFlagInterruptDisable;  // bit 5 set, B clear
  bool operator==(const Registers&) const = default;
};

// What lies behind the pages that are not mapped to storage.
class CpuIo {
 public:
  virtual uint8_t Read(uint16_t address) = 0;
  virtual void Write(uint16_t address, uint8_t value) = 0;

 protected:
  ~CpuIo() = default;
};

// Why Run() came back.
enum class CpuStop : uint8_t {
  kTimeUp,        // the cycle count reached the limit
  kBreak,         // BRK trapped (see set_trap_break), not executed; PC at the BRK
  kUndocumented,  // an undocumented opcode, not executed; PC at it
  kSpinning,      // a jump or branch to itself: nothing changes but time until an interrupt
};

namespace cpu6502 {
class Sequencer;
}

class Cpu6502 {
 public:
  // A page of storage, or null for the I/O handler; `write` null with `read`
  // set makes the page read-only (writes go to the I/O handler).
  void MapPage(uint8_t page, uint8_t* read, uint8_t* write) {
    read_pages_[page] = read;
    write_pages_[page] = write;
  }
  void set_io(CpuIo* io) { io_ = io; }

  // The reset sequence, 7 cycles: two reads at PC, three at the stack with S
  // going down by 3 (nothing written), PC from the reset vector; I set. A, X,
  // Y and the other flags stay as they were.
  void Reset();
  // An NMI edge at cycle `at`: taken after the instruction whose
  // next-to-last cycle is at or after it. Without `at`, before the next.
  void Nmi(uint64_t at = 0) {
    if (nmi_pending_) return;
    nmi_pending_ = true;
    nmi_at_ = at;
  }
  // The IRQ line (level), from now: taken while I is clear.
  void SetIrqLine(bool active) {
    if (active && !irq_line_) irq_at_ = cycles_;
    irq_line_ = active;
  }
  // BRK stops the processor in front of it (a debug monitor takes it)
  // instead of pushing and jumping through 0xFFFE.
  void set_trap_break(bool trap) { trap_break_ = trap; }

  // Runs whole instructions while cycles() is below `limit` (an instruction
  // may end past it), and comes back early for the reasons of CpuStop.
  CpuStop Run(uint64_t limit);
  // Exactly one instruction, or an interrupt if one is due.
  CpuStop Step() { return Run(cycles_ + 1); }

  const Registers& registers() const { return registers_; }
  // P as PHP would push it: with B and bit 5 set.
  uint8_t pushed_status() const { return registers_.p | kFlagBreak | kFlagBit5; }
  // Takes P as PLP would: B and bit 5 as the chip holds them. Set between
  // two instructions: I, and the signals that came before now, count at once.
  void set_registers(const Registers& registers) {
    registers_ = registers;
    registers_.p = static_cast<uint8_t>((registers.p & ~kFlagBreak) | kFlagBit5);
    poll_p_ = registers_.p;
    poll_end_ = cycles_;
  }
  // The cycles since power-on; during an access, the access's own cycle.
  uint64_t cycles() const { return cycles_; }
  // Time passing without instructions: a spinning loop skipped ahead, or a
  // processor held. What was seen by the last poll stays seen.
  void AddCycles(uint64_t cycles) {
    cycles_ += cycles;
    poll_end_ += cycles;
  }
  // An NMI or an IRQ that I lets in waits to be taken: a spinning loop
  // cannot be skipped ahead.
  bool interrupt_waiting() const {
    return nmi_pending_ || (irq_line_ && (registers_.p & kFlagInterruptDisable) == 0);
  }
  // Cycles of the instruction that made Run() return kSpinning.
  uint8_t spin_period() const { return spin_period_; }

  // An access outside the processor's cycles (a debug monitor's look).
  uint8_t Read(uint16_t address) {
    const uint8_t* page = read_pages_[address >> 8];
    return page != nullptr ? page[address & 0xFF] : io_->Read(address);
  }
  void Write(uint16_t address, uint8_t value) {
    uint8_t* page = write_pages_[address >> 8];
    if (page != nullptr) {
      page[address & 0xFF] = value;
    } else {
      io_->Write(address, value);
    }
  }

 private:
  friend class cpu6502::Sequencer;

  // Takes an NMI or IRQ that the last poll saw; false when there is none.
  bool TakeInterrupt();

  Registers registers_;
  uint64_t cycles_ = 0;
  // Signals that came before this cycle were seen by the last poll.
  uint64_t poll_end_ = 0;
  uint64_t nmi_at_ = 0;
  uint64_t irq_at_ = 0;
  uint8_t poll_p_ = registers_.p;  // P as the last poll saw it: I decides an IRQ
  bool nmi_pending_ = false;
  bool irq_line_ = false;
  bool trap_break_ = false;
  uint8_t spin_period_ = 0;
  CpuIo* io_ = nullptr;
  std::array<uint8_t*, 256> read_pages_{};
  std::array<uint8_t*, 256> write_pages_{};
};

}  // namespace board
