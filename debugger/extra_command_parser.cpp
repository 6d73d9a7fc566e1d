/*
 * Turns a typed line into an extra command: O steps over, B lists, sets or, as BC, clears
 * breakpoints. Blanks at both ends are dropped first, and WholeAddress accepts an address only
 * when nothing follows it. Lines that don't fit give a default ExtraLine.
 */
#include "debugger/extra_command_parser.h"

#include <optional>

#include "debugger/hex_scan.h"
#include "debugger/symbolic_names.h"

namespace debugger {
namespace {

constexpr uint8_t kBlank = 0x20;
// Clears bit 5, so 'b' (0x62) becomes 'B' (0x42).
constexpr uint8_t kFoldCase = static_cast<uint8_t>(~0x20);

// An address and nothing behind it: hexadecimal, or a dot and a name.
std::optional<uint16_t> WholeAddress(ScanPosition text, const SymbolTable& symbols) {
  while (!text.AtEnd() && text.Peek() == kBlank) text = text.Advanced();
  if (!text.AtEnd() && text.Peek() == '.') {
    uint16_t used = 0;
    const std::optional<uint16_t> address = AddressOfName(text.next, text.left, symbols, used);
    // A name that ends before the text does is refused.
    if (!address || used != text.left) return std::nullopt;
    return address;
  }
  const HexWord word = ParseHexWord(text);
  if (!word.ok || !word.position.AtEnd()) return std::nullopt;
  return word.value;
}

}  // namespace

ExtraLine ParseExtraLine(const uint8_t* text, uint16_t length, const SymbolTable& symbols) {
  while (length > 0 && text[length - 1] == kBlank) --length;
  while (length > 0 && text[0] == kBlank) {
    ++text;
    --length;
  }
  if (length == 0) return {};
  const uint8_t c0 = text[0] & kFoldCase;
  if (c0 == 'O') return length == 1 ? ExtraLine{ExtraCommand::kStepOver} : ExtraLine{};
  if (c0 != 'B') return {};
  if (length == 1) return {ExtraCommand::kListBreakpoints};
  const ScanPosition after_b{text + 1, static_cast<uint16_t>(length - 1)};
  // C is also a hexadecimal digit: BC000 sets a breakpoint at C000, while "BC 000" clears the one
  // at 0000.
  const bool clear = (text[1] & kFoldCase) == 'C' && (length == 2 || text[2] == kBlank || text[2] == '.');
  if (!clear) {
    const std::optional<uint16_t> address = WholeAddress(after_b, symbols);
    return address ? ExtraLine{ExtraCommand::kSetBreakpoint, *address} : ExtraLine{};
  }
  if (length == 2) return {ExtraCommand::kClearAllBreakpoints};
  // Advanced steps over the C.
  const std::optional<uint16_t> address = WholeAddress(after_b.Advanced(), symbols);
  return address ? ExtraLine{ExtraCommand::kClearBreakpoint, *address} : ExtraLine{};
}

}  // namespace debugger
