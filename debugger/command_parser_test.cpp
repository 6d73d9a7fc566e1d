/*
 * Checks the hexadecimal scanners and the command line parser with tables of typed texts and
 * expected results. The first test runs each text through the word or the byte scanner and
 * compares success, value and the place where the scan stopped. The second parses whole lines and
 * compares the command first, then just the fields that carry meaning for that command. Small
 * builder functions make the expected results, so that a table row reads like the command it
 * describes. A new rule, or a change in the order of the rules, needs rows here for the lines that
 * two rules could both claim.
 */
#include "debugger/command_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "debugger/hex_scan.h"

namespace debugger {
namespace {

// The result points into the string's own characters, so the string must outlive the scan. The
// cases tables do that for their rows.
ScanPosition Scan(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint16_t>(text.size())};
}

// Widens a byte result to a word result, so that one loop can check both scanners with the same
// expectations.
HexWord AsWord(const HexByte& byte) { return {byte.ok, byte.value, byte.position}; }

// A word, or a byte (a word of at most FF), and where the scan stopped.
TEST(HexScan, ValuesAndWhereTheNumberEnds) {
  enum class Scanner { kWord, kByte };
  struct Case {
    const char* what;
    Scanner scanner;
    std::string text;
    bool ok;
    uint16_t value;
    int stopped_at;  // characters consumed
  };
  using enum Scanner;
  const Case cases[] = {
      {"nothing to scan", kWord, "", false, 0, 0},
      {"blanks only", kWord, "   ", false, 0, 3},
      {"a zero", kWord, "0", true, 0, 1},
      {"zeros only, up to the end", kWord, "0000000", true, 0, 7},
      {"blanks and zeros before the digits", kWord, "  0000000001", true, 0x0001, 12},
      {"four significant digits", kWord, "ffff", true, 0xFFFF, 4},
      {"lower and upper case", kWord, "aBcD", true, 0xABCD, 4},
      {"a fifth significant digit fails after it", kWord, "12345", false, 0, 5},
      {"zeros do not count as significant", kWord, "0012345", false, 0, 7},
      {"ends at a non-digit, which stays", kWord, "12=5", true, 0x12, 2},
      {"ends at a blank", kWord, "1234 zz", true, 0x1234, 4},
      {"no digit before the non-digit", kWord, "=5", false, 0, 0},
      {"blanks, then no digit", kWord, "  G", false, 0, 2},
      {"a letter after F is no digit", kWord, "FG", true, 0xF, 1},
      {"zeros then a non-digit", kWord, "00?", true, 0, 2},
      {"a byte", kByte, " 05x", true, 0x05, 3},
      {"FF is the largest byte", kByte, "0FF", true, 0xFF, 3},
      {"100 is too large, and fails where it ended", kByte, "100=", false, 0, 3},
      {"the word's own failure", kByte, "=12", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScanPosition start = Scan(c.text);
    // The start position is kept apart from the result, because the number of characters consumed
    // is measured from it.
    const HexWord scanned = c.scanner == kWord ? ParseHexWord(start) : AsWord(ParseHexByte(start));
    EXPECT_EQ(scanned.ok, c.ok);
    // The value is compared on success only; after a failure the test promises nothing about it.
    if (c.ok) {
      EXPECT_EQ(scanned.value, c.value);
    }
    // The stop position is checked after failures too, since the parser looks for its "=" where a
    // failed scan ended. For "100=" as a byte that is 3 characters in.
    EXPECT_EQ(scanned.position.next - start.next, c.stopped_at);
    // The pointer and the remaining length must move together: "12=5" stops after 2 characters
    // with 2 left.
    EXPECT_EQ(scanned.position.left, c.text.size() - c.stopped_at);
  }
}

constexpr MemorySpace kProgram = MemorySpace::kProgram;
constexpr MemorySpace kVideo = MemorySpace::kVideo;

// Its fields follow the order of ParsedLine and start from the same defaults, so a builder names
// only what its command sets. The builders fill it by position, so a field added in the middle
// shifts their values.
struct Expected {
  DebugCommand command;
  bool address_ok = true;
  bool has_address = false;
  MemorySpace space = kProgram;
  uint16_t address = 0;
  uint16_t value = 0;
  Register target = Register::kA;
};

Expected Command(DebugCommand command) { return {command}; }
Expected ShowByte(MemorySpace space, uint16_t address) {
  return {DebugCommand::kShowByte, true, true, space, address};
}
// The has_address flag is false although there is an address, because the parser sets that flag
// for show byte, G, U and D only.
Expected SetByte(MemorySpace space, uint16_t address, uint8_t value) {
  return {DebugCommand::kSetByte, true, false, space, address, value};
}
Expected WithAddress(DebugCommand command, uint16_t address) { return {command, true, true, kProgram, address}; }
// The command's line is shown, then "Huh?" after an empty line.
Expected AddressFails(DebugCommand command, MemorySpace space = kProgram) {
  // An address was typed but did not scan, so has_address is true and address_ok false. The
  // address stays at 0 and is not compared.
  return {command, false, true, space};
}
// The value is a word because P takes four digits; the other registers are limited to a byte by
// the parser.
Expected SetRegister(Register target, uint16_t value) {
  return {DebugCommand::kSetRegister, true, false, kProgram, 0, value, target};
}
const Expected kHuh = Command(DebugCommand::kHuh);
const Expected kNothing = Command(DebugCommand::kNone);

// Many rows pin down which rule wins when a line fits more than one. D=5 sets the byte at 000D,
// while D alone dumps; A=12 sets a register, while AB=12 sets the byte at 00AB.
TEST(ParseCommandLine, EveryRuleInItsOrder) {
  struct Case {
    const char* what;
    std::string typed;
    Expected expected;
  };
  const Case cases[] = {
      {"an empty line", "", kNothing},
      {"blanks only", "     ", kNothing},
      {"H", "H", kNothing},
      {"HELP", "HELP", kNothing},
      {"lower-case h", "h", kNothing},
      {"R", "R", Command(DebugCommand::kShowRegisters)},
      {"R whatever follows", "RXYZ", Command(DebugCommand::kShowRegisters)},
      {"leading blanks dropped", "   r", Command(DebugCommand::kShowRegisters)},

      {"show byte at 0", "0?", ShowByte(kProgram, 0x0000)},
      {"leading zeros", "0000000001?", ShowByte(kProgram, 0x0001)},
      {"lower-case address", "ffff?", ShowByte(kProgram, 0xFFFF)},
      {"five significant digits", "12345?", AddressFails(DebugCommand::kShowByte)},
      {"only the first number counts", "1234 zz?", ShowByte(kProgram, 0x1234)},
      {"a lone question mark", "?", AddressFails(DebugCommand::kShowByte)},
      {"D and a question mark is an address", "D12?", ShowByte(kProgram, 0x0D12)},
      {"trailing blanks after the question mark", "1234?  ", ShowByte(kProgram, 0x1234)},

      {"set byte", "1234=5", SetByte(kProgram, 0x1234, 0x05)},
      {"set byte, blanks round the =", "1234 = 05", SetByte(kProgram, 0x1234, 0x05)},
      {"set byte, whatever follows the value", "1234=5xyz", SetByte(kProgram, 0x1234, 0x05)},
      {"set byte without a value", "1234=", kHuh},
      {"set byte, value above FF", "1234=100", kHuh},
      {"two numbers before the =", "12 34=5", kHuh},
      {"AB= is an address", "AB=12", SetByte(kProgram, 0x00AB, 0x12)},
      {"A0= is an address", "A0=12", SetByte(kProgram, 0x00A0, 0x12)},
      {"B= is an address", "B=12", SetByte(kProgram, 0x000B, 0x12)},
      {"D= is an address", "D=5", SetByte(kProgram, 0x000D, 0x05)},

      {"register A", "A=12", SetRegister(Register::kA, 0x12)},
      {"register a, lower case", "a=12", SetRegister(Register::kA, 0x12)},
      {"register A, a blank before the =", "A =12", SetRegister(Register::kA, 0x12)},
      {"register F", "F=34", SetRegister(Register::kF, 0x34)},
      {"register F, a blank before the =", "F =34", SetRegister(Register::kF, 0x34)},
      {"register X", "X=01", SetRegister(Register::kX, 0x01)},
      {"register Y", "y=FF", SetRegister(Register::kY, 0xFF)},
      {"the stack pointer", "S=FF", SetRegister(Register::kS, 0xFF)},
      {"the program counter", "P=C000", SetRegister(Register::kP, 0xC000)},
      {"the program counter, five digits", "P=10000", kHuh},
      {"a byte register above FF", "X=100", kHuh},
      {"no such register", "Q=1", kHuh},
      {"a register without =", "X 12", kHuh},
      {"a register without a value", "X=", kHuh},
      {"too short for a register", "A=", kHuh},

      {"show video byte", "V1234?", ShowByte(kVideo, 0x1234)},
      {"show video byte, lower case and a blank", "v 1234?", ShowByte(kVideo, 0x1234)},
      {"show video byte, no address", "V?", AddressFails(DebugCommand::kShowByte, kVideo)},
      {"set video byte", "V12=3", SetByte(kVideo, 0x0012, 0x03)},
      {"set video byte without an address", "V=3", kHuh},
      {"no video dump", "VD1234", kHuh},
      {"no video listing", "VU100", kHuh},

      {"go", "G", Command(DebugCommand::kGo)},
      {"go, a trailing blank dropped", "G ", Command(DebugCommand::kGo)},
      {"go to", "GC000", WithAddress(DebugCommand::kGo, 0xC000)},
      {"go to, bad address", "GXYZ", AddressFails(DebugCommand::kGo)},
      {"unassemble on", "u", Command(DebugCommand::kUnassemble)},
      {"unassemble from", "U C000", WithAddress(DebugCommand::kUnassemble, 0xC000)},
      {"unassemble, five digits", "U12345", AddressFails(DebugCommand::kUnassemble)},
      {"dump on", "D", Command(DebugCommand::kDump)},
      {"dump on, a trailing blank dropped", "D  ", Command(DebugCommand::kDump)},
      {"dump from", "DC00", WithAddress(DebugCommand::kDump, 0x0C00)},
      {"dump, bad address", "D-1", AddressFails(DebugCommand::kDump)},

      {"step", "S", Command(DebugCommand::kStep)},
      {"step, lower case and a trailing blank", "s ", Command(DebugCommand::kStep)},
      {"S and more", "SX", kHuh},
      {"one unknown letter", "Z", kHuh},
      {"two unknown characters", "#!", kHuh},
  };
  for (const Case& c : cases) {
    // Both the description and the typed text go into the failure message, with quotes that make
    // leading and trailing blanks visible.
    SCOPED_TRACE(std::string(c.what) + ": \"" + c.typed + "\"");
    // The parser gets a pointer and a length, and an empty string arrives with length 0, which
    // must give kNone.
    const ParsedLine got =
        ParseCommandLine(reinterpret_cast<const uint8_t*>(c.typed.data()), static_cast<uint16_t>(c.typed.size()));
    const Expected& want = c.expected;
    EXPECT_EQ(got.command, want.command);
    // Fields that a command does not use are left out of the comparison, so the parser may leave
    // anything in them.
    switch (want.command) {
      case DebugCommand::kShowByte:
      case DebugCommand::kGo:
      case DebugCommand::kUnassemble:
      case DebugCommand::kDump:
        EXPECT_EQ(got.address_ok, want.address_ok);
        EXPECT_EQ(got.has_address, want.has_address);
        // G alone has no address to compare, and GXYZ has one that failed; in both cases the
        // address field means nothing.
        if (want.has_address && want.address_ok) {
          EXPECT_EQ(got.address, want.address);
        }
        // Only show byte can name video memory here: G, U and D have no video form, as the VD1234
        // and VU100 rows show.
        if (want.command == DebugCommand::kShowByte) {
          EXPECT_EQ(got.space, want.space);
        }
        break;
      case DebugCommand::kSetByte:
        EXPECT_EQ(got.space, want.space);
        EXPECT_EQ(got.address, want.address);
        EXPECT_EQ(got.value, want.value);
        break;
      // The target matters as much as the value, since its default is register A and a forgotten
      // assignment would pass for A=12.
      case DebugCommand::kSetRegister:
        EXPECT_EQ(got.target, want.target);
        EXPECT_EQ(got.value, want.value);
        break;
      // An empty line, R, S and Huh carry nothing beyond the command itself.
      default:
        break;
    }
  }
}

}  // namespace
}  // namespace debugger
