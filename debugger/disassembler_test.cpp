/*
 * Checks the disassembler by its visible result: each test hands it bytes and an address, then
 * reads the line back from the screen's cells. One test runs all 256 opcodes against a separate
 * instruction list; the others pin down exact lines, consecutive instructions, short input and
 * address wrap. The fixture builds a virtual PC with a screen and the console on it. A finished
 * line is scrolled at once, so it is looked for on row 19, while the command row, 20, is blank
 * again.
 */
#include "debugger/disassembler.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "debugger/opcode_table.h"
#include "platform/hardware/clock.h"
#include "platform/pc/pc.h"

namespace debugger {
namespace {

// The addressing modes as the 6502's reference card lists them, with the
// operand as the debugger shows it for the operand bytes 12 34.
enum class Mode { kImp, kAcc, kImm, kZp, kZpx, kZpy, kAbs, kAbx, kAby, kIzx, kIzy, kInd, kRel };

// What a mode contributes to the line: the length counts the opcode too, and the operand is empty
// when the mode shows none.
struct ModeText {
  int length;
  std::string operand;  // for operand bytes 12 34 at address 1000
};

ModeText TextOf(Mode mode) {
  switch (mode) {
    case Mode::kImp: return {1, ""};
    case Mode::kAcc: return {1, "A"};
    case Mode::kImm: return {2, "#12"};
    case Mode::kZp: return {2, "12"};
    case Mode::kZpx: return {2, "12,X"};
    case Mode::kZpy: return {2, "12,Y"};
    // The low byte comes first in memory, so 12 34 is shown as 3412.
    case Mode::kAbs: return {3, "3412"};
    case Mode::kAbx: return {3, "3412,X"};
    case Mode::kAby: return {3, "3412,Y"};
    case Mode::kIzx: return {2, "(12,X)"};
    case Mode::kIzy: return {2, "(12),Y"};
    case Mode::kInd: return {3, "(3412)"};
    // The offset counts from the address after the branch. It is positive here; backward branches
    // are among the example lines.
    case Mode::kRel: return {2, "1014"};  // 1000 + 2 + 12
  }
  // Each enumerator has returned by now; this only gives the function a value on its last path.
  return {0, ""};
}

// The documented instruction set, mnemonic by mnemonic.
struct Instruction {
  const char* mnemonic;
  std::vector<std::pair<uint8_t, Mode>> opcodes;
};
using enum Mode;
const Instruction kInstructionSet[] = {
    {"ADC", {{0x69, kImm}, {0x65, kZp}, {0x75, kZpx}, {0x6D, kAbs}, {0x7D, kAbx}, {0x79, kAby}, {0x61, kIzx}, {0x71, kIzy}}},
    {"AND", {{0x29, kImm}, {0x25, kZp}, {0x35, kZpx}, {0x2D, kAbs}, {0x3D, kAbx}, {0x39, kAby}, {0x21, kIzx}, {0x31, kIzy}}},
    {"ASL", {{0x0A, kAcc}, {0x06, kZp}, {0x16, kZpx}, {0x0E, kAbs}, {0x1E, kAbx}}},
    {"BCC", {{0x90, kRel}}},
    {"BCS", {{0xB0, kRel}}},
    {"BEQ", {{0xF0, kRel}}},
    {"BIT", {{0x24, kZp}, {0x2C, kAbs}}},
    {"BMI", {{0x30, kRel}}},
    {"BNE", {{0xD0, kRel}}},
    {"BPL", {{0x10, kRel}}},
    {"BRK", {{0x00, kImp}}},
    {"BVC", {{0x50, kRel}}},
    {"BVS", {{0x70, kRel}}},
    {"CLC", {{0x18, kImp}}},
    {"CLD", {{0xD8, kImp}}},
    {"CLI", {{0x58, kImp}}},
    {"CLV", {{0xB8, kImp}}},
    {"CMP", {{0xC9, kImm}, {0xC5, kZp}, {0xD5, kZpx}, {0xCD, kAbs}, {0xDD, kAbx}, {0xD9, kAby}, {0xC1, kIzx}, {0xD1, kIzy}}},
    {"CPX", {{0xE0, kImm}, {0xE4, kZp}, {0xEC, kAbs}}},
    {"CPY", {{0xC0, kImm}, {0xC4, kZp}, {0xCC, kAbs}}},
    {"DEC", {{0xC6, kZp}, {0xD6, kZpx}, {0xCE, kAbs}, {0xDE, kAbx}}},
    {"DEX", {{0xCA, kImp}}},
    {"DEY", {{0x88, kImp}}},
    {"EOR", {{0x49, kImm}, {0x45, kZp}, {0x55, kZpx}, {0x4D, kAbs}, {0x5D, kAbx}, {0x59, kAby}, {0x41, kIzx}, {0x51, kIzy}}},
    {"INC", {{0xE6, kZp}, {0xF6, kZpx}, {0xEE, kAbs}, {0xFE, kAbx}}},
    {"INX", {{0xE8, kImp}}},
    {"INY", {{0xC8, kImp}}},
    {"JMP", {{0x4C, kAbs}, {0x6C, kInd}}},
    {"JSR", {{0x20, kAbs}}},
    {"LDA", {{0xA9, kImm}, {0xA5, kZp}, {0xB5, kZpx}, {0xAD, kAbs}, {0xBD, kAbx}, {0xB9, kAby}, {0xA1, kIzx}, {0xB1, kIzy}}},
    {"LDX", {{0xA2, kImm}, {0xA6, kZp}, {0xB6, kZpy}, {0xAE, kAbs}, {0xBE, kAby}}},
    {"LDY", {{0xA0, kImm}, {0xA4, kZp}, {0xB4, kZpx}, {0xAC, kAbs}, {0xBC, kAbx}}},
    {"LSR", {{0x4A, kAcc}, {0x46, kZp}, {0x56, kZpx}, {0x4E, kAbs}, {0x5E, kAbx}}},
    {"NOP", {{0xEA, kImp}}},
    {"ORA", {{0x09, kImm}, {0x05, kZp}, {0x15, kZpx}, {0x0D, kAbs}, {0x1D, kAbx}, {0x19, kAby}, {0x01, kIzx}, {0x11, kIzy}}},
    {"PHA", {{0x48, kImp}}},
    {"PHP", {{0x08, kImp}}},
    {"PLA", {{0x68, kImp}}},
    {"PLP", {{0x28, kImp}}},
    {"ROL", {{0x2A, kAcc}, {0x26, kZp}, {0x36, kZpx}, {0x2E, kAbs}, {0x3E, kAbx}}},
    {"ROR", {{0x6A, kAcc}, {0x66, kZp}, {0x76, kZpx}, {0x6E, kAbs}, {0x7E, kAbx}}},
    {"RTI", {{0x40, kImp}}},
    {"RTS", {{0x60, kImp}}},
    {"SBC", {{0xE9, kImm}, {0xE5, kZp}, {0xF5, kZpx}, {0xED, kAbs}, {0xFD, kAbx}, {0xF9, kAby}, {0xE1, kIzx}, {0xF1, kIzy}}},
    {"SEC", {{0x38, kImp}}},
    {"SED", {{0xF8, kImp}}},
    {"SEI", {{0x78, kImp}}},
    {"STA", {{0x85, kZp}, {0x95, kZpx}, {0x8D, kAbs}, {0x9D, kAbx}, {0x99, kAby}, {0x81, kIzx}, {0x91, kIzy}}},
    {"STX", {{0x86, kZp}, {0x96, kZpy}, {0x8E, kAbs}}},
    {"STY", {{0x84, kZp}, {0x94, kZpx}, {0x8C, kAbs}}},
    {"TAX", {{0xAA, kImp}}},
    {"TAY", {{0xA8, kImp}}},
    {"TSX", {{0xBA, kImp}}},
    {"TXA", {{0x8A, kImp}}},
    {"TXS", {{0x9A, kImp}}},
    {"TYA", {{0x98, kImp}}},
};

// A line as the console shows it: padded to 80 columns.
std::string Line(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Takes the digits from the highest down: with 4 digits the shifts are 12, 8, 4 and 0, so 0x182
// becomes "0182". Bits above the digits asked for are dropped.
std::string Hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
  return text;
}

// "address: bytes", the mnemonic from column 16, the operand from column 24.
std::string Expected(uint16_t address, const std::vector<uint8_t>& bytes, const std::string& mnemonic,
                     const std::string& operand) {
  std::string text = Hex(address, 4) + ": ";
  for (uint8_t byte : bytes) text += Hex(byte, 2);
  // Only ever pads: the address part takes 6 characters and three bytes take 6 more, which makes
  // 12 at most.
  text.resize(16, ' ');
  text += mnemonic;
  if (!operand.empty()) {
    // A three-letter mnemonic ends at 19, so five blanks follow it.
    text.resize(24, ' ');
    text += operand;
  }
  return Line(text);
}

class DisassemblerTest : public ::testing::Test {
 protected:
  DisassemblerTest() { screen.SetVideoMode(); }

  std::string Row(int row) {
    std::string text;
    // A cell is a character followed by its attribute; only the character is read, so colours are
    // not compared.
    for (int c = 0; c < console::kColumns; ++c) text += static_cast<char>(*screen.Cell(console::Pos(row, c)));
    return text;
  }
  // Disassembles one instruction at `address`; its line, scrolled, stands on row 19.
  Disassembled One(const std::vector<uint8_t>& bytes, uint16_t address, uint16_t available = 0xFFFF) {
    // 0xFFFF means that no limit was given and the whole vector counts. An explicit 0 is passed on
    // as 0, which the test for short input needs.
    if (available == 0xFFFF) available = static_cast<uint16_t>(bytes.size());
    // No symbol table is passed, so nothing follows the operand. The result's next points into the
    // caller's vector, which must outlive it.
    return DisassembleOne(debug_console, bytes.data(), available, address);
  }

  // Each member is built from the one before it, so the order of declaration must stay.
  platform::VirtualClock clock;
  platform::Pc pc{clock, {}};
  console::Screen screen{pc};
  DebugConsole debug_console{screen};
};

TEST_F(DisassemblerTest, EveryOpcodeAgainstTheInstructionSet) {
  std::map<uint8_t, std::pair<std::string, Mode>> documented;
  for (const Instruction& instruction : kInstructionSet) {
    for (const auto& [opcode, mode] : instruction.opcodes) documented[opcode] = {instruction.mnemonic, mode};
  }
  // An opcode entered twice would overwrite its first entry and bring the count below 151.
  ASSERT_EQ(documented.size(), 151u);

  for (int opcode = 0; opcode < 256; ++opcode) {
    SCOPED_TRACE("opcode " + Hex(opcode, 2));
    // Two operand bytes follow each opcode, enough for the longest instruction; the shorter ones
    // must leave the rest alone.
    const std::vector<uint8_t> bytes = {static_cast<uint8_t>(opcode), 0x12, 0x34};
    const auto found = documented.find(static_cast<uint8_t>(opcode));
    // An undocumented opcode takes a single byte, so a listing goes on with the byte right behind
    // it.
    const std::string mnemonic = found == documented.end() ? "???" : found->second.first;
    const ModeText mode = found == documented.end() ? ModeText{1, ""} : TextOf(found->second.second);

    const Disassembled result = One(bytes, 0x1000);
    ASSERT_TRUE(result.ok);
    // Pointer, bytes left and address must move together: for A9 12 34 they end at offset 2, 1
    // byte and 1002.
    EXPECT_EQ(result.next - bytes.data(), mode.length);
    EXPECT_EQ(result.left, 3 - mode.length);
    EXPECT_EQ(result.address, 0x1000 + mode.length);
    EXPECT_EQ(LengthOf(OperandFormatTable[opcode]), mode.length);
    const std::vector<uint8_t> shown(bytes.begin(), bytes.begin() + mode.length);
    EXPECT_EQ(Row(19), Expected(0x1000, shown, mnemonic, mode.operand));
    EXPECT_EQ(Row(20), Line("")) << "the command row is blank again";
  }
}

TEST_F(DisassemblerTest, TheExamplesCellForCell) {
  struct Case {
    uint16_t address;
    std::vector<uint8_t> bytes;
    const char* line;
  };
  // The branches cover both signs and both wraps: C005 + 2 - 7 = C000, FFFE + 2 + 5 passes FFFF
  // and gives 0005, and 0002 + 2 - 6 falls below zero and gives FFFE. B6 and 96 are the two
  // zero-page opcodes indexed by Y.
  const Case cases[] = {
      {0xC000, {0xA9, 0x00}, "C000: A900      LDA     #00"},
      {0xC002, {0x8D, 0x00, 0x20}, "C002: 8D0020    STA     2000"},
      {0xC005, {0xD0, 0xF9}, "C005: D0F9      BNE     C000"},
      {0xC007, {0xB1, 0x10}, "C007: B110      LDA     (10),Y"},
      {0xC009, {0xA1, 0x10}, "C009: A110      LDA     (10,X)"},
      {0xC00B, {0x0A}, "C00B: 0A        ASL     A"},
      {0xC00C, {0x02}, "C00C: 02        ???"},
      {0xC00D, {0x6C, 0xFC, 0xFF}, "C00D: 6CFCFF    JMP     (FFFC)"},
      {0xC010, {0xBD, 0x34, 0x12}, "C010: BD3412    LDA     1234,X"},
      {0xFFFE, {0x10, 0x05}, "FFFE: 1005      BPL     0005"},
      {0x0200, {0xD0, 0x80}, "0200: D080      BNE     0182"},
      {0x0010, {0xF0, 0xF0}, "0010: F0F0      BEQ     0002"},
      {0x0002, {0x90, 0xFA}, "0002: 90FA      BCC     FFFE"},
      {0x4000, {0xB6, 0x80}, "4000: B680      LDX     80,Y"},
      {0x4000, {0x96, 0x81}, "4000: 9681      STX     81,Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A failure has to end the test here, because row 19 would still show the line of the case
    // before.
    ASSERT_TRUE(One(c.bytes, c.address).ok);
    EXPECT_EQ(Row(19), Line(c.line));
  }
}

TEST_F(DisassemblerTest, BytesShownAreOnlyTheInstructions) {
  // Two instructions from one buffer: the second starts at the byte after the first.
  const std::vector<uint8_t> bytes = {0x02, 0xA9, 0x07, 0xEA};
  // 02 takes one byte, so three are left from 8001 on.
  Disassembled result = One(bytes, 0x8000);
  // The fields of one result are the arguments of the next call, which is how a caller walks
  // through a buffer.
  result = DisassembleOne(debug_console, result.next, result.left, result.address);
  ASSERT_TRUE(result.ok);
  // The first line has been scrolled twice and the second once, so they stand in order on rows 18
  // and 19.
  EXPECT_EQ(Row(18), Line("8000: 02        ???"));
  EXPECT_EQ(Row(19), Line("8001: A907      LDA     #07"));
  EXPECT_EQ(result.address, 0x8003);
  // The EA at the end has not been touched.
  EXPECT_EQ(result.left, 1);
}

TEST_F(DisassemblerTest, TooFewBytesWriteNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // The count the disassembler is told, which may be smaller than the vector.
    uint16_t available;
    bool ok;
  };
  const Case cases[] = {
      {"no byte at all", {0xEA}, 0, false},
      {"one byte for a one-byte instruction", {0xEA}, 1, true},
      {"one byte for a two-byte instruction", {0xA9, 0x00}, 1, false},
      {"two bytes for a three-byte instruction", {0x4C, 0x00, 0x80}, 2, false},
      {"three bytes for a three-byte instruction", {0x4C, 0x00, 0x80}, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A scroll would carry this marker up to row 18. It covers just ten cells, and an accepted
    // case before it may have left text behind them, so only those ten are compared below.
    screen.WriteString(console::Pos(19, 0), "transcript");
    const Disassembled result = One(c.bytes, 0xFFF0, c.available);
    EXPECT_EQ(result.ok, c.ok);
    if (!c.ok) {
      // A refused call hands its inputs back, so the caller still knows where the listing stopped.
      EXPECT_EQ(result.next, c.bytes.data());
      EXPECT_EQ(result.left, c.available);
      EXPECT_EQ(result.address, 0xFFF0);
      EXPECT_EQ(Row(19).substr(0, 10), "transcript") << "nothing scrolled";
      EXPECT_EQ(Row(20), Line("")) << "nothing written";
    }
  }
}

TEST_F(DisassemblerTest, TheAddressAfterTheLastInstructionWraps) {
  const std::vector<uint8_t> bytes = {0x20, 0x00, 0xC0};
  // FFFE + 3 is 10001, kept to 16 bits as 0001. The bytes come from the vector, so the wrap
  // affects only the address.
  const Disassembled result = One(bytes, 0xFFFE);
  EXPECT_EQ(Row(19), Line("FFFE: 2000C0    JSR     C000"));
  EXPECT_EQ(result.address, 0x0001);
}

}  // namespace
}  // namespace debugger
