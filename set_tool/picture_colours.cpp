#include "set_tool/picture_colours.h"

#include <algorithm>
#include <cstdio>

namespace set_tool {
namespace {

constexpr int kColourCount = 4;

std::optional<uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return std::nullopt;
}

std::optional<Rgb> ParseColour(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  uint8_t bytes[3];
  for (int i = 0; i < 3; ++i) {
    const auto high = HexDigit(text[2 * i]);
    const auto low = HexDigit(text[2 * i + 1]);
    if (!high || !low) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(*high << 4 | *low);
  }
  return Rgb{bytes[0], bytes[1], bytes[2]};
}

std::string Hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

std::string Where(std::size_t pixel) {
  return "the pixel at " + std::to_string(pixel % kSetPictureSide) + "," + std::to_string(pixel / kSetPictureSide);
}

int Brightness(const Rgb& c) { return 299 * c.red + 587 * c.green + 114 * c.blue; }

std::optional<uint8_t> NumberIn(const FourColours& colours, const Rgb& colour) {
  const auto found = std::find(colours.begin(), colours.end(), colour);
  if (found == colours.end()) return std::nullopt;
  return static_cast<uint8_t>(found - colours.begin());
}

ColourMapping ByName(const SetPicture& picture, const FourColours& named, CharacterColours& colours) {
  for (std::size_t i = 0; i < kSetPicturePixels; ++i) {
    if (picture.indexed && picture.indices[i] >= picture.palette_size) {
      return {false, Where(i) + " has colour index " + std::to_string(picture.indices[i]) +
                         ", which the picture's palette does not hold"};
    }
    const auto number = NumberIn(named, picture.colours[i]);
    if (!number) return {false, Where(i) + " is " + Hex(picture.colours[i]) + ", not one of the four --colours"};
    colours[i] = *number;
  }
  return {true, {}};
}

ColourMapping ByIndex(const SetPicture& picture, CharacterColours& colours) {
  for (std::size_t i = 0; i < kSetPicturePixels; ++i) {
    if (picture.indices[i] >= kColourCount) {
      return {false, Where(i) + " has colour index " + std::to_string(picture.indices[i]) +
                         ", a fifth colour: a character has the colours 0-3 (or name them with --colours)"};
    }
    colours[i] = picture.indices[i];
  }
  return {true, {}};
}

ColourMapping ByBrightness(const SetPicture& picture, CharacterColours& colours) {
  Rgb found[kColourCount];
  int count = 0;
  for (std::size_t i = 0; i < kSetPicturePixels; ++i) {
    const Rgb& colour = picture.colours[i];
    if (std::find(found, found + count, colour) != found + count) continue;
    if (count == kColourCount) {
      return {false,
              Where(i) + " is " + Hex(colour) + ", a fifth colour: a character has four (name them with --colours)"};
    }
    found[count++] = colour;
  }
  FourColours numbers{};
  const bool all_default =
      std::all_of(found, found + count, [](const Rgb& c) { return NumberIn(kDefaultColours, c).has_value(); });
  if (all_default) {
    numbers = kDefaultColours;
  } else {
    // At most four: an insertion sort, darkest first, equal brightness by RGB.
    const auto darker = [](const Rgb& a, const Rgb& b) {
      const int ba = Brightness(a);
      const int bb = Brightness(b);
      return ba != bb ? ba < bb : Hex(a) < Hex(b);
    };
    for (int i = 1; i < count; ++i) {
      for (int j = i; j > 0 && darker(found[j], found[j - 1]); --j) std::swap(found[j], found[j - 1]);
    }
    std::copy(found, found + count, numbers.begin());
    // Numbers no colour takes repeat the darkest, which the look-up finds at 0 first.
    for (int n = count; n < kColourCount; ++n) numbers[n] = found[0];
  }
  for (std::size_t i = 0; i < kSetPicturePixels; ++i) colours[i] = *NumberIn(numbers, picture.colours[i]);
  return {true, {}};
}

}  // namespace

std::optional<FourColours> ParseColours(std::string_view text) {
  FourColours colours{};
  for (int n = 0; n < kColourCount; ++n) {
    const std::size_t comma = text.find(',');
    const bool last = n == kColourCount - 1;
    if (last != (comma == std::string_view::npos)) return std::nullopt;
    const auto colour = ParseColour(text.substr(0, comma));
    if (!colour) return std::nullopt;
    colours[n] = *colour;
    if (!last) text.remove_prefix(comma + 1);
  }
  return colours;
}

ColourMapping MapPictureColours(const SetPicture& picture, const std::optional<FourColours>& named,
                                CharacterColours& colours) {
  if (named) return ByName(picture, *named, colours);
  if (picture.indexed) return ByIndex(picture, colours);
  return ByBrightness(picture, colours);
}

}  // namespace set_tool
