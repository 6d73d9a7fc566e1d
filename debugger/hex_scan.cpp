/*
 * Takes a hexadecimal number off the front of a command's text, passing the position by value so
 * that the caller's own stays put and the stopping place comes back on success and failure alike.
 */
#include "debugger/hex_scan.h"

namespace debugger {
namespace {

constexpr uint8_t kBlank = 0x20;

// The digit's value, or -1 for a character that is no hexadecimal digit.
constexpr int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Clearing bit 5 folds lower case onto upper: 'a' is 0x61, becomes 0x41, and 0x41 - 0x37 gives
  // 10.
  const uint8_t upper = c & static_cast<uint8_t>(~0x20);
  if (upper >= 'A' && upper <= 'F') return upper - 0x37;
  return -1;
}

}  // namespace

HexWord ParseHexWord(ScanPosition position) {
  if (position.AtEnd()) return {false, 0, position};
  while (position.Peek() == kBlank) {
    position = position.Advanced();
    if (position.AtEnd()) return {false, 0, position};
  }
  bool digit_seen = false;
  while (position.Peek() == '0') {
    digit_seen = true;
    position = position.Advanced();
    if (position.AtEnd()) return {true, 0, position};
  }
  uint16_t value = 0;
  for (;;) {
    if (position.AtEnd()) return {true, value, position};
    const int digit = HexDigitValue(position.Peek());
    // A zero skipped above counts as a digit, so "0?" yields 0, while "?" alone fails.
    if (digit < 0) return {digit_seen, value, position};
    digit_seen = true;
    position = position.Advanced();
    // A fifth significant digit does not fit.
    if (value >= 0x1000) return {false, value, position};
    value = static_cast<uint16_t>(value * 16 + digit);
  }
}

HexByte ParseHexByte(ScanPosition position) {
  const HexWord word = ParseHexWord(position);
  if (!word.ok || word.value > 0xFF) return {false, 0, word.position};
  return {true, static_cast<uint8_t>(word.value), word.position};
}

}  // namespace debugger
