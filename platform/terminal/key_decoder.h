// Keys from the terminal, as ncurses reports them, become BIOS key codes.
//
// ncurses turns escape sequences into its key codes (with the short Esc delay
// telling a lone Esc from a sequence); two tables turn those and the plain
// characters into BIOS codes. The sequences of the xterm family (F1-F10, also
// with Shift, Ctrl and Alt, the cursor keys, the application keypad) are
// taught to ncurses on top of the terminal's description, so they work
// whatever TERM says. What ncurses leaves undecoded is KeyStream's business.
//
// Keypad + and - reach the program as 0x4E2B and 0x4A2D where the terminal
// sends the application keypad's sequences (xterm, tmux and most emulators do
// once keypad() has switched that mode on); a terminal that sends a plain '+'
// for them gives 0x0D2B, the main keyboard's key, as it cannot tell them apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

struct DecodedKey {
  bool is_key = false;  // false: nothing for the program (a resize, an unknown key)
  uint16_t code = 0;
  bool operator==(const DecodedKey&) const = default;
};

// A character (get_wch returned OK).
DecodedKey DecodeCharacter(char32_t character);
// A key code (get_wch returned KEY_CODE_YES).
DecodedKey DecodeKeyCode(int key_code);

struct ExtraKey {
  const char* sequence;
  uint16_t bios_code;
};
std::span<const ExtraKey> ExtraKeys();
// The ncurses key code that ExtraKeys()[index] is bound to, above every code ncurses uses.
int ExtraKeyCode(std::size_t index);

}  // namespace platform
