// The PC's character set, code page 437, as Unicode glyphs. Every byte of
// video memory is drawn as a glyph, so that no byte from the board or a file
// ever reaches the terminal as a control sequence: 0x00 is a blank, 0x01-0x1F
// are the smileys, card suits and arrows, 0x7F is the house.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr std::array<char32_t, 256> kCp437Glyphs = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',  // 0x00
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',  // 0x08
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',  // 0x10
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',  // 0x18
    U' ',    U'!',    U'"',    U'#',    U'$',    U'%',    U'&',    U'\'',                    // 0x20
    U'(',    U')',    U'*',    U'+',    U',',    U'-',    U'.',    U'/',                     // 0x28
    U'0',    U'1',    U'2',    U'3',    U'4',    U'5',    U'6',    U'7',                     // 0x30
    U'8',    U'9',    U':',    U';',    U'<',    U'=',    U'>',    U'?',                     // 0x38
    U'@',    U'A',    U'B',    U'C',    U'D',    U'E',    U'F',    U'G',                     // 0x40
    U'H',    U'I',    U'J',    U'K',    U'L',    U'M',    U'N',    U'O',                     // 0x48
    U'P',    U'Q',    U'R',    U'S',    U'T',    U'U',    U'V',    U'W',                     // 0x50
    U'X',    U'Y',    U'Z',    U'[',    U'\\',   U']',    U'^',    U'_',                     // 0x58
    U'`',    U'a',    U'b',    U'c',    U'd',    U'e',    U'f',    U'g',                     // 0x60
    U'h',    U'i',    U'j',    U'k',    U'l',    U'm',    U'n',    U'o',                     // 0x68
    U'p',    U'q',    U'r',    U's',    U't',    U'u',    U'v',    U'w',                     // 0x70
    U'x',    U'y',    U'z',    U'{',    U'|',    U'}',    U'~',    U'\u2302',                // 0x78
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',  // 0x80
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',  // 0x88
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',  // 0x90
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',  // 0x98
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',  // 0xA0
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',  // 0xA8
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',  // 0xB0
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',  // 0xB8
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',  // 0xC0
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',  // 0xC8
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',  // 0xD0
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',  // 0xD8
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',  // 0xE0
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',  // 0xE8
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',  // 0xF0
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',  // 0xF8
};

// A glyph as UTF-8: every glyph of the table takes at most three bytes.
struct Utf8Glyph {
  std::array<char, 4> bytes{};
  uint8_t length = 0;
};

constexpr Utf8Glyph EncodeUtf8(char32_t code_point) {
  Utf8Glyph glyph;
  auto put = [&glyph](uint32_t byte) { glyph.bytes[glyph.length++] = static_cast<char>(byte); };
  const auto c = static_cast<uint32_t>(code_point);
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
  return glyph;
}

constexpr Utf8Glyph Cp437Utf8(uint8_t character) { return EncodeUtf8(kCp437Glyphs[character]); }

}  // namespace platform
