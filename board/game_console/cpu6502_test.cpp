/*
 * Checks the 6502 core one instruction at a time and in short programs, against 64 KB of memory
 * that each fixture owns. The first fixture maps that memory straight into the CPU and compares
 * registers, chosen bytes and cycle totals; the second leaves the pages unmapped, so accesses
 * arrive at its I/O handler and are logged with their cycle. In both, the order is the same: power
 * on, place data and code, set the registers, step or run, then compare. Powering on again between
 * table rows keeps one row's state out of the next. The last tests use the logging fixture to pin
 * down page-crossing reads and the cycle at which interrupts are taken.
 */
#include "board/game_console/cpu6502.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace board {

// Registers as the tables write them, in hexadecimal.
void PrintTo(const Registers& r, std::ostream* out) {
  // The text is 32 characters and a terminator, so 64 bytes leave room to spare. GoogleTest finds
  // this overload by argument-dependent lookup, which does not look into an unnamed namespace;
  // moved into the one below, it would no longer be picked up and a failed comparison would print
  // less readable output.
  char text[64];
  std::snprintf(text, sizeof text, "A=%02X X=%02X Y=%02X S=%02X PC=%04X P=%02X", r.a, r.x, r.y, r.s,
                r.pc, r.p);
  *out << text;
}

namespace {

// Serves both ways: as a byte to place before the instruction runs, and as a byte to find in
// memory afterwards.
struct Poke {
  uint16_t address;
  uint8_t value;
};

// One instruction: the registers before (the bytes go at their PC), memory
// around it, and what the instruction must leave.
struct InstructionCase {
  // Goes into the scoped trace, so a failure names its row; all rows of a table share the same
  // source lines in the runner.
  std::string what;
  Registers before;
  std::vector<uint8_t> bytes;
  std::vector<Poke> memory;
  // Compared as a whole, PC and flags included. Fields left out of a row take their defaults, and
  // rows with a zero result rely on that: LDA # of zero names no A here and so expects 0.
  Registers after;
  // Only the addresses listed are checked. A row with an empty list says nothing about stray
  // writes.
  std::vector<Poke> expect_memory;
  // The CPU's total after the step. It equals the instruction's own cost because every row starts
  // from a fresh CPU whose count is zero.
  uint64_t cycles;
};

// Flags, short for the tables; P always holds bit 5.
constexpr uint8_t kP = kFlagBit5;
// Rows join these with kP by OR. As the expected bytes show, C is 0x01, Z 0x02, I 0x04, D 0x08, V
// 0x40 and N 0x80, so kP | N | C is 0xA1, and pushing it with B (0x10) set gives the 0xB1 of the
// PHP row.
constexpr uint8_t C = kFlagCarry, Z = kFlagZero, I = kFlagInterruptDisable, D = kFlagDecimal,
                  V = kFlagOverflow, N = kFlagNegative;

// 64 KB of plain storage behind every page; I/O is never reached.
class CpuTest : public ::testing::Test, private CpuIo {
 protected:
  // The memory's member initialiser has run before this body does, so the 64 KB exist by the time
  // their addresses are handed to the CPU.
  CpuTest() { PowerOn(); }

  // Replacing the CPU discards its registers, cycle count, interrupt state and page map in one go,
  // so the mapping and the I/O handler have to be set again after the assignment, not before it.
  // The memory is cleared in place.
  void PowerOn() {
    std::fill(memory_.begin(), memory_.end(), 0);
    cpu_ = Cpu6502();
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end. Page 0x30 gets the 256 bytes from offset 0x3000. The same block is passed for both
    // pointers, so a byte the CPU stores is the byte the tests and later loads see.
    for (int page = 0; page < 256; ++page) {
      cpu_.MapPage(static_cast<uint8_t>(page), &memory_[page * 256], &memory_[page * 256]);
    }
    cpu_.set_io(this);
  }

  void Load(uint16_t address, const std::vector<uint8_t>& bytes) {
    // The address is 16 bits wide and wraps from 0xFFFF to 0x0000, so bytes loaded at the very top
    // continue in page 0 and never run past the vector.
    for (uint8_t byte : bytes) memory_[address++] = byte;
  }

  // Runs each row on a fresh machine. The row's memory goes in before its instruction bytes, so
  // the instruction wins if the two overlap. The expectations are non-fatal: one bad row reports
  // all its differences and the rows after it still run.
  void RunTable(const std::vector<InstructionCase>& cases) {
    for (const InstructionCase& c : cases) {
      SCOPED_TRACE(c.what);
      PowerOn();
      for (const Poke& poke : c.memory) memory_[poke.address] = poke.value;
      Load(c.before.pc, c.bytes);
      cpu_.set_registers(c.before);
      // Rules out only the undocumented stop, which would leave the PC in front of the opcode; any
      // other stop reason is accepted here and the state comparison below decides.
      EXPECT_NE(cpu_.Step(), CpuStop::kUndocumented);
      EXPECT_EQ(cpu_.registers(), c.after);
      for (const Poke& poke : c.expect_memory) {
        EXPECT_EQ(memory_[poke.address], poke.value) << "at 0x" << std::hex << poke.address;
      }
      EXPECT_EQ(cpu_.cycles(), c.cycles);
    }
  }

  uint8_t Read(uint16_t address) override {
    ADD_FAILURE() << "I/O read at " << std::hex << address;
    // ADD_FAILURE marks the test failed but lets it go on, so the CPU still needs some value back.
    return 0;
  }
  void Write(uint16_t address, uint8_t) override {
    ADD_FAILURE() << "I/O write at " << std::hex << address;
  }

  std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x10000);
  Cpu6502 cpu_;
};

// Decoy bytes make wrong addressing visible. With X = 2, LDA 0xFF,X must cut 0x101 to 0x01 and
// load 0x11; a carry out of page 0 would load the 0x99 at 0x0101. Indexed loads cost one cycle
// more when the low byte carries: 0x30FF + 1 is 0x3100, so 5 instead of 4. Stores pay that cycle
// whether or not a page is crossed, hence the fixed 5 and 6 in their rows.
TEST_F(CpuTest, LoadsStoresAndTransfers) {
  RunTable({
      {"LDA # sets N", {.pc = 0x0200, .p = kP}, {0xA9, 0x80}, {},
       {.a = 0x80, .pc = 0x0202, .p = kP | N}, {}, 2},
      {"LDA # of zero sets Z, clears N", {.a = 0x80, .pc = 0x0200, .p = kP | N}, {0xA9, 0x00}, {},
       {.pc = 0x0202, .p = kP | Z}, {}, 2},
      {"LDA zp", {.pc = 0x0200, .p = kP}, {0xA5, 0x10}, {{0x0010, 0x42}},
       {.a = 0x42, .pc = 0x0202, .p = kP}, {}, 3},
      {"LDA zp,X wraps within page 0", {.x = 0x02, .pc = 0x0200, .p = kP}, {0xB5, 0xFF},
       {{0x0001, 0x11}, {0x0101, 0x99}}, {.a = 0x11, .x = 0x02, .pc = 0x0202, .p = kP}, {}, 4},
      {"LDX zp,Y wraps within page 0", {.y = 0x10, .pc = 0x0200, .p = kP}, {0xB6, 0xF8},
       {{0x0008, 0x07}}, {.x = 0x07, .y = 0x10, .pc = 0x0202, .p = kP}, {}, 4},
      {"LDA abs", {.pc = 0x0200, .p = kP}, {0xAD, 0x34, 0x12}, {{0x1234, 0x5A}},
       {.a = 0x5A, .pc = 0x0203, .p = kP}, {}, 4},
      {"LDA abs,X in the page", {.x = 0x01, .pc = 0x0200, .p = kP}, {0xBD, 0x00, 0x30},
       {{0x3001, 0x01}}, {.a = 0x01, .x = 0x01, .pc = 0x0203, .p = kP}, {}, 4},
      {"LDA abs,X across a page", {.x = 0x01, .pc = 0x0200, .p = kP}, {0xBD, 0xFF, 0x30},
       {{0x3100, 0x02}}, {.a = 0x02, .x = 0x01, .pc = 0x0203, .p = kP}, {}, 5},
      {"LDY abs,X across a page", {.x = 0x10, .pc = 0x0200, .p = kP}, {0xBC, 0xF8, 0x30},
       {{0x3108, 0x03}}, {.x = 0x10, .y = 0x03, .pc = 0x0203, .p = kP}, {}, 5},
      {"LDA abs,Y wraps at the top of memory", {.y = 0x02, .pc = 0x0200, .p = kP}, {0xB9, 0xFF, 0xFF},
       {{0x0001, 0x44}}, {.a = 0x44, .y = 0x02, .pc = 0x0203, .p = kP}, {}, 5},
      {"LDA (zp,X) takes the pointer's high byte from 0x00", {.x = 0x01, .pc = 0x0200, .p = kP},
       {0xA1, 0xFE}, {{0x00FF, 0x20}, {0x0000, 0x40}, {0x4020, 0x77}},
       {.a = 0x77, .x = 0x01, .pc = 0x0202, .p = kP}, {}, 6},
      {"LDA (zp),Y in the page", {.y = 0x05, .pc = 0x0200, .p = kP}, {0xB1, 0x40},
       {{0x0040, 0x10}, {0x0041, 0x50}, {0x5015, 0x09}},
       {.a = 0x09, .y = 0x05, .pc = 0x0202, .p = kP}, {}, 5},
      {"LDA (zp),Y across a page, pointer at 0xFF", {.y = 0x01, .pc = 0x0200, .p = kP}, {0xB1, 0xFF},
       {{0x00FF, 0xFF}, {0x0000, 0x50}, {0x5100, 0x81}},
       {.a = 0x81, .y = 0x01, .pc = 0x0202, .p = kP | N}, {}, 6},
      {"STA abs,X: no page penalty, always 5", {.a = 0x66, .x = 0x01, .pc = 0x0200, .p = kP},
       {0x9D, 0xFF, 0x30}, {}, {.a = 0x66, .x = 0x01, .pc = 0x0203, .p = kP}, {{0x3100, 0x66}}, 5},
      {"STA (zp),Y: always 6", {.a = 0x12, .y = 0x01, .pc = 0x0200, .p = kP}, {0x91, 0x20},
       {{0x0020, 0x00}, {0x0021, 0x60}}, {.a = 0x12, .y = 0x01, .pc = 0x0202, .p = kP},
       {{0x6001, 0x12}}, 6},
      {"STX zp,Y wraps", {.x = 0xAB, .y = 0x02, .pc = 0x0200, .p = kP}, {0x96, 0xFF}, {},
       {.x = 0xAB, .y = 0x02, .pc = 0x0202, .p = kP}, {{0x0001, 0xAB}}, 4},
      {"STY abs leaves the flags", {.y = 0x00, .pc = 0x0200, .p = kP | N}, {0x8C, 0x00, 0x04},
       {{0x0400, 0xEE}}, {.pc = 0x0203, .p = kP | N}, {{0x0400, 0x00}}, 4},
      {"TAX sets N", {.a = 0xF0, .pc = 0x0200, .p = kP}, {0xAA}, {},
       {.a = 0xF0, .x = 0xF0, .pc = 0x0201, .p = kP | N}, {}, 2},
      {"TYA sets Z", {.a = 0x01, .pc = 0x0200, .p = kP}, {0x98}, {},
       {.pc = 0x0201, .p = kP | Z}, {}, 2},
      {"TXS leaves the flags", {.x = 0x00, .s = 0xFF, .pc = 0x0200, .p = kP}, {0x9A}, {},
       {.s = 0x00, .pc = 0x0201, .p = kP}, {}, 2},
      {"TSX sets the flags", {.s = 0x80, .pc = 0x0200, .p = kP}, {0xBA}, {},
       {.x = 0x80, .s = 0x80, .pc = 0x0201, .p = kP | N}, {}, 2},
  });
}

// V marks a signed result that does not fit: 0x7F + 1 is 128, which reads as -128. For SBC the
// carry is an inverted borrow, so 0x10 - 1 with C clear takes one more and gives 0x0E, while C
// stays set afterwards if nothing was borrowed. The D rows hold the core to binary arithmetic:
// 0x09 + 1 must be 0x0A, not the decimal 0x10, and D itself must survive.
TEST_F(CpuTest, ArithmeticAndLogic) {
  RunTable({
      {"ADC 0x7F + 1 overflows to 0x80", {.a = 0x7F, .pc = 0x0200, .p = kP}, {0x69, 0x01}, {},
       {.a = 0x80, .pc = 0x0202, .p = kP | N | V}, {}, 2},
      {"ADC 0xFF + 1 carries out to zero", {.a = 0xFF, .pc = 0x0200, .p = kP}, {0x69, 0x01}, {},
       {.pc = 0x0202, .p = kP | Z | C}, {}, 2},
      {"ADC takes the carry in", {.a = 0x10, .pc = 0x0200, .p = kP | C}, {0x69, 0x20}, {},
       {.a = 0x31, .pc = 0x0202, .p = kP}, {}, 2},
      {"ADC 0x80 + 0x80: carry and overflow", {.a = 0x80, .pc = 0x0200, .p = kP}, {0x69, 0x80}, {},
       {.pc = 0x0202, .p = kP | C | V | Z}, {}, 2},
      {"ADC 0x7F + 0x7F + C", {.a = 0x7F, .pc = 0x0200, .p = kP | C}, {0x69, 0x7F}, {},
       {.a = 0xFF, .pc = 0x0202, .p = kP | N | V}, {}, 2},
      {"ADC stays binary with D set", {.a = 0x09, .pc = 0x0200, .p = kP | D}, {0x69, 0x01}, {},
       {.a = 0x0A, .pc = 0x0202, .p = kP | D}, {}, 2},
      {"ADC zp", {.a = 0x01, .pc = 0x0200, .p = kP}, {0x65, 0x30}, {{0x0030, 0x02}},
       {.a = 0x03, .pc = 0x0202, .p = kP}, {}, 3},
      {"SBC 0x80 - 1 overflows to 0x7F", {.a = 0x80, .pc = 0x0200, .p = kP | C}, {0xE9, 0x01}, {},
       {.a = 0x7F, .pc = 0x0202, .p = kP | C | V}, {}, 2},
      {"SBC 0x00 - 1 borrows", {.a = 0x00, .pc = 0x0200, .p = kP | C}, {0xE9, 0x01}, {},
       {.a = 0xFF, .pc = 0x0202, .p = kP | N}, {}, 2},
      {"SBC with carry clear takes one more", {.a = 0x10, .pc = 0x0200, .p = kP}, {0xE9, 0x01}, {},
       {.a = 0x0E, .pc = 0x0202, .p = kP | C}, {}, 2},
      {"SBC equal values gives zero, no borrow", {.a = 0x42, .pc = 0x0200, .p = kP | C}, {0xE9, 0x42},
       {}, {.pc = 0x0202, .p = kP | Z | C}, {}, 2},
      {"SBC 0x7F - 0xFF overflows", {.a = 0x7F, .pc = 0x0200, .p = kP | C}, {0xE9, 0xFF}, {},
       {.a = 0x80, .pc = 0x0202, .p = kP | N | V}, {}, 2},
      {"SBC stays binary with D set", {.a = 0x10, .pc = 0x0200, .p = kP | C | D}, {0xE9, 0x01}, {},
       {.a = 0x0F, .pc = 0x0202, .p = kP | C | D}, {}, 2},
      {"AND to zero", {.a = 0xF0, .pc = 0x0200, .p = kP}, {0x29, 0x0F}, {},
       {.pc = 0x0202, .p = kP | Z}, {}, 2},
      {"ORA sets N", {.a = 0x01, .pc = 0x0200, .p = kP}, {0x09, 0x80}, {},
       {.a = 0x81, .pc = 0x0202, .p = kP | N}, {}, 2},
      {"EOR with itself", {.a = 0x5A, .pc = 0x0200, .p = kP | N}, {0x49, 0x5A}, {},
       {.pc = 0x0202, .p = kP | Z}, {}, 2},
      {"INC zp wraps to zero", {.pc = 0x0200, .p = kP}, {0xE6, 0x10}, {{0x0010, 0xFF}},
       {.pc = 0x0202, .p = kP | Z}, {{0x0010, 0x00}}, 5},
      {"DEC abs,X: 7 cycles", {.x = 0x01, .pc = 0x0200, .p = kP}, {0xDE, 0x00, 0x30},
       {{0x3001, 0x00}}, {.x = 0x01, .pc = 0x0203, .p = kP | N}, {{0x3001, 0xFF}}, 7},
      {"INX wraps", {.x = 0xFF, .pc = 0x0200, .p = kP}, {0xE8}, {}, {.pc = 0x0201, .p = kP | Z}, {}, 2},
      {"DEY wraps", {.pc = 0x0200, .p = kP}, {0x88}, {}, {.y = 0xFF, .pc = 0x0201, .p = kP | N}, {}, 2},
  });
}

// A compare subtracts without storing, so the register must come out unchanged. C means greater or
// equal, unsigned; N is just bit 7 of the difference: 0x00 - 0x01 is 0xFF, so N is set and C
// cleared. Z in BIT comes from the AND with A: memory 0xC0 against A = 0x01 gives zero, so Z is
// set along with N and V copied from bits 7 and 6.
TEST_F(CpuTest, ComparesAndBitTest) {
  RunTable({
      {"CMP equal: Z and C", {.a = 0x40, .pc = 0x0200, .p = kP}, {0xC9, 0x40}, {},
       {.a = 0x40, .pc = 0x0202, .p = kP | Z | C}, {}, 2},
      {"CMP greater: C", {.a = 0x41, .pc = 0x0200, .p = kP}, {0xC9, 0x40}, {},
       {.a = 0x41, .pc = 0x0202, .p = kP | C}, {}, 2},
      {"CMP less: N from the difference, no C", {.a = 0x00, .pc = 0x0200, .p = kP | C}, {0xC9, 0x01}, {},
       {.pc = 0x0202, .p = kP | N}, {}, 2},
      {"CMP is unsigned: 0x80 >= 0x7F", {.a = 0x80, .pc = 0x0200, .p = kP}, {0xC9, 0x7F}, {},
       {.a = 0x80, .pc = 0x0202, .p = kP | C}, {}, 2},
      {"CMP leaves V", {.a = 0x01, .pc = 0x0200, .p = kP | V}, {0xC9, 0x01}, {},
       {.a = 0x01, .pc = 0x0202, .p = kP | V | Z | C}, {}, 2},
      {"CPX zp", {.x = 0x05, .pc = 0x0200, .p = kP}, {0xE4, 0x20}, {{0x0020, 0x06}},
       {.x = 0x05, .pc = 0x0202, .p = kP | N}, {}, 3},
      {"CPY abs", {.y = 0x05, .pc = 0x0200, .p = kP}, {0xCC, 0x00, 0x20}, {{0x2000, 0x05}},
       {.y = 0x05, .pc = 0x0203, .p = kP | Z | C}, {}, 4},
      {"BIT takes N and V from memory, Z from the AND", {.a = 0x01, .pc = 0x0200, .p = kP},
       {0x24, 0x10}, {{0x0010, 0xC0}}, {.a = 0x01, .pc = 0x0202, .p = kP | N | V | Z}, {}, 3},
      {"BIT abs clears N and V", {.a = 0x01, .pc = 0x0200, .p = kP | N | V}, {0x2C, 0x00, 0x20},
       {{0x2000, 0x01}}, {.a = 0x01, .pc = 0x0203, .p = kP}, {}, 4},
  });
}

// A rotate passes nine bits, the byte and the carry. ROL of 0x40 with C set gives 0x80 | 1 = 0x81
// and clears C, since the old bit 7 was 0. On memory the result must be written back, and abs,X
// always costs 7 cycles, unlike a load, which pays only for a crossing.
TEST_F(CpuTest, ShiftsAndRotatesThroughCarry) {
  RunTable({
      {"ASL A: bit 7 to C", {.a = 0x81, .pc = 0x0200, .p = kP}, {0x0A}, {},
       {.a = 0x02, .pc = 0x0201, .p = kP | C}, {}, 2},
      {"LSR A: bit 0 to C, zero", {.a = 0x01, .pc = 0x0200, .p = kP | N}, {0x4A}, {},
       {.pc = 0x0201, .p = kP | Z | C}, {}, 2},
      {"ROL A: carry in to bit 0, bit 7 out", {.a = 0x40, .pc = 0x0200, .p = kP | C}, {0x2A}, {},
       {.a = 0x81, .pc = 0x0201, .p = kP | N}, {}, 2},
      {"ROL A: bit 7 out, zero", {.a = 0x80, .pc = 0x0200, .p = kP}, {0x2A}, {},
       {.pc = 0x0201, .p = kP | Z | C}, {}, 2},
      {"ROR A: carry in to bit 7, bit 0 out", {.a = 0x01, .pc = 0x0200, .p = kP | C}, {0x6A}, {},
       {.a = 0x80, .pc = 0x0201, .p = kP | N | C}, {}, 2},
      {"ASL zp", {.pc = 0x0200, .p = kP}, {0x06, 0x10}, {{0x0010, 0x40}},
       {.pc = 0x0202, .p = kP | N}, {{0x0010, 0x80}}, 5},
      {"LSR abs", {.pc = 0x0200, .p = kP}, {0x4E, 0x00, 0x20}, {{0x2000, 0x03}},
       {.pc = 0x0203, .p = kP | C}, {{0x2000, 0x01}}, 6},
      {"ROR abs,X: 7 cycles, across a page or not", {.x = 0x01, .pc = 0x0200, .p = kP},
       {0x7E, 0xFF, 0x20}, {{0x2100, 0x02}}, {.x = 0x01, .pc = 0x0203, .p = kP},
       {{0x2100, 0x01}}, 7},
      {"ROL zp,X wraps", {.x = 0x01, .pc = 0x0200, .p = kP | C}, {0x36, 0xFF}, {{0x0000, 0x00}},
       {.x = 0x01, .pc = 0x0202, .p = kP}, {{0x0000, 0x01}}, 6},
  });
}

// The offset is signed and counts from the end of the two-byte instruction. BEQ at 0x0210 with
// 0xF0 (-16) goes to 0x0212 - 0x10 = 0x0202. The page check starts there too: BPL at 0x02FD ends
// at 0x02FF, and one byte further is 0x0300, a crossing. The cost is 2 not taken, 3 taken, 4 taken
// into another page.
TEST_F(CpuTest, Branches) {
  RunTable({
      {"BNE taken forward", {.pc = 0x0200, .p = kP}, {0xD0, 0x10}, {},
       {.pc = 0x0212, .p = kP}, {}, 3},
      {"BNE not taken", {.pc = 0x0200, .p = kP | Z}, {0xD0, 0x10}, {},
       {.pc = 0x0202, .p = kP | Z}, {}, 2},
      {"BEQ taken back", {.pc = 0x0210, .p = kP | Z}, {0xF0, 0xF0}, {},
       {.pc = 0x0202, .p = kP | Z}, {}, 3},
      {"BCC taken forward across a page", {.pc = 0x02F0, .p = kP}, {0x90, 0x20}, {},
       {.pc = 0x0312, .p = kP}, {}, 4},
      {"BCS taken back across a page", {.pc = 0x0300, .p = kP | C}, {0xB0, 0x80}, {},
       {.pc = 0x0282, .p = kP | C}, {}, 4},
      {"BCS not taken", {.pc = 0x0300, .p = kP}, {0xB0, 0x80}, {}, {.pc = 0x0302, .p = kP}, {}, 2},
      {"BPL across a page from the instruction's end", {.pc = 0x02FD, .p = kP}, {0x10, 0x01}, {},
       {.pc = 0x0300, .p = kP}, {}, 4},
      {"BMI taken", {.pc = 0x0200, .p = kP | N}, {0x30, 0x02}, {}, {.pc = 0x0204, .p = kP | N}, {}, 3},
      {"BVC taken", {.pc = 0x0200, .p = kP}, {0x50, 0x02}, {}, {.pc = 0x0204, .p = kP}, {}, 3},
      {"BVS not taken", {.pc = 0x0200, .p = kP}, {0x70, 0x02}, {}, {.pc = 0x0202, .p = kP}, {}, 2},
  });
}

// JSR at 0x0200 pushes 0x0202, high byte first, and RTS adds the missing one to reach 0x0203; RTI
// uses the pulled address as it is. B exists only in pushed bytes and bit 5 reads as set, so PLP
// of 0xDF drops bit 4, forces bit 5 and leaves 0xEF. In the indirect jump, the 0x99 at 0x1100
// catches a pointer whose low byte carries into the next page.
TEST_F(CpuTest, StackSubroutinesAndJumps) {
  RunTable({
      {"PHA at S=0 writes 0x0100 and wraps S", {.a = 0x99, .s = 0x00, .pc = 0x0200, .p = kP}, {0x48},
       {}, {.a = 0x99, .s = 0xFF, .pc = 0x0201, .p = kP}, {{0x0100, 0x99}}, 3},
      {"PLA sets the flags", {.s = 0xFE, .pc = 0x0200, .p = kP}, {0x68}, {{0x01FF, 0x00}},
       {.s = 0xFF, .pc = 0x0201, .p = kP | Z}, {}, 4},
      {"PHP pushes B and bit 5 set", {.s = 0xFF, .pc = 0x0200, .p = kP | C | N}, {0x08}, {},
       {.s = 0xFE, .pc = 0x0201, .p = kP | C | N}, {{0x01FF, 0xB1}}, 3},
      {"PLP takes neither B nor bit 5", {.s = 0xFE, .pc = 0x0200, .p = kP}, {0x28}, {{0x01FF, 0xDF}},
       {.s = 0xFF, .pc = 0x0201, .p = 0xEF}, {}, 4},
      {"JSR pushes the address of its last byte", {.s = 0xFF, .pc = 0x0200, .p = kP},
       {0x20, 0x00, 0x30}, {}, {.s = 0xFD, .pc = 0x3000, .p = kP}, {{0x01FF, 0x02}, {0x01FE, 0x02}}, 6},
      {"RTS returns behind the JSR", {.s = 0xFD, .pc = 0x3000, .p = kP}, {0x60},
       {{0x01FF, 0x02}, {0x01FE, 0x02}}, {.s = 0xFF, .pc = 0x0203, .p = kP}, {}, 6},
      {"JMP abs", {.pc = 0x0200, .p = kP}, {0x4C, 0x34, 0x12}, {}, {.pc = 0x1234, .p = kP}, {}, 3},
      {"JMP (abs)", {.pc = 0x0200, .p = kP}, {0x6C, 0x00, 0x10}, {{0x1000, 0x78}, {0x1001, 0x56}},
       {.pc = 0x5678, .p = kP}, {}, 5},
      {"JMP (10FF) takes the high byte from 1000", {.pc = 0x0200, .p = kP}, {0x6C, 0xFF, 0x10},
       {{0x10FF, 0x34}, {0x1000, 0x12}, {0x1100, 0x99}}, {.pc = 0x1234, .p = kP}, {}, 5},
      {"BRK pushes its address + 2 and P with B, sets I", {.s = 0xFF, .pc = 0x0200, .p = kP | C},
       {0x00, 0xEA}, {{0xFFFE, 0x00}, {0xFFFF, 0x90}}, {.s = 0xFC, .pc = 0x9000, .p = kP | I | C},
       {{0x01FF, 0x02}, {0x01FE, 0x02}, {0x01FD, 0x31}}, 7},
      {"RTI takes P without B and bit 5, then PC", {.s = 0xFC, .pc = 0x9000, .p = kP | I},
       {0x40}, {{0x01FD, 0x1B}, {0x01FE, 0x02}, {0x01FF, 0x02}},
       {.s = 0xFF, .pc = 0x0202, .p = kP | D | Z | C}, {}, 6},
      {"Flag instructions", {.pc = 0x0200, .p = kP | V}, {0xB8}, {}, {.pc = 0x0201, .p = kP}, {}, 2},
      {"SED keeps D", {.pc = 0x0200, .p = kP}, {0xF8}, {}, {.pc = 0x0201, .p = kP | D}, {}, 2},
      {"CLI", {.pc = 0x0200, .p = kP | I}, {0x58}, {}, {.pc = 0x0201, .p = kP}, {}, 2},
      {"NOP", {.pc = 0x0200, .p = kP}, {0xEA}, {}, {.pc = 0x0201, .p = kP}, {}, 2},
  });
}

TEST_F(CpuTest, SubroutineRoundTripAndBrkRti) {
  // JSR to a subroutine that returns; then BRK into a handler that RTIs.
  Load(0x0200, {0x20, 0x00, 0x03,    // JSR $0300
                0x00, 0xFF,          // BRK (signature byte)
                0xE8});              // INX: where RTI comes back
  Load(0x0300, {0xA9, 0x07, 0x60});  // LDA #7, RTS
  Load(0x0400, {0x40});              // the handler: RTI
  // The vector is stored low byte first, so BRK continues at 0x0400.
  Load(0xFFFE, {0x00, 0x04});
  cpu_.set_registers({.s = 0xFF, .pc = 0x0200, .p = kP});
  // Six steps: JSR, LDA, RTS, BRK, RTI, INX. BRK sits at 0x0203 and pushes 0x0205, so the 0xFF
  // after it is skipped, not executed as an opcode. INX therefore runs at 0x0205 and leaves the PC
  // at 0x0206, with S back at 0xFF once both pairs of pushes and pulls balance.
  for (int i = 0; i < 6; ++i) ASSERT_EQ(cpu_.Step(), CpuStop::kTimeUp) << i;
  EXPECT_EQ(cpu_.registers(), (Registers{.a = 0x07, .x = 0x01, .s = 0xFF, .pc = 0x0206, .p = kP}));
  EXPECT_EQ(cpu_.cycles(), 6u + 2 + 6 + 7 + 6 + 2);
}

TEST_F(CpuTest, ResetAndInterruptsGoThroughTheirVectors) {
  Load(0xFFFA, {0x00, 0x70, 0x00, 0x80, 0x00, 0x60});  // NMI 7000, reset 8000, IRQ 6000
  Load(0x8000, {0xEA, 0xEA});
  cpu_.Reset();
  EXPECT_EQ(cpu_.registers(), (Registers{.s = 0xFD, .pc = 0x8000, .p = kP | I}));
  // This is the status as PHP would push it: bit 5 (0x20), B (0x10) and I (0x04). B shows up here
  // though the register comparison above does not have it.
  EXPECT_EQ(cpu_.pushed_status(), 0x34);
  EXPECT_EQ(cpu_.cycles(), 7u);

  cpu_.SetIrqLine(true);  // masked by I
  cpu_.Step();
  EXPECT_EQ(cpu_.registers().pc, 0x8001);

  cpu_.set_registers({.s = 0xFD, .pc = 0x8001, .p = kP | C});
  cpu_.Step();  // the IRQ, I now clear: P pushed without B
  EXPECT_EQ(cpu_.registers(), (Registers{.s = 0xFA, .pc = 0x6000, .p = kP | I | C}));
  EXPECT_EQ(memory_[0x01FB], 0x21);
  EXPECT_EQ(memory_[0x01FC], 0x01);
  EXPECT_EQ(memory_[0x01FD], 0x80);
  // The line stays up until it is lowered. With it down, the next sequence can only be the NMI's.
  cpu_.SetIrqLine(false);

  cpu_.Nmi();  // taken whatever I says
  const uint64_t before = cpu_.cycles();
  cpu_.Step();
  EXPECT_EQ(cpu_.registers(), (Registers{.s = 0xF7, .pc = 0x7000, .p = kP | I | C}));
  EXPECT_EQ(memory_[0x01F8], 0x25);
  EXPECT_EQ(cpu_.cycles() - before, 7u);
}

TEST_F(CpuTest, UndocumentedOpcodesStopInFrontOfThemselves) {
  // The list holds plain ints, so each opcode is narrowed by a cast before it is loaded. The
  // machine is powered on again for each one because the test expects zero cycles and an untouched
  // PC, which a previous opcode's state would hide.
  for (const int opcode : {0x02, 0x03, 0x1A, 0x80, 0x89, 0x8B, 0xA3, 0xAB, 0xC7, 0xEB, 0xFF}) {
    SCOPED_TRACE(opcode);
    PowerOn();
    Load(0x0200, {static_cast<uint8_t>(opcode), 0x01, 0x02});
    cpu_.set_registers({.a = 0x11, .s = 0xFF, .pc = 0x0200, .p = kP});
    // Far more cycles are allowed than needed, so kUndocumented can only come from the opcode
    // itself. The PC must still point at it and A and S be unchanged: neither the opcode nor the
    // bytes after it may count as consumed.
    EXPECT_EQ(cpu_.Run(1000), CpuStop::kUndocumented);
    EXPECT_EQ(cpu_.registers(), (Registers{.a = 0x11, .s = 0xFF, .pc = 0x0200, .p = kP}));
    EXPECT_EQ(cpu_.cycles(), 0u);
  }
}

TEST_F(CpuTest, TrappedBrkStopsInFrontOfItWithNothingPushed) {
  Load(0x0200, {0xE8, 0x00, 0x00});
  cpu_.set_registers({.s = 0xFF, .pc = 0x0200, .p = kP});
  // With the trap on, Run returns kBreak in front of BRK instead of going through the vector. INX
  // runs first and accounts for the 2 cycles and the PC of 0x0201. A BRK that did run would push
  // 0x0203 and leave 0x02 at 0x01FF, so the zero there shows that nothing was pushed.
  cpu_.set_trap_break(true);
  EXPECT_EQ(cpu_.Run(1000), CpuStop::kBreak);
  EXPECT_EQ(cpu_.registers(), (Registers{.x = 0x01, .s = 0xFF, .pc = 0x0201, .p = kP}));
  EXPECT_EQ(memory_[0x01FF], 0x00);
  EXPECT_EQ(cpu_.cycles(), 2u);
}

TEST_F(CpuTest, AJumpOrBranchToItselfIsReportedAsSpinning) {
  struct Case {
    const char* what;
    uint16_t at;
    std::vector<uint8_t> bytes;
    uint8_t p;
    // Cycles in one round of the loop. BEQ at 0x02FE ends at 0x0300 and jumps back by 2 into the
    // page before, so its round takes 4; the others stay in their page and take 3.
    uint8_t period;
  };
  for (const Case& c : std::vector<Case>{
           {"JMP *", 0x0200, {0x4C, 0x00, 0x02}, kP, 3},
           {"BNE * in the page", 0x0200, {0xD0, 0xFE}, kP, 3},
           {"BEQ * at the end of a page", 0x02FE, {0xF0, 0xFE}, kP | Z, 4},
       }) {
    SCOPED_TRACE(c.what);
    PowerOn();
    Load(c.at, c.bytes);
    cpu_.set_registers({.pc = c.at, .p = c.p});
    // Run must give up after a single round instead of using its 1000 cycles: the count equals the
    // period and the PC is back on the instruction, so a caller can work out how many rounds would
    // fit in the time left.
    EXPECT_EQ(cpu_.Run(1000), CpuStop::kSpinning);
    EXPECT_EQ(cpu_.registers().pc, c.at);
    EXPECT_EQ(cpu_.spin_period(), c.period);
    EXPECT_EQ(cpu_.cycles(), c.period);
  }
}

TEST_F(CpuTest, RunEndsAtTheFirstInstructionBoundaryAtOrPastTheLimit) {
  Load(0x0200, {0xEA, 0xEE, 0x00, 0x30, 0xEA});  // NOP (2), INC abs (6), NOP
  cpu_.set_registers({.pc = 0x0200, .p = kP});
  // The limit is checked between instructions only. After the NOP the count is 2, still below 3,
  // so INC runs whole and takes it to 8; the NOP at 0x0204 does not start. A caller must expect
  // Run to overshoot by up to the rest of one instruction.
  EXPECT_EQ(cpu_.Run(3), CpuStop::kTimeUp);
  EXPECT_EQ(cpu_.cycles(), 8u);
  EXPECT_EQ(cpu_.registers().pc, 0x0204);
}

TEST_F(CpuTest, ProgramSummingATableThroughASubroutineRunsToItsBrk) {
  // Sums the 5 bytes at $0300 into $10 (low) and $11 (high) with a
  // subroutine that adds one byte, then stops at BRK.
  Load(0x0200, {
                   0xA2, 0x00,        // 0200 LDX #0
                   0x86, 0x10,        // 0202 STX $10
                   0x86, 0x11,        // 0204 STX $11
                   0xBD, 0x00, 0x03,  // 0206 loop: LDA $0300,X
                   0x20, 0x20, 0x02,  // 0209 JSR add
                   0xE8,              // 020C INX
                   0xE0, 0x05,        // 020D CPX #5
                   0xD0, 0xF5,        // 020F BNE loop
                   0x00, 0x00,        // 0211 BRK
               });
  // Adds A to the 16-bit sum. CLC is needed on each call, since CPX in the loop and the add before
  // it both leave a carry of their own. The high byte grows only when the low add carries: BCC at
  // 0x0225 skips INC by going 2 past 0x0227, to 0x0229.
  Load(0x0220, {
                   0x18,        // 0220 add: CLC
                   0x65, 0x10,  // 0221 ADC $10
                   0x85, 0x10,  // 0223 STA $10
                   0x90, 0x02,  // 0225 BCC done
                   0xE6, 0x11,  // 0227 INC $11
                   0x60,        // 0229 done: RTS
               });
  // The sum runs 0x080, 0x110, 0x1B0, 0x22F, 0x230. The low byte carries at the second and fourth
  // bytes, which leaves 0x02 in $11 and 0x30 in $10.
  Load(0x0300, {0x80, 0x90, 0xA0, 0x7F, 0x01});  // 0x230
  cpu_.set_registers({.s = 0xFF, .pc = 0x0200, .p = kP});
  cpu_.set_trap_break(true);
  ASSERT_EQ(cpu_.Run(100'000), CpuStop::kBreak);
  // A still holds the last low sum, and Z and C come from the final CPX, where X equals 5. PC
  // stays on the trapped BRK and S is back at 0xFF because each JSR had its RTS.
  EXPECT_EQ(cpu_.registers(), (Registers{.a = 0x30, .x = 0x05, .s = 0xFF, .pc = 0x0211, .p = kP | Z | C}));
  EXPECT_EQ(memory_[0x0010], 0x30);
  EXPECT_EQ(memory_[0x0011], 0x02);
  // 8 setup, then per byte LDA 4 + JSR 6 + CLC 2 + ADC 3 + STA 3 + BCC + RTS 6 + INX 2 + CPX 2 + BNE,
  // with INC 5 where the add carried (bytes 2 and 4) and BCC 3 where it did not.
  EXPECT_EQ(cpu_.cycles(), 8u + 5 * (4 + 6 + 2 + 3 + 3 + 6 + 2 + 2) + 3 * 3 + 2 * (2 + 5) + 4 * 3 + 2);
}

// One bus cycle: a read or a write of `value` at `address`.
struct BusCycle {
  char kind;  // 'r' or 'w'
  uint16_t address;
  uint8_t value;
  // Lets GoogleTest compare whole logs as vectors, in order and in length, so an access too many
  // or too few fails as surely as a wrong one.
  bool operator==(const BusCycle&) const = default;
};
// Short helpers that keep a table row readable as a sequence of bus cycles.
BusCycle R(uint16_t address, uint8_t value) { return {'r', address, value}; }
BusCycle W(uint16_t address, uint8_t value) { return {'w', address, value}; }

void PrintTo(const BusCycle& cycle, std::ostream* out) {
  // Nine characters and a terminator, as in "r 0200 A9".
  char text[16];
  std::snprintf(text, sizeof text, "%c %04X %02X", cycle.kind, cycle.address, cycle.value);
  *out << text;
}

// Every page goes to the I/O handler, which records each access with its
// cycle, so a table can hold an instruction's whole bus, cycle by cycle.
class CpuBusTest : public ::testing::Test, private CpuIo {
 protected:
  CpuBusTest() { PowerOn(); }

  // No page is mapped here, unlike in CpuTest, and that is what sends the accesses to Read and
  // Write below. Both logs must be emptied together with the CPU's count, because the tables
  // compare the position in the log with the cycle number.
  void PowerOn() {
    std::fill(memory_.begin(), memory_.end(), 0);
    cpu_ = Cpu6502();
    cpu_.set_io(this);
    bus_.clear();
    bus_cycles_.clear();
  }

  void Load(uint16_t address, const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) memory_[address++] = byte;
  }

  uint8_t Read(uint16_t address) override {
    // The opcode and operand fetches come through here too, so every log begins with the
    // instruction's own bytes.
    Record({'r', address, memory_[address]});
    return memory_[address];
  }
  void Write(uint16_t address, uint8_t value) override {
    // Logs the value being written, then stores it, so a later read in the same instruction sees
    // it; the JSR row that overwrites its own operand depends on this.
    Record({'w', address, value});
    memory_[address] = value;
  }
  // Each access must come at the cycle after the one before it.
  void Record(BusCycle cycle) {
    bus_.push_back(cycle);
    // The count is read while the access is under way, and the tables expect access i to see i.
    // The CPU must therefore count a cycle after its access, not before, and count no batch of
    // cycles at the end of the instruction.
    bus_cycles_.push_back(cpu_.cycles());
  }

  std::vector<uint8_t> memory_ = std::vector<uint8_t>(0x10000);
  Cpu6502 cpu_;
  std::vector<BusCycle> bus_;
  std::vector<uint64_t> bus_cycles_;
};

// One instruction from the registers before (its bytes at their PC), with
// memory around it: its accesses, one a cycle, and the registers after.
struct BusCase {
  std::string what;
  Registers before;
  std::vector<uint8_t> bytes;
  std::vector<Poke> memory;
  // Doubles as the expected cost: the 6502 uses the bus in every cycle, so the number of entries
  // is the number of cycles and no separate field is needed.
  std::vector<BusCycle> bus;
  Registers after;
};

class CpuBusTableTest : public CpuBusTest {
 protected:
  // As in CpuTest the memory goes in before the code, and the registers last. On top of the order
  // of the accesses it checks when each came: a CPU that made the right accesses but counted them
  // late would pass the log comparison and fail on the cycles.
  void RunTable(const std::vector<BusCase>& cases) {
    for (const BusCase& c : cases) {
      SCOPED_TRACE(c.what);
      PowerOn();
      for (const Poke& poke : c.memory) memory_[poke.address] = poke.value;
      Load(c.before.pc, c.bytes);
      cpu_.set_registers(c.before);
      EXPECT_EQ(cpu_.Step(), CpuStop::kTimeUp);
      EXPECT_EQ(bus_, c.bus);
      for (size_t i = 0; i < bus_cycles_.size(); ++i) EXPECT_EQ(bus_cycles_[i], i) << "access " << i;
      EXPECT_EQ(cpu_.cycles(), c.bus.size());
      EXPECT_EQ(cpu_.registers(), c.after);
    }
  }
};

// These rows show the reads whose value is thrown away. The low byte is added first and the high
// byte mended a cycle later, so 0x30FF + 1 reads 0x3000, then 0x3100. At the top of memory, 0xFFFF
// + 2 reads 0xFF01, then 0x0001. Within a page the first address is already right and the extra
// read does not occur. Such reads matter where a device reacts to being read.
TEST_F(CpuBusTableTest, ReadsInEachAddressingMode) {
  RunTable({
      {"LDA #", {.pc = 0x0200, .p = kP}, {0xA9, 0x42}, {},
       {R(0x0200, 0xA9), R(0x0201, 0x42)}, {.a = 0x42, .pc = 0x0202, .p = kP}},
      {"LDA zp", {.pc = 0x0200, .p = kP}, {0xA5, 0x10}, {{0x0010, 0x80}},
       {R(0x0200, 0xA5), R(0x0201, 0x10), R(0x0010, 0x80)}, {.a = 0x80, .pc = 0x0202, .p = kP | N}},
      {"LDA zp,X reads the unindexed address while it adds, and wraps", {.x = 0x20, .pc = 0x0200, .p = kP},
       {0xB5, 0xF0}, {{0x00F0, 0x11}, {0x0010, 0x22}},
       {R(0x0200, 0xB5), R(0x0201, 0xF0), R(0x00F0, 0x11), R(0x0010, 0x22)},
       {.a = 0x22, .x = 0x20, .pc = 0x0202, .p = kP}},
      {"LDX zp,Y", {.y = 0x01, .pc = 0x0200, .p = kP}, {0xB6, 0x10}, {{0x0011, 0x05}},
       {R(0x0200, 0xB6), R(0x0201, 0x10), R(0x0010, 0x00), R(0x0011, 0x05)},
       {.x = 0x05, .y = 0x01, .pc = 0x0202, .p = kP}},
      {"LDA abs", {.pc = 0x0200, .p = kP}, {0xAD, 0x34, 0x12}, {{0x1234, 0x5A}},
       {R(0x0200, 0xAD), R(0x0201, 0x34), R(0x0202, 0x12), R(0x1234, 0x5A)},
       {.a = 0x5A, .pc = 0x0203, .p = kP}},
      {"LDA abs,X in the page: no extra cycle", {.x = 0x01, .pc = 0x0200, .p = kP}, {0xBD, 0x00, 0x30},
       {{0x3001, 0x01}}, {R(0x0200, 0xBD), R(0x0201, 0x00), R(0x0202, 0x30), R(0x3001, 0x01)},
       {.a = 0x01, .x = 0x01, .pc = 0x0203, .p = kP}},
      {"LDA abs,X across a page reads the uncarried address first", {.x = 0x01, .pc = 0x0200, .p = kP},
       {0xBD, 0xFF, 0x30}, {{0x3000, 0x99}, {0x3100, 0x02}},
       {R(0x0200, 0xBD), R(0x0201, 0xFF), R(0x0202, 0x30), R(0x3000, 0x99), R(0x3100, 0x02)},
       {.a = 0x02, .x = 0x01, .pc = 0x0203, .p = kP}},
      {"LDA abs,Y wrapping at the top of memory", {.y = 0x02, .pc = 0x0200, .p = kP}, {0xB9, 0xFF, 0xFF},
       {{0x0001, 0x44}},
       {R(0x0200, 0xB9), R(0x0201, 0xFF), R(0x0202, 0xFF), R(0xFF01, 0x00), R(0x0001, 0x44)},
       {.a = 0x44, .y = 0x02, .pc = 0x0203, .p = kP}},
      {"LDA (zp,X): the base read while X is added, the pointer wraps in page 0",
       {.x = 0x01, .pc = 0x0200, .p = kP}, {0xA1, 0xFE}, {{0x00FF, 0x20}, {0x0000, 0x40}, {0x4020, 0x77}},
       {R(0x0200, 0xA1), R(0x0201, 0xFE), R(0x00FE, 0x00), R(0x00FF, 0x20), R(0x0000, 0x40), R(0x4020, 0x77)},
       {.a = 0x77, .x = 0x01, .pc = 0x0202, .p = kP}},
      {"LDA (zp),Y in the page", {.y = 0x05, .pc = 0x0200, .p = kP}, {0xB1, 0x40},
       {{0x0040, 0x10}, {0x0041, 0x50}, {0x5015, 0x09}},
       {R(0x0200, 0xB1), R(0x0201, 0x40), R(0x0040, 0x10), R(0x0041, 0x50), R(0x5015, 0x09)},
       {.a = 0x09, .y = 0x05, .pc = 0x0202, .p = kP}},
      {"LDA (zp),Y across a page, pointer at 0xFF", {.y = 0x01, .pc = 0x0200, .p = kP}, {0xB1, 0xFF},
       {{0x00FF, 0xFF}, {0x0000, 0x50}, {0x5100, 0x81}},
       {R(0x0200, 0xB1), R(0x0201, 0xFF), R(0x00FF, 0xFF), R(0x0000, 0x50), R(0x5000, 0x00), R(0x5100, 0x81)},
       {.a = 0x81, .y = 0x01, .pc = 0x0202, .p = kP | N}},
      {"BIT abs", {.a = 0x01, .pc = 0x0200, .p = kP}, {0x2C, 0x02, 0x20}, {{0x2002, 0xC0}},
       {R(0x0200, 0x2C), R(0x0201, 0x02), R(0x0202, 0x20), R(0x2002, 0xC0)},
       {.a = 0x01, .pc = 0x0203, .p = kP | N | V | Z}},
  });
}

// A write cannot be undone, so the CPU spends a cycle reading at the unmended address before it
// stores. For 0x30FF + 2 that is a read at 0x3001 and a write at 0x3101. Without a crossing the
// read falls on the target itself, which the 0x55 at 0x3001 makes visible. Plain absolute and
// zero-page stores have no such read.
TEST_F(CpuBusTableTest, StoresAlwaysFixTheIndexedAddressFirst) {
  RunTable({
      {"STA zp", {.a = 0x66, .pc = 0x0200, .p = kP}, {0x85, 0x10}, {},
       {R(0x0200, 0x85), R(0x0201, 0x10), W(0x0010, 0x66)}, {.a = 0x66, .pc = 0x0202, .p = kP}},
      {"STX zp,Y wraps", {.x = 0xAB, .y = 0x02, .pc = 0x0200, .p = kP}, {0x96, 0xFF}, {},
       {R(0x0200, 0x96), R(0x0201, 0xFF), R(0x00FF, 0x00), W(0x0001, 0xAB)},
       {.x = 0xAB, .y = 0x02, .pc = 0x0202, .p = kP}},
      {"STA abs", {.a = 0x66, .pc = 0x0200, .p = kP}, {0x8D, 0x07, 0x20}, {},
       {R(0x0200, 0x8D), R(0x0201, 0x07), R(0x0202, 0x20), W(0x2007, 0x66)}, {.a = 0x66, .pc = 0x0203, .p = kP}},
      {"STA abs,X in the page still reads first", {.a = 0x66, .x = 0x01, .pc = 0x0200, .p = kP},
       {0x9D, 0x00, 0x30}, {{0x3001, 0x55}},
       {R(0x0200, 0x9D), R(0x0201, 0x00), R(0x0202, 0x30), R(0x3001, 0x55), W(0x3001, 0x66)},
       {.a = 0x66, .x = 0x01, .pc = 0x0203, .p = kP}},
      {"STA abs,Y across a page reads the uncarried address", {.a = 0x66, .y = 0x02, .pc = 0x0200, .p = kP},
       {0x99, 0xFF, 0x30}, {},
       {R(0x0200, 0x99), R(0x0201, 0xFF), R(0x0202, 0x30), R(0x3001, 0x00), W(0x3101, 0x66)},
       {.a = 0x66, .y = 0x02, .pc = 0x0203, .p = kP}},
      {"STA (zp),Y", {.a = 0x12, .y = 0x01, .pc = 0x0200, .p = kP}, {0x91, 0x20},
       {{0x0020, 0x00}, {0x0021, 0x60}},
       {R(0x0200, 0x91), R(0x0201, 0x20), R(0x0020, 0x00), R(0x0021, 0x60), R(0x6001, 0x00), W(0x6001, 0x12)},
       {.a = 0x12, .y = 0x01, .pc = 0x0202, .p = kP}},
      {"STA (zp,X)", {.a = 0x12, .x = 0x04, .pc = 0x0200, .p = kP}, {0x81, 0x20},
       {{0x0024, 0x00}, {0x0025, 0x60}},
       {R(0x0200, 0x81), R(0x0201, 0x20), R(0x0020, 0x00), R(0x0024, 0x00), R(0x0025, 0x60), W(0x6000, 0x12)},
       {.a = 0x12, .x = 0x04, .pc = 0x0202, .p = kP}},
  });
}

// The value read is written back unchanged while the new one is worked out, so a device behind the
// address sees two writes: INC of 0xFF writes 0xFF, then 0x00. Indexed by X there is also the
// early read of a store, giving 7 cycles even within the page. One-byte instructions spend their
// second cycle reading the next byte without moving the PC past it.
TEST_F(CpuBusTableTest, ReadModifyWritesWriteTheUnchangedValueFirst) {
  RunTable({
      {"INC zp", {.pc = 0x0200, .p = kP}, {0xE6, 0x10}, {{0x0010, 0xFF}},
       {R(0x0200, 0xE6), R(0x0201, 0x10), R(0x0010, 0xFF), W(0x0010, 0xFF), W(0x0010, 0x00)},
       {.pc = 0x0202, .p = kP | Z}},
      {"DEC zp,X", {.x = 0x01, .pc = 0x0200, .p = kP}, {0xD6, 0x10}, {{0x0011, 0x01}},
       {R(0x0200, 0xD6), R(0x0201, 0x10), R(0x0010, 0x00), R(0x0011, 0x01), W(0x0011, 0x01), W(0x0011, 0x00)},
       {.x = 0x01, .pc = 0x0202, .p = kP | Z}},
      {"LSR abs", {.pc = 0x0200, .p = kP}, {0x4E, 0x00, 0x20}, {{0x2000, 0x03}},
       {R(0x0200, 0x4E), R(0x0201, 0x00), R(0x0202, 0x20), R(0x2000, 0x03), W(0x2000, 0x03), W(0x2000, 0x01)},
       {.pc = 0x0203, .p = kP | C}},
      {"ASL abs,X in the page reads the address before its read", {.x = 0x01, .pc = 0x0200, .p = kP},
       {0x1E, 0x00, 0x30}, {{0x3001, 0x40}},
       {R(0x0200, 0x1E), R(0x0201, 0x00), R(0x0202, 0x30), R(0x3001, 0x40), R(0x3001, 0x40),
        W(0x3001, 0x40), W(0x3001, 0x80)},
       {.x = 0x01, .pc = 0x0203, .p = kP | N}},
      {"ROR A reads the byte behind it", {.a = 0x01, .pc = 0x0200, .p = kP | C}, {0x6A, 0x77}, {},
       {R(0x0200, 0x6A), R(0x0201, 0x77)}, {.a = 0x80, .pc = 0x0201, .p = kP | N | C}},
      {"INX reads the byte behind it", {.pc = 0x0200, .p = kP}, {0xE8, 0x77}, {},
       {R(0x0200, 0xE8), R(0x0201, 0x77)}, {.x = 0x01, .pc = 0x0201, .p = kP}},
  });
}

// A taken branch reads the byte behind it before going on. If the page changes, it also reads at
// the new low byte with the old high byte: from 0x0302 back by 0x80 the target is 0x0282, but
// 0x0382 is read first. The fetch at the target belongs to the next instruction and is not in the
// log.
TEST_F(CpuBusTableTest, Branches) {
  RunTable({
      {"BNE not taken", {.pc = 0x0200, .p = kP | Z}, {0xD0, 0x10}, {},
       {R(0x0200, 0xD0), R(0x0201, 0x10)}, {.pc = 0x0202, .p = kP | Z}},
      {"BNE taken in the page reads the next opcode", {.pc = 0x0200, .p = kP}, {0xD0, 0x10, 0xEA}, {},
       {R(0x0200, 0xD0), R(0x0201, 0x10), R(0x0202, 0xEA)}, {.pc = 0x0212, .p = kP}},
      {"BCC taken forward across a page reads the uncarried target", {.pc = 0x02F0, .p = kP}, {0x90, 0x20}, {},
       {R(0x02F0, 0x90), R(0x02F1, 0x20), R(0x02F2, 0x00), R(0x0212, 0x00)}, {.pc = 0x0312, .p = kP}},
      {"BCS taken back across a page", {.pc = 0x0300, .p = kP | C}, {0xB0, 0x80}, {},
       {R(0x0300, 0xB0), R(0x0301, 0x80), R(0x0302, 0x00), R(0x0382, 0x00)}, {.pc = 0x0282, .p = kP | C}},
  });
}

// JSR reads its last operand byte only after pushing. At 0x01FD with S = 0xFF that byte lies at
// 0x01FF, where the push has just put 0x01 over the 0x13, so the jump goes to 0x0155 and not
// 0x1355. Pulls first read the stack at the old S, and RTS reads once more at the pulled address
// before stepping past it.
TEST_F(CpuBusTableTest, JumpsSubroutinesAndTheStack) {
  RunTable({
      {"JMP abs", {.pc = 0x0200, .p = kP}, {0x4C, 0x34, 0x12}, {},
       {R(0x0200, 0x4C), R(0x0201, 0x34), R(0x0202, 0x12)}, {.pc = 0x1234, .p = kP}},
      {"JMP (10FF) takes the high byte from 1000", {.pc = 0x0200, .p = kP}, {0x6C, 0xFF, 0x10},
       {{0x10FF, 0x34}, {0x1000, 0x12}},
       {R(0x0200, 0x6C), R(0x0201, 0xFF), R(0x0202, 0x10), R(0x10FF, 0x34), R(0x1000, 0x12)},
       {.pc = 0x1234, .p = kP}},
      {"JSR pushes before it reads the target's high byte", {.s = 0xFF, .pc = 0x0200, .p = kP},
       {0x20, 0x00, 0x30}, {},
       {R(0x0200, 0x20), R(0x0201, 0x00), R(0x01FF, 0x00), W(0x01FF, 0x02), W(0x01FE, 0x02), R(0x0202, 0x30)},
       {.s = 0xFD, .pc = 0x3000, .p = kP}},
      {"JSR in the stack page reads the high byte its push overwrote", {.s = 0xFF, .pc = 0x01FD, .p = kP},
       {0x20, 0x55, 0x13}, {},
       {R(0x01FD, 0x20), R(0x01FE, 0x55), R(0x01FF, 0x13), W(0x01FF, 0x01), W(0x01FE, 0xFF), R(0x01FF, 0x01)},
       {.s = 0xFD, .pc = 0x0155, .p = kP}},
      {"RTS", {.s = 0xFD, .pc = 0x3000, .p = kP}, {0x60, 0x77}, {{0x01FE, 0x02}, {0x01FF, 0x02}},
       {R(0x3000, 0x60), R(0x3001, 0x77), R(0x01FD, 0x00), R(0x01FE, 0x02), R(0x01FF, 0x02), R(0x0202, 0x00)},
       {.s = 0xFF, .pc = 0x0203, .p = kP}},
      {"RTI: P, then PC", {.s = 0xFC, .pc = 0x9000, .p = kP | I}, {0x40, 0x77},
       {{0x01FD, 0x1B}, {0x01FE, 0x02}, {0x01FF, 0x02}},
       {R(0x9000, 0x40), R(0x9001, 0x77), R(0x01FC, 0x00), R(0x01FD, 0x1B), R(0x01FE, 0x02), R(0x01FF, 0x02)},
       {.s = 0xFF, .pc = 0x0202, .p = kP | D | Z | C}},
      {"BRK: its signature read, PC + 2 and P with B pushed, then the vector", {.s = 0xFF, .pc = 0x0200, .p = kP | C},
       {0x00, 0xEA}, {{0xFFFE, 0x00}, {0xFFFF, 0x90}},
       {R(0x0200, 0x00), R(0x0201, 0xEA), W(0x01FF, 0x02), W(0x01FE, 0x02), W(0x01FD, 0x31), R(0xFFFE, 0x00),
        R(0xFFFF, 0x90)},
       {.s = 0xFC, .pc = 0x9000, .p = kP | I | C}},
      {"PHA", {.a = 0x99, .s = 0xFF, .pc = 0x0200, .p = kP}, {0x48, 0x77}, {},
       {R(0x0200, 0x48), R(0x0201, 0x77), W(0x01FF, 0x99)}, {.a = 0x99, .s = 0xFE, .pc = 0x0201, .p = kP}},
      {"PHP pushes B and bit 5", {.s = 0xFF, .pc = 0x0200, .p = kP | N}, {0x08, 0x77}, {},
       {R(0x0200, 0x08), R(0x0201, 0x77), W(0x01FF, 0xB0)}, {.s = 0xFE, .pc = 0x0201, .p = kP | N}},
      {"PLA", {.s = 0xFE, .pc = 0x0200, .p = kP}, {0x68, 0x77}, {{0x01FF, 0x80}},
       {R(0x0200, 0x68), R(0x0201, 0x77), R(0x01FE, 0x00), R(0x01FF, 0x80)},
       {.a = 0x80, .s = 0xFF, .pc = 0x0201, .p = kP | N}},
      {"PLP", {.s = 0xFE, .pc = 0x0200, .p = kP}, {0x28, 0x77}, {{0x01FF, 0xFF}},
       {R(0x0200, 0x28), R(0x0201, 0x77), R(0x01FE, 0x00), R(0x01FF, 0xFF)},
       {.s = 0xFF, .pc = 0x0201, .p = 0xEF}},
  });
}

// The 23 indexed reads that take a cycle more when the index carries into
// the high byte: each across a page, reading the uncarried address first.
TEST_F(CpuBusTableTest, EveryIndexedReadTakesACycleMoreAcrossAPage) {
  struct Row {
    const char* what;
    uint8_t opcode;
    bool indirect;  // (zp),Y, else abs,X or abs,Y
    // Which register carries the index of 0x20; the other is left at 0. An opcode that used the
    // wrong one would read 0x30F0 without crossing, and its log would not match.
    bool by_x;
  };
  const Row rows[] = {
      {"ORA abs,X", 0x1D, false, true},  {"ORA abs,Y", 0x19, false, false}, {"ORA (zp),Y", 0x11, true, false},
      {"AND abs,X", 0x3D, false, true},  {"AND abs,Y", 0x39, false, false}, {"AND (zp),Y", 0x31, true, false},
      {"EOR abs,X", 0x5D, false, true},  {"EOR abs,Y", 0x59, false, false}, {"EOR (zp),Y", 0x51, true, false},
      {"ADC abs,X", 0x7D, false, true},  {"ADC abs,Y", 0x79, false, false}, {"ADC (zp),Y", 0x71, true, false},
      {"LDA abs,X", 0xBD, false, true},  {"LDA abs,Y", 0xB9, false, false}, {"LDA (zp),Y", 0xB1, true, false},
      {"LDX abs,Y", 0xBE, false, false}, {"LDY abs,X", 0xBC, false, true},  {"CMP abs,X", 0xDD, false, true},
      {"CMP abs,Y", 0xD9, false, false}, {"CMP (zp),Y", 0xD1, true, false}, {"SBC abs,X", 0xFD, false, true},
      {"SBC abs,Y", 0xF9, false, false}, {"SBC (zp),Y", 0xF1, true, false},
  };
  // Catches a row lost or added by accident at compile time.
  static_assert(std::size(rows) == 23);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PowerOn();
    // The base 0x30F0 plus 0x20 lands at 0x3110, its uncarried address 0x3010.
    std::vector<BusCycle> expected = {R(0x0200, row.opcode)};
    // Both forms arrive at the base 0x30F0, one through a pointer at 0x40 and one from the operand
    // itself. The pointer costs one read more, so the expected log ends up with 6 entries here and
    // 5 in the other case.
    if (row.indirect) {
      Load(0x0200, {row.opcode, 0x40});
      Load(0x0040, {0xF0, 0x30});
      expected.insert(expected.end(), {R(0x0201, 0x40), R(0x0040, 0xF0), R(0x0041, 0x30)});
    } else {
      Load(0x0200, {row.opcode, 0xF0, 0x30});
      expected.insert(expected.end(), {R(0x0201, 0xF0), R(0x0202, 0x30)});
    }
    // Different values at the two addresses let the log show which was read first. Only the
    // accesses and their number are checked; what each operation leaves in A and the flags is not.
    memory_[0x3010] = 0xEE;
    memory_[0x3110] = 0x01;
    expected.insert(expected.end(), {R(0x3010, 0xEE), R(0x3110, 0x01)});
    cpu_.set_registers({.a = 0x10, .x = static_cast<uint8_t>(row.by_x ? 0x20 : 0),
                        .y = static_cast<uint8_t>(row.by_x ? 0 : 0x20), .s = 0xFF, .pc = 0x0200, .p = kP});
    cpu_.Step();
    EXPECT_EQ(bus_, expected);
    EXPECT_EQ(cpu_.cycles(), expected.size());
  }
}

// When an interrupt is taken: a program at 0x0200, the IRQ line up from its
// first cycle or an NMI at a given cycle (LDA $3000 loads 0: Z), and where the handler's sequence finds
// the program (the PC and P it pushes) and at which cycle it begins.
TEST_F(CpuBusTest, InterruptsAreTakenWhereTheChipPollsThem) {
  struct Case {
    std::string what;
    std::vector<uint8_t> program;
    uint8_t p;
    bool irq;
    uint64_t nmi_at;  // when there is no IRQ
    uint16_t vector_used;
    uint16_t pushed_pc;
    uint8_t pushed_p;
    // The cycle count before the step that ends in a handler. For the BRK rows this is 0, since
    // the BRK is itself the sequence.
    uint64_t sequence_at;
    bool nmi_follows = false;  // an NMI still waits behind the handler's first instruction
  };
  // All bits set, a cycle number that no row uses, so it can stand for no NMI.
  constexpr uint64_t kNoNmi = ~uint64_t{0};
  const std::vector<Case> cases = {
      {"CLI: one more instruction before the IRQ it lets in", {0x58, 0xEA, 0xEA}, kP | I, true, kNoNmi,
       kIrqVector, 0x0202, 0x20, 4},
      {"SEI: the IRQ is still taken behind it, with I pushed set", {0x78, 0xEA}, kP, true, kNoNmi,
       kIrqVector, 0x0201, 0x24, 2},
      {"PLP clearing I: one more instruction", {0x28, 0xEA, 0xEA}, kP | I, true, kNoNmi, kIrqVector, 0x0202,
       0x20, 6},
      {"an NMI in an instruction's next-to-last cycle: behind it", {0xAD, 0x00, 0x30, 0xEA}, kP, false, 2,
       kNmiVector, 0x0203, 0x22, 4},
      {"an NMI in an instruction's last cycle: behind the next", {0xAD, 0x00, 0x30, 0xEA}, kP, false, 3,
       kNmiVector, 0x0204, 0x22, 6},
      {"an NMI in a taken branch's second cycle, in its page: behind the next", {0xD0, 0x00, 0xEA, 0xEA}, kP,
       false, 1,
       kNmiVector, 0x0203, 0x20, 5},
      {"an NMI in a page-crossing branch's next-to-last cycle: behind it", {}, kP, false, 2, kNmiVector, 0x0300,
       0x20, 4},
      {"an NMI by a BRK's fourth cycle takes its vector, the pushes stay the BRK's", {0x00, 0xEA}, kP, false, 3,
       kNmiVector, 0x0202, 0x30, 0},
      {"an NMI in a BRK's fifth cycle waits for the handler's first instruction", {0x00, 0xEA}, kP, false, 4,
       kIrqVector, 0x0202, 0x30, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PowerOn();
    Load(0xFFFA, {0x00, 0x70, 0x00, 0x80, 0x00, 0x60});  // NMI 7000, IRQ 6000
    // Both handlers begin with a NOP, so a step inside one moves the PC on by exactly one; the
    // zeroed memory would otherwise read as BRK.
    Load(0x6000, {0xEA});
    Load(0x7000, {0xEA});
    uint16_t pc = 0x0200;
    // An empty program stands for the page-crossing branch, which has to sit at the end of page 2
    // and not at 0x0200. The Load after this block then has nothing to store.
    if (c.program.empty()) {
      pc = 0x02FD;  // BNE +1 from 02FD lands at 0300
      Load(pc, {0xD0, 0x01, 0xEA, 0xEA});
    }
    Load(pc, c.program);
    memory_[0x01FF] = 0x20;  // what PLP takes: I clear
    // PLP (0x28) needs S = 0xFE so that it pulls the byte placed at 0x01FF; the other programs
    // start with an empty stack. Either way S is 0xFF when the sequence begins. The test for an
    // empty program has to come first, since there is no first byte to look at in that case.
    cpu_.set_registers({.s = static_cast<uint8_t>(c.program.empty() || c.program[0] != 0x28 ? 0xFF : 0xFE),
                        .pc = pc, .p = c.p});
    if (c.irq) cpu_.SetIrqLine(true);
    // The cycle is given in advance, which lets an NMI fall in the middle of an instruction
    // although the test can only act between steps.
    if (c.nmi_at != kNoNmi) cpu_.Nmi(c.nmi_at);
    // Step until a handler is reached; the step that got there began the sequence.
    uint64_t sequence_at = 0;
    bool found = false;
    // Eight steps are more than any row needs; the bound keeps a lost interrupt from looping on,
    // and the assertion after the loop reports it.
    for (int i = 0; i < 8 && !found; ++i) {
      // Taken before the step, because once the handler's address shows in the PC the seven cycles
      // of the sequence have already been counted.
      const uint64_t start = cpu_.cycles();
      cpu_.Step();
      found = cpu_.registers().pc == 0x6000 || cpu_.registers().pc == 0x7000;
      sequence_at = start;
    }
    ASSERT_TRUE(found);
    const uint8_t s = cpu_.registers().s;
    EXPECT_EQ(cpu_.registers().pc, c.vector_used == kNmiVector ? 0x7000 : 0x6000);
    // The sequence pushed PC high, PC low and P, so P lies just above S. With S = 0xFC these are
    // 0x01FF, 0x01FE and 0x01FD. The casts keep the offset within page 1, as S + 1 is computed as
    // an int and would not wrap by itself.
    EXPECT_EQ(memory_[0x0100 + static_cast<uint8_t>(s + 1)], c.pushed_p);
    EXPECT_EQ(memory_[0x0100 + static_cast<uint8_t>(s + 2)] | memory_[0x0100 + static_cast<uint8_t>(s + 3)] << 8,
              c.pushed_pc);
    EXPECT_EQ(sequence_at, c.sequence_at);
    // The NMI came too late to change the BRK's vector, but must not be lost: the NOP at 0x6000
    // runs, and the step after it enters the NMI handler.
    if (c.nmi_follows) {
      cpu_.Step();
      EXPECT_EQ(cpu_.registers().pc, 0x6001) << "the handler's first instruction";
      cpu_.Step();
      EXPECT_EQ(cpu_.registers().pc, 0x7000) << "then the NMI";
    }
  }
}

}  // namespace
}  // namespace board
