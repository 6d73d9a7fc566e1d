/*
 * Checks the code page table and its UTF-8 encoder in three ways: properties over all 256 bytes,
 * fixed glyphs at chosen places, and the lengths at the encoder's steps. The width and decoding
 * test goes through wcwidth() and mbrtowc(), which follow the process's LC_CTYPE locale, so it
 * alone runs in the fixture that switches the locale and restores it.
 */
#include "platform/host/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace platform {
namespace {

// Glyph widths and UTF-8 decoding need a UTF-8 locale; the test puts its own back.
class Utf8Locale : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is copied because a later setlocale() call may overwrite the string it returned.
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

 private:
  std::string saved_;
};

// Covers the C1 range 0x80-0x9F as well as C0 and DEL; 0xA0, the glyph of byte 0xFF, passes.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

TEST(Cp437, NoByteBecomesAControlCharacterAndEveryGlyphIsDistinct) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = kCp437Glyphs[byte];
    EXPECT_FALSE(IsControl(glyph)) << "byte " << byte;
    // Byte 0x00 shares its glyph with 0x20 and stays out of the set, or the space would count as a
    // repeat.
    if (byte != 0x00) {
      EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte << " repeats";
    }
  }
  EXPECT_EQ(kCp437Glyphs[0x00], U' ');  // a blank, like the space
}

TEST(Cp437, PrintableAsciiIsItself) {
  for (char32_t c = 0x20; c <= 0x7E; ++c) EXPECT_EQ(kCp437Glyphs[c], c);
}

TEST(Cp437, LandmarksOfEachPartOfTheCodePage) {
  // One or two per block: a row slipped by one shows here.
  const struct {
    uint8_t byte;
    char32_t glyph;
  } landmarks[] = {
      {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x1F, U'\u25BC'}, {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9F, U'\u0192'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
      {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xE0, U'\u03B1'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& landmark : landmarks) {
    EXPECT_EQ(kCp437Glyphs[landmark.byte], landmark.glyph) << "byte " << int{landmark.byte};
  }
}

TEST_F(Utf8Locale, EveryGlyphTakesOneColumnAndItsUtf8DecodesBack) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = kCp437Glyphs[byte];
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "byte " << byte;

    const Utf8Glyph utf8 = Cp437Utf8(static_cast<uint8_t>(byte));
    std::mbstate_t state{};
    wchar_t decoded = 0;
    // A malformed or incomplete sequence returns (size_t)-1 or -2, which equals no glyph length.
    // Byte 0x00 encodes as a space, so it returns 1, not the 0 that a NUL would give.
    const std::size_t used = std::mbrtowc(&decoded, utf8.bytes.data(), utf8.length, &state);
    EXPECT_EQ(used, utf8.length) << "byte " << byte;
    EXPECT_EQ(static_cast<char32_t>(decoded), glyph) << "byte " << byte;
  }
}

TEST(Cp437, Utf8LengthsAtTheEncodingBoundaries) {
  EXPECT_EQ(EncodeUtf8(U'\u007F').length, 1);
  EXPECT_EQ(EncodeUtf8(U'\u0080').length, 2);
  // Two bytes carry 5 + 6 bits, so 0x7FF is their last value; three carry 4 + 6 + 6, up to 0xFFFF.
  EXPECT_EQ(EncodeUtf8(U'\u07FF').length, 2);
  EXPECT_EQ(EncodeUtf8(U'\u0800').length, 3);
  EXPECT_EQ(EncodeUtf8(U'\uFFFF').length, 3);
  EXPECT_EQ(EncodeUtf8(U'\U00010000').length, 4);
}

}  // namespace
}  // namespace platform
