#include "debugger/disassembler.h"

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

}  // namespace

Disassembled DisassembleOne(DebugConsole& console, const uint8_t* bytes, uint16_t available, uint16_t address) {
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
  console.ScrollConsole();
  return {true, bytes + length, static_cast<uint16_t>(available - length), static_cast<uint16_t>(address + length)};
}

}  // namespace debugger
