/*
 * Checks how pixels get their colour numbers 0-3 and how a colour list is parsed. The table cases
 * of the first two tests build a picture whose colours repeat in turn, so a short list of expected
 * numbers covers all its pixels. One test takes mappings that succeed, the next the place and
 * wording of refusals, and the last takes texts for the parser alone.
 */
#include "set_tool/picture_colours.h"

#include <gtest/gtest.h>

#include <memory>

namespace set_tool {
namespace {

// Of these four only kWhite is also a default grey, number 3. The others rise in brightness from
// navy through red to yellow, and the expected numbers below rest on that order.
constexpr Rgb kRed{0xC0, 0x10, 0x10};
constexpr Rgb kNavy{0x00, 0x00, 0x60};
constexpr Rgb kYellow{0xF0, 0xF0, 0x20};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

// A picture whose pixels take `colours` in turn; a palette one indexes them.
std::unique_ptr<SetPicture> Picture(const std::vector<Rgb>& colours, bool indexed) {
  // A SetPicture takes about 64 KB, 16384 indices and as many three-byte colours, so it lives on
  // the heap.
  auto picture = std::make_unique<SetPicture>();
  picture->indexed = indexed;
  picture->palette_size = static_cast<uint16_t>(colours.size());
  for (std::size_t i = 0; i < kSetPicturePixels; ++i) {
    // The list must not be empty, or this divides by zero. With three colours, pixel 4 gets index
    // 1.
    picture->indices[i] = static_cast<uint8_t>(i % colours.size());
    picture->colours[i] = colours[i % colours.size()];
  }
  return picture;
}

TEST(PictureColours, NumbersEachPixelByTheRulesOfItsPicture) {
  struct Case {
    const char* what;
    std::vector<Rgb> colours;
    bool indexed;
    std::optional<FourColours> named;
    std::vector<uint8_t> numbers;  // of the colours in turn
  };
  const std::vector<Case> cases = {
      {"a palette picture's index, whatever its colour", {kRed, kWhite, kNavy, kRed}, true, std::nullopt, {0, 1, 2, 3}},
      {"the default greys keep their numbers", {kWhite, {0xAA, 0xAA, 0xAA}, {0, 0, 0}}, false, std::nullopt, {3, 2, 0}},
      {"colours of its own by brightness", {kYellow, kRed, kNavy, kWhite}, false, std::nullopt, {2, 1, 0, 3}},
      {"three colours of its own", {kYellow, kNavy, kRed}, false, std::nullopt, {2, 0, 1}},
      {"named colours, in an RGB picture",
       {kYellow, kRed, kNavy},
       false,
       FourColours{kNavy, kYellow, kRed, kWhite},
       {1, 2, 0}},
      {"named colours, in a palette picture", {kWhite, kNavy}, true, FourColours{kWhite, kRed, kNavy, kYellow}, {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto picture = Picture(c.colours, c.indexed);
    CharacterColours numbers{};
    const ColourMapping mapping = MapPictureColours(*picture, c.named, numbers);
    // Stops the test on a refusal, since the numbers are worth comparing only after a mapping that
    // worked.
    ASSERT_TRUE(mapping.ok) << mapping.problem;
    for (std::size_t i = 0; i < kSetPicturePixels; ++i) {
      // Each case has as many numbers as colours, so both lists repeat in step: with three, pixel
      // 5 is held against entry 2.
      ASSERT_EQ(numbers[i], c.numbers[i % c.numbers.size()]) << "pixel " << i;
    }
  }
}

TEST(PictureColours, NamesTheFirstPixelWhoseColourHasNoNumber) {
  struct Case {
    const char* what;
    std::vector<Rgb> colours;
    bool indexed;
    std::optional<FourColours> named;
    std::string problem;
  };
  // A colour first shows in the column that is its place in the list, so a fifth one is met at 4,0
  // and a second at 1,0.
  const std::vector<Case> cases = {
      {"a fifth colour",
       {kRed, kNavy, kYellow, kWhite, {1, 2, 3}},
       false,
       std::nullopt,
       "the pixel at 4,0 is 010203, a fifth colour"},
      {"a fifth index",
       {kRed, kNavy, kYellow, kWhite, kWhite},
       true,
       std::nullopt,
       "the pixel at 4,0 has colour index 4, a fifth colour"},
      {"a colour not named",
       {kRed, kNavy},
       false,
       FourColours{kRed, kYellow, kWhite, kWhite},
       "the pixel at 1,0 is 000060, not one of the four --colours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = Picture(c.colours, c.indexed);
    CharacterColours numbers{};
    const ColourMapping mapping = MapPictureColours(*picture, c.named, numbers);
    EXPECT_FALSE(mapping.ok);
    EXPECT_NE(mapping.problem.find(c.problem), std::string::npos) << mapping.problem;
  }
  // Far into the picture, the place is its column and row: four colours, and a fifth in the last pixel.
  auto picture = Picture({kRed, kNavy, kYellow, kWhite}, false);
  // 128 * 127 + 127 is 16383, the last pixel. The index stays as it was, because this picture is
  // not a palette one.
  picture->colours[128 * 127 + 127] = {9, 9, 9};
  CharacterColours numbers{};
  EXPECT_NE(MapPictureColours(*picture, std::nullopt, numbers).problem.find("the pixel at 127,127 is 090909"),
            std::string::npos);
}

TEST(PictureColours, ReadsFourColoursOfSixHexDigits) {
  struct Case {
    const char* text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"000000,555555,AAAAAA,FFFFFF", true},
      {"0a0B0c,FFffff,123456,abcdef", true},
      {"000000,555555,AAAAAA", false},
      {"000000,555555,AAAAAA,FFFFFF,", false},
      {"000000,555555,AAAAAA,FFFFFF,000000", false},
      {"00000,555555,AAAAAA,FFFFFF", false},
      {"00000g,555555,AAAAAA,FFFFFF", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseColours(c.text).has_value(), c.ok);
  }
  // Success alone would not show swapped channels or misread digits, so one parsed colour is
  // compared byte by byte.
  EXPECT_EQ(ParseColours("0a0B0c,FFffff,123456,abcdef")->at(0), (Rgb{0x0A, 0x0B, 0x0C}));
}

}  // namespace
}  // namespace set_tool
