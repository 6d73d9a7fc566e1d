// How a cell's attribute byte looks on the terminal. In colour modes the low
// nibble is the foreground (bit 3 bright), bits 4-6 the background and bit 7
// blink, as on the CGA; the monochrome adapter knows only normal, reverse,
// underline, hidden, bright and blink.
#pragma once

#include <cstdint>

namespace platform {

enum class Palette : uint8_t {
  kColour,     // mode 3 on a terminal with at least 8 colours and 64 colour pairs
  kNoColour,   // mode 3 on a terminal without colours: any background shows as reverse
  kMonochrome  // mode 7
};

// The CGA's eight base colours, in the order of the attribute bits.
enum class CgaColour : uint8_t { kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kGrey };

struct CellLook {
  bool coloured = false;  // false: the terminal's own foreground and background
  CgaColour foreground = CgaColour::kGrey;
  CgaColour background = CgaColour::kBlack;
  bool reverse = false;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool hidden = false;  // drawn as a blank: black on black, or foreground on its own background
  bool operator==(const CellLook&) const = default;
};

CellLook LookOf(uint8_t attribute, Palette palette);

}  // namespace platform
