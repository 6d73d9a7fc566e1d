/*
 * Checks LookOf against a table of attribute bytes, each with a palette and the look it should
 * give. Expected looks are built from a base (Native, Reverse or Colours) wrapped in helpers that
 * set one flag each. Whole CellLooks are compared, so a row also fails on a flag it does not
 * mention.
 */
#include "platform/terminal/text_attribute.h"

#include <gtest/gtest.h>

namespace platform {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in CellLook's own
// namespace, outside the unnamed one.
void PrintTo(const CellLook& look, std::ostream* out) {
  *out << "{coloured " << look.coloured << " fg " << int(look.foreground) << " bg "
       << int(look.background) << " reverse " << look.reverse << " bold " << look.bold
       << " underline " << look.underline << " blink " << look.blink << " hidden " << look.hidden
       << "}";
}

namespace {

struct Case {
  uint8_t attribute;
  Palette palette;
  CellLook look;
};

// Uncoloured looks keep the default grey on black, and LookOf must leave those two fields alone as
// well: 0x4E in monochrome expects them, not brown on red.
constexpr CellLook Native() { return CellLook{}; }
constexpr CellLook Reverse() {
  CellLook look;
  look.reverse = true;
  return look;
}
constexpr CellLook Colours(CgaColour foreground, CgaColour background) {
  CellLook look;
  look.coloured = true;
  look.foreground = foreground;
  look.background = background;
  return look;
}
// Works on its own copy and returns it, so the helpers nest in any order.
constexpr CellLook Bold(CellLook look) { return look.bold = true, look; }
constexpr CellLook Blink(CellLook look) { return look.blink = true, look; }
constexpr CellLook Underline(CellLook look) { return look.underline = true, look; }
constexpr CellLook Hidden(CellLook look) { return look.hidden = true, look; }

// For example 0x9C: bit 7 is blink, bits 4-6 give 1 (blue), bit 3 is bright and the low three bits
// give 4 (red). 0x08 shows how palettes differ: bright keeps black on black visible in colour,
// while monochrome hides it and drops the bold.
TEST(TextAttribute, LooksInEachPalette) {
  using enum CgaColour;
  constexpr Palette kColour = Palette::kColour;
  constexpr Palette kNoColour = Palette::kNoColour;
  constexpr Palette kMono = Palette::kMonochrome;
  const Case cases[] = {
      // The screen's two attributes keep the terminal's own colours everywhere.
      {0x07, kColour, Native()},
      {0x70, kColour, Reverse()},
      {0x07, kMono, Native()},
      {0x70, kMono, Reverse()},
      {0x07, kNoColour, Native()},
      {0x70, kNoColour, Reverse()},
      // Bright and blink on top of them.
      {0x0F, kColour, Bold(Native())},
      {0x87, kColour, Blink(Native())},
      {0xF0, kMono, Blink(Reverse())},
      // CGA colours: foreground low nibble, background bits 4-6.
      {0x1F, kColour, Bold(Colours(kGrey, kBlue))},
      {0x4E, kColour, Bold(Colours(kBrown, kRed))},
      {0x2A, kColour, Bold(Colours(kGreen, kGreen))},  // bright on its own colour shows
      {0x03, kColour, Colours(kCyan, kBlack)},
      {0x9C, kColour, Blink(Bold(Colours(kRed, kBlue)))},
      {0x08, kColour, Bold(Colours(kBlack, kBlack))},  // dark grey on black
      {0x00, kColour, Hidden(Colours(kBlack, kBlack))},
      {0x11, kColour, Hidden(Colours(kBlue, kBlue))},
      {0x80, kColour, Hidden(Colours(kBlack, kBlack))},  // nothing to blink
      // Without colours a background stands out as reverse.
      {0x1F, kNoColour, Bold(Reverse())},
      {0x4E, kNoColour, Bold(Reverse())},
      {0x03, kNoColour, Native()},
      {0x00, kNoColour, Hidden(Native())},
      // The monochrome adapter: underline, hidden, bright; other colours normal.
      {0x01, kMono, Underline(Native())},
      {0x09, kMono, Bold(Underline(Native()))},
      {0x00, kMono, Hidden(Native())},
      {0x08, kMono, Hidden(Native())},
      {0x88, kMono, Hidden(Native())},
      {0x0F, kMono, Bold(Native())},
      {0x1F, kMono, Bold(Native())},
      {0x4E, kMono, Bold(Native())},
  };
  for (const Case& c : cases) {
    // Cast to int, since a uint8_t would print as a character; hex stays on for the palette, whose
    // values 0 to 2 read the same.
    EXPECT_EQ(LookOf(c.attribute, c.palette), c.look)
        << "attribute " << std::hex << int{c.attribute} << " palette " << int(c.palette);
  }
}

}  // namespace
}  // namespace platform
