#include "platform/terminal/key_stream.h"

#include "platform/pc/key_codes.h"
#include "platform/terminal/key_decoder.h"

namespace platform {
namespace {

constexpr char32_t kEscape = 0x1B;

// Alt with a digit, '-' or '=' (the top row): their own scan codes, character 0.
constexpr std::array<uint16_t, 10> kAltDigits = {0x8100, 0x7800, 0x7900, 0x7A00, 0x7B00,
                                                 0x7C00, 0x7D00, 0x7E00, 0x7F00, 0x8000};

// Alt with a key: the key's scan code with character 0; 0 when the PC has none.
constexpr uint16_t AltCode(char32_t character) {
  if (character >= U'0' && character <= U'9') return kAltDigits[character - U'0'];
  if (character == U'-') return 0x8200;
  if (character == U'=') return 0x8300;
  const bool letter =
      (character >= U'a' && character <= U'z') || (character >= U'A' && character <= U'Z');
  if (!letter) return 0;
  return keys::ForCharacter(static_cast<char>(character)) & 0xFF00;
}

KeyStream::Keys None() { return {}; }

KeyStream::Keys One(uint16_t code) { return {{code, 0}, 1}; }

KeyStream::Keys Add(KeyStream::Keys keys, DecodedKey key) {
  if (key.is_key) keys.codes[keys.count++] = key.code;
  return keys;
}

}  // namespace

KeyStream::Keys KeyStream::Character(char32_t character) {
  switch (state_) {
    case State::kPlain:
      if (character == kEscape) {
        state_ = State::kAfterEsc;
        return None();
      }
      return Add(None(), DecodeCharacter(character));
    case State::kAfterEsc:
      if (character == U'[') {
        state_ = State::kInSequence;
        return None();
      }
      if (character == U'O') {
        state_ = State::kAfterSs3;
        return None();
      }
      if (character == kEscape) return One(keys::kEsc);  // the second may begin a sequence
      state_ = State::kPlain;
      if (const uint16_t alt = AltCode(character); alt != 0) return One(alt);
      return None();  // Alt with a key the PC has no code for
    case State::kInSequence:
      if (character >= 0x20 && character <= 0x3F) return None();  // parameters
      state_ = State::kPlain;
      if (character >= 0x40 && character <= 0x7E) return None();  // its final byte
      return Character(character);  // a broken sequence: the character is a key of its own
    case State::kAfterSs3:
      state_ = State::kPlain;
      return None();
  }
  return None();
}

KeyStream::Keys KeyStream::KeyCode(int key_code) {
  Keys keys;
  if (state_ == State::kAfterEsc) keys = One(keys::kEsc);
  state_ = State::kPlain;
  return Add(keys, DecodeKeyCode(key_code));
}

KeyStream::Keys KeyStream::EndOfInput() {
  const State state = state_;
  state_ = State::kPlain;
  return state == State::kAfterEsc ? One(keys::kEsc) : None();
}

}  // namespace platform
