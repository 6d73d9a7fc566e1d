// Which of a character's four colours each pixel of a picture is. The
// colours are written RRGGBB; four greys, black to white, unless named.
//
// With named colours (--colours) every pixel must be one of them, and its
// colour number is the colour's place in the list. Without: a palette
// picture's index is the colour number, 0-3; another picture may have at most
// four colours, the default greys keep their numbers, and colours of its own
// are numbered by brightness, darkest first.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "set_tool/character_sets.h"
#include "set_tool/png_codec.h"

namespace set_tool {

using FourColours = std::array<Rgb, 4>;
inline constexpr FourColours kDefaultColours = {
    {{0x00, 0x00, 0x00}, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0xFF, 0xFF, 0xFF}}};
// The grid between characters: a blue that none of the greys is.
inline constexpr Rgb kGridColour = {0x40, 0x70, 0xC0};

// "RRGGBB,RRGGBB,RRGGBB,RRGGBB", hexadecimal in either case.
std::optional<FourColours> ParseColours(std::string_view text);

struct ColourMapping {
  bool ok;
  std::string problem;  // which pixel has a colour that no number is, and why
};
ColourMapping MapPictureColours(const SetPicture& picture, const std::optional<FourColours>& named,
                                CharacterColours& colours);

}  // namespace set_tool
