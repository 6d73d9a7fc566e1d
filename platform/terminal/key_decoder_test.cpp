/*
 * Checks the key decoder's tables without starting a curses screen: ncurses key codes, plain
 * characters and the extra escape sequences go in, and BIOS codes are compared. Most expected
 * codes are written as numbers, so a mistake in the keys helpers that the decoder builds on would
 * show as well.
 */
#include "platform/terminal/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "platform/pc/key_codes.h"

namespace platform {
namespace {

// Comparing whole DecodedKeys tells a real key with code 0, such as Ctrl-C, from a dropped key,
// which also has code 0 but is_key false.
DecodedKey Key(uint16_t code) { return DecodedKey{true, code}; }

TEST(KeyDecoder, CursesKeysBecomeBiosCodes) {
  const struct {
    int key_code;
    uint16_t bios;
  } cases[] = {
      {KEY_F(1), 0x3B00},      {KEY_F(6), 0x4000},      {KEY_F(10), 0x4400},
      {KEY_F(13), 0x5400},     {KEY_F(22), 0x5D00},     // Shift-F1, Shift-F10
      {KEY_F(25), 0x5E00},     {KEY_F(34), 0x6700},     // Ctrl-F1, Ctrl-F10
      {KEY_F(49), 0x6800},     {KEY_F(58), 0x7100},     // Alt-F1, Alt-F10
      {KEY_UP, 0x4800},        {KEY_DOWN, 0x5000},      {KEY_LEFT, 0x4B00},
      {KEY_RIGHT, 0x4D00},     {KEY_HOME, 0x4700},      {KEY_END, 0x4F00},
      {KEY_PPAGE, 0x4900},     {KEY_NPAGE, 0x5100},     {KEY_IC, 0x5200},
      {KEY_DC, 0x5300},        {KEY_ENTER, 0x1C0D},     {KEY_BACKSPACE, 0x0E08},
      {KEY_BTAB, 0x0F00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeKeyCode(c.key_code), Key(c.bios)) << keyname(c.key_code);
  }
}

// F23 and F59 probe the edges of the modified ranges: Shift-F10 is 22 and Ctrl-F1 is 25, while
// Alt-F10, at 58, is the last.
TEST(KeyDecoder, KeysThePcKeyboardServiceDoesNotDeliverAreDropped) {
  // F11 and F12 exist only in the extended service; a resize is no key.
  for (int key_code : {KEY_F(11), KEY_F(12), KEY_F(23), KEY_F(59), KEY_RESIZE, KEY_MOUSE}) {
    EXPECT_FALSE(DecodeKeyCode(key_code).is_key) << keyname(key_code);
  }
}

TEST(KeyDecoder, CharactersBecomeBiosCodes) {
  const struct {
    char32_t character;
    uint16_t bios;
  } cases[] = {
      {U'\r', 0x1C0D}, {U'\n', 0x1C0D}, {0x1B, 0x011B}, {0x7F, 0x0E08}, {0x08, 0x0E08},
      {U'\t', 0x0F09}, {0x03, 0x0000},  // Ctrl-C is Ctrl-Break
      {0x01, 0x1E01},  {0x1A, 0x2C1A}, {0x00, 0x0300},  // Ctrl-A, Ctrl-Z, Ctrl-@
      {U' ', 0x3920},  {U'a', 0x1E61}, {U'A', 0x1E41}, {U'+', 0x0D2B}, {U'-', 0x0C2D},
      {U'~', 0x297E},  {U'0', 0x0B30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeCharacter(c.character), Key(c.bios)) << "character " << int(c.character);
  }
}

// Stops at 0x7E because 0x7F is Backspace. The low byte is the character and the high byte the
// scan code: 'a' gives 0x1E61.
TEST(KeyDecoder, EveryPrintableCharacterKeepsItsCodeAndHasAScanCode) {
  for (char32_t c = 0x20; c <= 0x7E; ++c) {
    const DecodedKey key = DecodeCharacter(c);
    ASSERT_TRUE(key.is_key);
    EXPECT_EQ(key.code & 0xFF, c);
    EXPECT_NE(key.code >> 8, 0) << "character " << int(c);
  }
}

TEST(KeyDecoder, CharactersBeyondAsciiAreDropped) {
  for (char32_t c : {U'\u00E9', U'\u20AC', U'\u2500'}) EXPECT_FALSE(DecodeCharacter(c).is_key);
}

TEST(KeyDecoder, ExtraSequencesDecodeAndNoneHidesAnother) {
  const auto extra = ExtraKeys();
  std::set<std::string_view> sequences;
  for (std::size_t i = 0; i < extra.size(); ++i) {
    const std::string_view sequence = extra[i].sequence;
    EXPECT_EQ(sequence[0], '\033') << i;
    // DecodeKeyCode searches the ncurses codes first, so an extra code within their range could be
    // taken for another key.
    EXPECT_GT(ExtraKeyCode(i), KEY_MAX);
    EXPECT_EQ(DecodeKeyCode(ExtraKeyCode(i)), Key(extra[i].bios_code)) << i;
    EXPECT_TRUE(sequences.insert(sequence).second) << "repeated " << i;
  }
  // A sequence that began another would leave ncurses waiting for the longer one.
  for (std::string_view a : sequences) {
    // The two loops meet each pair in both orders, so a prefix is found whichever sequence is the
    // shorter.
    for (std::string_view b : sequences) {
      if (a != b) {
        // substr(1) leaves the raw Esc character out of the message.
        EXPECT_FALSE(b.starts_with(a)) << "prefix at " << a.substr(1);
      }
    }
  }
  // One index past the table's end must decode to nothing.
  EXPECT_FALSE(DecodeKeyCode(ExtraKeyCode(extra.size())).is_key);
}

// The parameter after the semicolon is 2 for Shift, 5 for Ctrl and 3 for Alt.
TEST(KeyDecoder, XtermModifiersAndTheApplicationKeypad) {
  const struct {
    std::string_view sequence;
    uint16_t bios;
  } cases[] = {
      {"\033[1;2P", keys::ShiftF(1)}, {"\033[21;2~", keys::ShiftF(10)},
      {"\033[1;5S", keys::CtrlF(4)},  {"\033[15;5~", keys::CtrlF(5)},
      {"\033[1;3Q", keys::AltF(2)},   {"\033[21;3~", keys::AltF(10)},
      {"\033Ok", keys::kKeypadPlus},  {"\033Om", keys::kKeypadMinus},
      {"\033Ox", 0x4838},             {"\033OM", keys::kEnter},
  };
  const auto extra = ExtraKeys();
  for (const auto& c : cases) {
    bool found = false;
    for (const ExtraKey& key : extra) {
      if (key.sequence == c.sequence) {
        found = true;
        EXPECT_EQ(key.bios_code, c.bios) << c.sequence.substr(1);
      }
    }
    // Without this check, a sequence absent from the table would pass, as the comparison in the
    // loop would not run.
    EXPECT_TRUE(found) << c.sequence.substr(1);
  }
}

}  // namespace
}  // namespace platform
