#include "debugger/disassembler.h"

#include <optional>
#include <string_view>

#include "debugger/opcode_table.h"

namespace debugger {
namespace {

using console::ScreenPos;

constexpr int kMnemonicColumn = 16;
constexpr int kOperandColumn = 24;

// The next tab stop: the cells passed over keep the blanks of the last scroll.
constexpr ScreenPos TabStop(ScreenPos pos) {
  return console::Pos(console::RowOf(pos), (console::ColumnOf(pos) + 8) & ~7);
}

// The operands follow the opcode, a two-byte one low byte first.
constexpr uint8_t OneByteOperand(const uint8_t* bytes) { return bytes[1]; }
constexpr uint16_t TwoByteOperand(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[1] | bytes[2] << 8); }

// The address the operand names, when it names one: the target of a branch,
// the operand of a zero-page or absolute mode, the pointer of an indirect one.
std::optional<uint16_t> NamedAddress(OperandFormat format, const uint8_t* bytes, uint16_t address) {
  const uint16_t length = LengthOf(format);
  if (format & FmtRelative) return static_cast<uint16_t>(address + 2 + static_cast<int8_t>(OneByteOperand(bytes)));
  if (format & (FmtZeroPage | FmtAbsolute | FmtIndirect)) {
    return length == 3 ? TwoByteOperand(bytes) : uint16_t{OneByteOperand(bytes)};
  }
  return std::nullopt;
}

// A name from `column`, at most `width` characters of it.
console::ScreenPos WriteName(console::Screen& screen, int column, std::string_view name, std::size_t width) {
  ScreenPos pos = console::Pos(console::kCommandRow, column);
  for (std::size_t i = 0; i < name.size() && i < width; ++i) pos = screen.WriteChar(pos, static_cast<uint8_t>(name[i]));
  return pos;
}

void WriteNames(console::Screen& screen, const SymbolTable& symbols, OperandFormat format, const uint8_t* bytes,
                uint16_t address) {
  const std::optional<uint16_t> named = NamedAddress(format, bytes, address);
  const std::string_view operand_name = named ? symbols.NameAt(*named) : std::string_view{};
  const std::string_view label = symbols.NameAt(address);
  if (!label.empty()) {
    // The label and its colon keep a blank before the operand's name, when there is one.
    const std::size_t room = (operand_name.empty() ? console::kColumns : kOperandNameColumn - 1) - kLabelColumn - 1;
    const ScreenPos end = WriteName(screen, kLabelColumn, label, room);
    screen.WriteChar(end, ':');
  }
  if (!operand_name.empty()) {
    WriteName(screen, kOperandNameColumn, operand_name, console::kColumns - kOperandNameColumn);
  }
}

}  // namespace

Disassembled DisassembleOne(DebugConsole& console, const uint8_t* bytes, uint16_t available, uint16_t address,
                            const SymbolTable* symbols) {
  if (available == 0) return {false, bytes, available, address};
  const OperandFormat format = OperandFormatTable[bytes[0]];
  const uint16_t length = LengthOf(format);
  if (length > available) return {false, bytes, available, address};

  console::Screen& screen = console.screen();
  ScreenPos pos = screen.WriteHexWord(kLineStart, address);
  pos = screen.WriteChar(pos, ':');
  pos = screen.WriteChar(pos, ' ');
  for (uint16_t i = 0; i < length; ++i) pos = screen.WriteHexByte(pos, bytes[i]);
  pos = TabStop(pos);
  static_assert(TabStop(console::Pos(console::kCommandRow, 12)) == console::Pos(console::kCommandRow, kMnemonicColumn));
  for (char c : MnemonicTable[bytes[0]]) pos = screen.WriteChar(pos, static_cast<uint8_t>(c));
  pos = TabStop(pos);
  static_assert(TabStop(console::Pos(console::kCommandRow, 19)) == console::Pos(console::kCommandRow, kOperandColumn));

  // The order of the steps makes (zp,X) "(" zp ",X" ")" and (zp),Y "(" zp ")" ",Y".
  if (format & FmtIndirect) {
    pos = screen.WriteChar(pos, '(');
    pos = length == 3 ? screen.WriteHexWord(pos, TwoByteOperand(bytes)) : screen.WriteHexByte(pos, OneByteOperand(bytes));
  }
  if (format & FmtImmediate) {
    pos = screen.WriteChar(pos, '#');
    pos = screen.WriteHexByte(pos, OneByteOperand(bytes));
  }
  if (format & FmtAccumulator) pos = screen.WriteChar(pos, 'A');
  if (format & FmtZeroPage) pos = screen.WriteHexByte(pos, OneByteOperand(bytes));
  if (format & FmtAbsolute) pos = screen.WriteHexWord(pos, TwoByteOperand(bytes));
  if (format & FmtIndexX) pos = screen.WriteString(pos, ",X");
  if (format & FmtIndirect) pos = screen.WriteChar(pos, ')');
  if (format & FmtIndexY) pos = screen.WriteString(pos, ",Y");
  if (format & FmtRelative) {
    const auto target = static_cast<uint16_t>(address + 2 + static_cast<int8_t>(OneByteOperand(bytes)));
    screen.WriteHexWord(pos, target);
  }
  if (symbols != nullptr && !symbols->empty()) WriteNames(screen, *symbols, format, bytes, address);
  console.ScrollConsole();
  return {true, bytes + length, static_cast<uint16_t>(available - length), static_cast<uint16_t>(address + length)};
}

}  // namespace debugger
