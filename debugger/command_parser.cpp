/*
 * Turns one typed line into a ParsedLine by trying the command forms in a fixed order, the first
 * that fits deciding. ParseCommandLine drops the outer blanks, looks at the first and last
 * characters, and hands the text to a helper for an address, a set-byte form or a register form.
 * SetByteForm can decline, which lets later rules try the same text; the other helpers give a
 * final answer. Nothing is kept between calls.
 */
#include "debugger/command_parser.h"

#include <optional>

#include "debugger/hex_scan.h"

namespace debugger {
namespace {

constexpr uint8_t kBlank = 0x20;
// Clears bit 5, so 'g' (hexadecimal 67) becomes 'G' (47). A digit such as '1' becomes 11, which
// matches no command letter.
constexpr uint8_t kFoldCase = static_cast<uint8_t>(~0x20);

ParsedLine WithAddress(DebugCommand command, MemorySpace space, ScanPosition text) {
  const HexWord address = ParseHexWord(text);
  ParsedLine line;
  line.command = command;
  line.space = space;
  // A failed scan still keeps the command, so the caller can tell a bad address from an unknown
  // command.
  line.address_ok = address.ok;
  line.has_address = true;
  line.address = address.value;
  return line;
}

// G, U and D: alone they go on without an address.
ParsedLine WithOptionalAddress(DebugCommand command, ScanPosition after_letter) {
  if (after_letter.AtEnd()) return {.command = command};
  return WithAddress(command, MemorySpace::kProgram, after_letter);
}

ParsedLine Huh() { return {.command = DebugCommand::kHuh}; }

// "address = byte", blanks allowed round the "="; nullopt when the text is not of that form.
std::optional<ParsedLine> SetByteForm(ScanPosition text, MemorySpace space) {
  const HexWord address = ParseHexWord(text);
  if (!address.ok) return std::nullopt;
  // A second number after the address is no set-byte form; the scan that
  // looked for it stops at the "=".
  const HexByte second = ParseHexByte(address.position);
  if (second.ok) return std::nullopt;
  if (second.position.AtEnd() || second.position.Peek() != '=') return std::nullopt;
  const HexByte value = ParseHexByte(second.position.Advanced());
  // The "=" has settled the form by now, so a bad value is an error and not a reason to try later
  // rules.
  if (!value.ok) return Huh();
  return ParsedLine{.command = DebugCommand::kSetByte,
                    .space = space,
                    .address = address.value,
                    .value = value.value};
}

// "=value" after a register letter.
ParsedLine SetRegisterForm(uint8_t letter, ScanPosition after_letter) {
  const HexByte second = ParseHexByte(after_letter);
  if (second.ok) return Huh();
  if (second.position.AtEnd() || second.position.Peek() != '=') return Huh();
  const HexWord value = ParseHexWord(second.position.Advanced());
  if (!value.ok) return Huh();
  ParsedLine line{.command = DebugCommand::kSetRegister, .value = value.value};
  // P takes the full word, so it has to leave before the byte limit below: P=C000 passes, X=100 is
  // Huh.
  if (letter == 'P') {
    line.target = Register::kP;
    return line;
  }
  if (value.value > 0xFF) return Huh();
  struct ByteRegister {
    uint8_t letter;
    Register target;
  };
  static constexpr ByteRegister kByteRegisters[] = {
      {'A', Register::kA}, {'X', Register::kX}, {'Y', Register::kY}, {'S', Register::kS}, {'F', Register::kF}};
  for (const ByteRegister& r : kByteRegisters) {
    if (r.letter == letter) {
      line.target = r.target;
      return line;
    }
  }
  return Huh();
}

}  // namespace

ParsedLine ParseCommandLine(const uint8_t* text, uint16_t length) {
  // Trailing blanks go first: "G " is G, and "1234? " shows a byte.
  while (length > 0 && text[length - 1] == kBlank) --length;
  while (length > 0 && text[0] == kBlank) {
    ++text;
    --length;
  }
  if (length == 0) return {};

  const uint8_t c0 = text[0] & kFoldCase;
  const uint8_t c1 = length >= 3 ? text[1] : 0;
  const uint8_t cN = text[length - 1];
  const ScanPosition whole{text, length};
  const ScanPosition after_first = whole.Advanced();

  if (c0 == 'H') return {};
  if (c0 == 'R') return {.command = DebugCommand::kShowRegisters};
  // This comes before the D rule, so D12? shows the byte at 0D12 instead of dumping.
  if (cN == '?' && c0 != 'V') return WithAddress(DebugCommand::kShowByte, MemorySpace::kProgram, whole);
  // "A=" and "F=" name registers; "AB=" and "D=" are addresses.
  const bool register_a_or_f = (c0 == 'A' || c0 == 'F') && (c1 == '=' || c1 == kBlank);
  if (c0 != 'V' && length >= 3 && !register_a_or_f) {
    // DC00 scans as an address but no "=" follows, so this declines and the D rule below reads C00
    // as its address.
    if (const std::optional<ParsedLine> set = SetByteForm(whole, MemorySpace::kProgram)) return *set;
  }
  if (cN == '?' && c0 == 'V') return WithAddress(DebugCommand::kShowByte, MemorySpace::kVideo, after_first);
  if (c0 == 'V' && length >= 4) {
    if (const std::optional<ParsedLine> set = SetByteForm(after_first, MemorySpace::kVideo)) return *set;
  }
  if (c0 == 'G') return WithOptionalAddress(DebugCommand::kGo, after_first);
  if (c0 == 'U') return WithOptionalAddress(DebugCommand::kUnassemble, after_first);
  if (c0 == 'D') return WithOptionalAddress(DebugCommand::kDump, after_first);
  if (c0 == 'S' && length == 1) return {.command = DebugCommand::kStep};
  if (length >= 3) return SetRegisterForm(c0, after_first);
  return Huh();
}

}  // namespace debugger
