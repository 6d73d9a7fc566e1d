// The console's processor: an NMOS 6502 without decimal mode, at 1.789773 MHz.
//
//   registers   A, X, Y; S (the stack at 0x0100 + S); PC; P = N V 1 B D I Z C
//   vectors     0xFFFA NMI, 0xFFFC reset, 0xFFFE IRQ and BRK
//
// Every documented instruction in every addressing mode, with its cycles:
// +1 when an indexed read crosses a page, +1 for a branch taken and +1 more
// when it lands in another page. Zero page indexing and the pointers of
// (zp,X) and (zp),Y wrap within page 0; JMP (xxFF) takes its high byte from
// xx00, as the chip does. P holds bit 5 set and B clear; PHP and BRK push it
// with B set, NMI and IRQ with B clear; PLP and RTI take neither bit. D is
// kept in P, but ADC and SBC stay binary, as on the console's processor.
//
// One instruction at a time, each read and written whole: the state is
// always that between two instructions. A table of 256 handlers, each made at
// compile time from its row of the constant decode table, carries them out.
// An undocumented opcode is never executed: the processor stops in front of
// it and says so.
//
// Memory is 256 pages of 256 bytes. A page mapped to storage is read and
// written directly; an unmapped page goes to the I/O handler.
//
// Not modelled: the dummy reads and writes of the chip's inner cycles (an
// I/O register is read or written once per access the instruction makes),
// the one-instruction delay of an IRQ after CLI, SEI and PLP, an NMI hijacking
// a BRK, and the undocumented opcodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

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

class Cpu6502 {
 public:
  // A page of storage, or null for the I/O handler; `write` null with `read`
  // set makes the page read-only (writes go to the I/O handler).
  void MapPage(uint8_t page, uint8_t* read, uint8_t* write) {
    read_pages_[page] = read;
    write_pages_[page] = write;
  }
  void set_io(CpuIo* io) { io_ = io; }

  // The reset sequence: S down by 3 (nothing written), I set, PC from the
  // reset vector; 7 cycles. A, X, Y and the other flags stay as they were.
  void Reset();
  // An NMI edge: taken before the next instruction.
  void Nmi() { nmi_pending_ = true; }
  // The IRQ line (level): taken before an instruction while I is clear.
  void SetIrqLine(bool active) { irq_line_ = active; }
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
  // Takes P as PLP would: B and bit 5 as the chip holds them.
  void set_registers(const Registers& registers) {
    registers_ = registers;
    registers_.p = static_cast<uint8_t>((registers.p & ~kFlagBreak) | kFlagBit5);
  }
  uint64_t cycles() const { return cycles_; }
  // Time passing without instructions: a spinning loop skipped ahead.
  void AddCycles(uint64_t cycles) { cycles_ += cycles; }
  // Cycles of the instruction that made Run() return kSpinning.
  uint8_t spin_period() const { return spin_period_; }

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
  using Handler = uint8_t (*)(Cpu6502& cpu, uint16_t at);
  static constexpr uint8_t kStopped = 0x40;   // nothing done: BRK trapped or undocumented
  static constexpr uint8_t kSpinning = 0x80;  // added to the cycles of a jump to itself
  template <uint8_t kOpcode>
  static uint8_t Execute(Cpu6502& cpu, uint16_t at);
  template <size_t... kOpcodes>
  static constexpr std::array<Handler, 256> MakeHandlers(std::index_sequence<kOpcodes...>);
  static const std::array<Handler, 256> kHandlers;

  // Low byte first, as the chip reads them.
  uint16_t ReadWord(uint16_t low_at, uint16_t high_at) {
    const uint8_t low = Read(low_at);
    return static_cast<uint16_t>(low | Read(high_at) << 8);
  }
  uint16_t ReadWord(uint16_t address) { return ReadWord(address, static_cast<uint16_t>(address + 1)); }
  // Both bytes from page 0: the pointer wraps at 0xFF.
  uint16_t ReadZeroPageWord(uint8_t address) { return ReadWord(address, static_cast<uint8_t>(address + 1)); }
  void Push(uint8_t value) { Write(static_cast<uint16_t>(0x0100 | registers_.s--), value); }
  uint8_t Pull() { return Read(static_cast<uint16_t>(0x0100 | ++registers_.s)); }
  uint16_t PullWord() {
    const uint8_t low = Pull();
    return static_cast<uint16_t>(low | Pull() << 8);
  }
  void Interrupt(uint16_t vector, uint8_t pushed_p);

  Registers registers_;
  uint64_t cycles_ = 0;
  bool nmi_pending_ = false;
  bool irq_line_ = false;
  bool trap_break_ = false;
  uint8_t spin_period_ = 0;
  CpuIo* io_ = nullptr;
  std::array<uint8_t*, 256> read_pages_{};
  std::array<uint8_t*, 256> write_pages_{};
};

}  // namespace board
