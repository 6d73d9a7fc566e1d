#include "platform/terminal/text_attribute.h"

namespace platform {
namespace {

constexpr uint8_t kBright = 0x08;
constexpr uint8_t kBlink = 0x80;

constexpr CgaColour Foreground(uint8_t attribute) { return static_cast<CgaColour>(attribute & 0x07); }
constexpr CgaColour Background(uint8_t attribute) { return static_cast<CgaColour>((attribute >> 4) & 0x07); }

}  // namespace

CellLook LookOf(uint8_t attribute, Palette palette) {
  using enum CgaColour;
  const CgaColour foreground = Foreground(attribute);
  const CgaColour background = Background(attribute);
  CellLook look;
  look.bold = (attribute & kBright) != 0;
  look.blink = (attribute & kBlink) != 0;
  // Grey on black and black on grey, bright or blinking or not, keep the
  // terminal's own colours: the screen's two everyday attributes look native.
  const bool normal = foreground == kGrey && background == kBlack;
  const bool reverse = foreground == kBlack && background == kGrey;
  switch (palette) {
    case Palette::kColour:
      look.reverse = reverse;
      if (!normal && !reverse) {
        look.coloured = true;
        look.foreground = foreground;
        look.background = background;
        look.hidden = foreground == background && !look.bold;
      }
      break;
    case Palette::kNoColour:
      look.hidden = foreground == background && !look.bold;
      look.reverse = background != kBlack && !look.hidden;
      break;
    case Palette::kMonochrome:
      // The MDA: black on grey is reverse, black on black hidden, blue on black
      // underlined; every other pair shows as normal.
      look.reverse = reverse;
      look.hidden = foreground == kBlack && background == kBlack;
      look.underline = foreground == kBlue && background == kBlack;
      break;
  }
  if (look.hidden) look.bold = look.blink = false;
  return look;
}

}  // namespace platform
