// The terminal's input as ncurses hands it over, turned into BIOS keys,
// including what ncurses could not decode: an escape sequence it does not
// know comes as Esc followed at once by the rest of the sequence, and Esc
// followed at once by a letter or digit is what terminals send for Alt. A lone
// Esc is only known to be one when no more input follows (ncurses has already
// waited its short Esc delay). Unknown sequences are dropped: Esc ends the
// program, and a key the PC never had must not.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

class KeyStream {
 public:
  // The BIOS keys that one piece of input completes: at most two (an Esc
  // whose sequence did not follow, and the key after it).
  struct Keys {
    std::array<uint16_t, 2> codes{};
    int count = 0;
  };

  // get_wch returned OK with a character.
  Keys Character(char32_t character);
  // get_wch returned KEY_CODE_YES.
  Keys KeyCode(int key_code);
  // get_wch returned ERR: no more input waits.
  Keys EndOfInput();

 private:
  enum class State : uint8_t {
    kPlain,
    kAfterEsc,     // Esc, and nothing after it yet
    kInSequence,   // Esc [ and parameters: runs to a final byte 0x40-0x7E
    kAfterSs3,     // Esc O: one more byte ends it
  };

  State state_ = State::kPlain;
};

}  // namespace platform
