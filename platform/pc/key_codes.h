// BIOS key codes: scan code in the high byte, character code in the low byte,
// as the keyboard service returns them (US layout).
#pragma once

#include <array>
#include <cstdint>

namespace platform::keys {

inline constexpr uint16_t kCtrlBreak = 0x0000;
inline constexpr uint16_t kEsc = 0x011B;
inline constexpr uint16_t kBackspace = 0x0E08;
inline constexpr uint16_t kTab = 0x0F09;
inline constexpr uint16_t kEnter = 0x1C0D;
inline constexpr uint16_t kUp = 0x4800;
inline constexpr uint16_t kDown = 0x5000;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kPageUp = 0x4900;
inline constexpr uint16_t kPageDown = 0x5100;
inline constexpr uint16_t kInsert = 0x5200;
inline constexpr uint16_t kDelete = 0x5300;
inline constexpr uint16_t kKeypadPlus = 0x4E2B;
inline constexpr uint16_t kKeypadMinus = 0x4A2D;

// F1-F10 plain and with Shift, Ctrl and Alt.
constexpr uint16_t F(int n) { return static_cast<uint16_t>((0x3A + n) << 8); }
constexpr uint16_t ShiftF(int n) { return static_cast<uint16_t>((0x53 + n) << 8); }
constexpr uint16_t CtrlF(int n) { return static_cast<uint16_t>((0x5D + n) << 8); }
constexpr uint16_t AltF(int n) { return static_cast<uint16_t>((0x67 + n) << 8); }

// The scan code of each printable ASCII character, 0x20-0x7E, on a US keyboard.
inline constexpr std::array<uint8_t, 95> kPrintableScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// The key code of a printable ASCII character (0x20-0x7E); 0 for any other.
constexpr uint16_t ForCharacter(char c) {
  auto code = static_cast<unsigned char>(c);
  if (code < 0x20 || code > 0x7E) return 0;
  return static_cast<uint16_t>((kPrintableScanCodes[code - 0x20] << 8) | code);
}

static_assert(ForCharacter('a') == 0x1E61);
static_assert(ForCharacter('A') == 0x1E41);
static_assert(ForCharacter('1') == 0x0231);
static_assert(F(1) == 0x3B00 && F(6) == 0x4000 && F(10) == 0x4400);
static_assert(ShiftF(1) == 0x5400 && CtrlF(1) == 0x5E00 && AltF(1) == 0x6800);

}  // namespace platform::keys
