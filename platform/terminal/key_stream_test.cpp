/*
 * Plays scripted terminal input into a KeyStream and compares the BIOS key codes that come out
 * with a table. Decode makes a new stream for each row, so a pending Esc or an open sequence
 * carries over between the inputs of one row but not into the next row. kEnd stands for the moment
 * when no more input waits, which is what settles an Esc with nothing after it.
 */
#include "platform/terminal/key_stream.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// One piece of input as get_wch delivers it.
struct Input {
  enum Kind { kCharacter, kKeyCode, kEnd } kind;
  // The character for kCharacter, the curses key code for kKeyCode; it stays 0 for kEnd.
  int value = 0;
};
Input Ch(char32_t c) { return {Input::kCharacter, static_cast<int>(c)}; }
Input Code(int key_code) { return {Input::kKeyCode, key_code}; }
const Input kEnd{Input::kEnd};
const Input kEsc = Ch(0x1B);

std::vector<Input> Text(std::string_view text) {
  std::vector<Input> inputs;
  // By way of unsigned char, a byte from 0x80 up stays positive where char is signed.
  for (char c : text) inputs.push_back(Ch(static_cast<unsigned char>(c)));
  return inputs;
}

std::vector<uint16_t> Decode(const std::vector<Input>& inputs) {
  KeyStream stream;
  std::vector<uint16_t> out;
  for (const Input& input : inputs) {
    KeyStream::Keys keys;
    switch (input.kind) {
      case Input::kCharacter: keys = stream.Character(static_cast<char32_t>(input.value)); break;
      case Input::kKeyCode: keys = stream.KeyCode(input.value); break;
      case Input::kEnd: keys = stream.EndOfInput(); break;
    }
    // The array has two slots whatever the count: copying past `count` would add zero codes.
    out.insert(out.end(), keys.codes.begin(), keys.codes.begin() + keys.count);
  }
  return out;
}

std::vector<Input> Join(std::initializer_list<std::vector<Input>> parts) {
  std::vector<Input> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The scan code is in the high byte, the character in the low one: 'a' is 0x1E61. With F1 no kEnd
// follows, so the held Esc and F1 both have to come out without it.
TEST(KeyStream, EscIsAKeyOnlyWhenNothingFollowsIt) {
  const struct {
    const char* what;
    std::vector<Input> inputs;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"lone Esc", {kEsc, kEnd}, {0x011B}},
      {"Esc twice", {kEsc, kEsc, kEnd}, {0x011B, 0x011B}},
      {"keys around Esc", {Ch('a'), kEsc, kEnd, Ch('b')}, {0x1E61, 0x011B, 0x3062}},
      {"Esc before a decoded key", {kEsc, Code(KEY_F(1))}, {0x011B, 0x3B00}},
      {"a plain key", {Code(KEY_UP), Ch('\r'), kEnd}, {0x4800, 0x1C0D}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.inputs), c.keys) << c.what;
}

// In "[1;5Xa" the X is the final byte, so the 'a' after it is a key again. In "[1" none arrives
// before kEnd: the sequence is given up and 'A' counts as typed.
TEST(KeyStream, SequencesNcursesDidNotKnowAreDropped) {
  const struct {
    const char* what;
    std::vector<Input> inputs;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"F11 of the xterm family", Join({{kEsc}, Text("[23~"), {kEnd}}), {}},
      {"with modifiers, then a key", Join({{kEsc}, Text("[1;5Xa"), {kEnd}}), {0x1E61}},
      {"mouse report", Join({{kEsc}, Text("[<0;12;5M"), {kEnd}}), {}},
      {"SS3 sequence", Join({{kEsc}, Text("Ox"), {kEnd}}), {}},
      {"cut short by the end of input", Join({{kEsc}, Text("[1"), {kEnd}, Text("A")}), {0x1E41}},
      {"broken by an Esc of its own", Join({{kEsc}, Text("[2"), {kEsc, kEnd}}), {0x011B}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.inputs), c.keys) << c.what;
}

// The low byte is 0 because an Alt key has no character; 'x' and 'X' share a code.
TEST(KeyStream, EscWithALetterOrDigitIsAlt) {
  const struct {
    char32_t character;
    std::vector<uint16_t> keys;
  } cases[] = {
      {U'x', {0x2D00}}, {U'X', {0x2D00}}, {U'a', {0x1E00}}, {U'1', {0x7800}},
      {U'9', {0x8000}}, {U'0', {0x8100}}, {U'-', {0x8200}}, {U'=', {0x8300}},
      {U',', {}},  // no Alt code on the PC: dropped, not an Esc
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decode({kEsc, Ch(c.character), kEnd}), c.keys) << "Alt " << char(c.character);
  }
}

}  // namespace
}  // namespace platform
