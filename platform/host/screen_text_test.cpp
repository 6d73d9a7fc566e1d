/*
 * Renders a hand-filled cell buffer and compares the result with the exact UTF-8 text. The fixture
 * starts from spaces, Put() changes characters but not attributes, and Render() cuts its string to
 * the length the renderer returns.
 */
#include "platform/host/screen_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace platform {
namespace {

class ScreenTextTest : public ::testing::Test {
 protected:
  ScreenTextTest() {
    for (std::size_t i = 0; i < cells_.size(); i += 2) {
      cells_[i] = ' ';
      cells_[i + 1] = 0x07;
    }
  }
  void Put(int row, int column, std::string_view text) {
    for (char c : text) cells_[(row * 80 + column++) * 2] = static_cast<uint8_t>(c);
  }
  std::string Render(std::size_t capacity = kScreenTextCapacity) {
    std::string out(capacity, '\0');
    out.resize(RenderScreenText(cells_.data(), out.data(), capacity));
    return out;
  }

  std::array<uint8_t, 4000> cells_{};
};

TEST_F(ScreenTextTest, RowsLoseTrailingBlanksAndTheBlankBottomIsLeftOut) {
  Put(0, 2, "F1 Debugr");
  Put(2, 0, "x");
  Put(2, 79, "y");
  EXPECT_EQ(Render(), "  F1 Debugr\n\nx" + std::string(78, ' ') + "y\n");
}

TEST_F(ScreenTextTest, AllBlankScreenIsNoText) {
  // The explicit length keeps the leading NUL, at which a C string would end.
  Put(10, 0, std::string_view("\0\xFF ", 3));
  EXPECT_EQ(Render(), "");
}

TEST_F(ScreenTextTest, CharactersAreTheirGlyphsAndBlankLookingOnesPlainBlanks) {
  Put(24, 0, "\xC9\xCD\xBB\x01");
  // The literal is split because a hex escape takes in every hex digit after it, the "a" included.
  Put(24, 4, std::string_view("\x00\xFF" "a", 3));
  EXPECT_EQ(Render(), std::string(24, '\n') + "╔═╗☺  a\n");
}

TEST_F(ScreenTextTest, AFullScreenOfWideGlyphsFitsTheCapacity) {
  for (int row = 0; row < 25; ++row) Put(row, 0, std::string(80, '\xDB'));
  const std::string text = Render();
  EXPECT_EQ(text.size(), kScreenTextCapacity);
  EXPECT_EQ(text.substr(0, 3), "█");
}

TEST_F(ScreenTextTest, ASmallBufferEndsAtAWholeGlyph) {
  Put(0, 0, "\xDB\xDB\xDB");
  // Each glyph needs its three bytes plus one spare for the line feed. After two glyphs 6 + 3 + 1
  // exceeds 8, so output stops there without a line feed; with 10 everything just fits.
  EXPECT_EQ(Render(8), "██");
  EXPECT_EQ(Render(10), "███\n");
}

}  // namespace
}  // namespace platform
