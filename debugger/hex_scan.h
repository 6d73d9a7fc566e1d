// The hexadecimal number scanner of the debug command line: any number of
// leading blanks and zeros, at most four significant digits, and a number that
// ends at the first character that is not a hexadecimal digit.
#pragma once

#include <cstdint>

namespace debugger {

// The place of the next character in a text and the number of characters left.
struct ScanPosition {
  const uint8_t* next;
  uint16_t left;

  bool AtEnd() const { return left == 0; }
  uint8_t Peek() const { return *next; }
  ScanPosition Advanced(uint16_t count = 1) const {
    return {next + count, static_cast<uint16_t>(left - count)};
  }
};

struct HexWord {
  bool ok;
  uint16_t value;
  ScanPosition position;  // the character that ended the number, not consumed
};

struct HexByte {
  bool ok;
  uint8_t value;
  ScanPosition position;
};

HexWord ParseHexWord(ScanPosition position);
// A word of at most 0xFF; above that it fails where the number ended.
HexByte ParseHexByte(ScanPosition position);

}  // namespace debugger
