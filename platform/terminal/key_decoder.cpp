#include "platform/terminal/key_decoder.h"

#include <curses.h>

#include <array>

#include "platform/pc/key_codes.h"

namespace platform {
namespace {

constexpr int kExtraKeyBase = 0x2000;

// Ctrl with a letter: the letter's scan code, the control character.
constexpr uint16_t Ctrl(char letter) {
  return static_cast<uint16_t>((keys::ForCharacter(letter) & 0xFF00) | (letter - '@'));
}

// The characters below 0x20 as the keyboard service delivers them. Ctrl-C is
// Ctrl-Break; CR and LF are both Enter (terminals send either).
constexpr std::array<uint16_t, 32> kControlCharacterKeys = {
    0x0300,           Ctrl('A'),  Ctrl('B'),    keys::kCtrlBreak,  // ^@ ^A ^B ^C
    Ctrl('D'),        Ctrl('E'),  Ctrl('F'),    Ctrl('G'),         // ^D ^E ^F ^G
    keys::kBackspace, keys::kTab, keys::kEnter, Ctrl('K'),         // ^H ^I ^J ^K
    Ctrl('L'),        keys::kEnter, Ctrl('N'),  Ctrl('O'),         // ^L ^M ^N ^O
    Ctrl('P'),        Ctrl('Q'),  Ctrl('R'),    Ctrl('S'),         // ^P ^Q ^R ^S
    Ctrl('T'),        Ctrl('U'),  Ctrl('V'),    Ctrl('W'),         // ^T ^U ^V ^W
    Ctrl('X'),        Ctrl('Y'),  Ctrl('Z'),    keys::kEsc,        // ^X ^Y ^Z ^[
    0x2B1C,           0x1B1D,     0x071E,       0x0C1F,            // ^\ ^] ^^ ^_
};

// F1-F10 as the xterm family sends them: F1-F4 as SS3 P-S (or the older
// CSI 11-14 ~), F5-F10 as CSI n ~; with a modifier m, F1-F4 as CSI 1;m P-S and
// F5-F10 as CSI n;m ~. One row per key; the modifiers expand it below.
struct FunctionKeyRow {
  int number;
  char ss3_final;  // 'P'-'S' for F1-F4, 0 for F5-F10
  char csi_number[3];
};
constexpr FunctionKeyRow kFunctionKeyRows[] = {
    {1, 'P', "11"}, {2, 'Q', "12"}, {3, 'R', "13"}, {4, 'S', "14"}, {5, 0, "15"},
    {6, 0, "17"},   {7, 0, "18"},   {8, 0, "19"},   {9, 0, "20"},   {10, 0, "21"},
};
constexpr std::size_t kFunctionKeys = std::size(kFunctionKeyRows);

// Shift, Ctrl and Alt: xterm's parameter, where ncurses numbers the modified
// keys (F13-F22, F25-F34, F49-F58), and the keyboard service's codes.
struct FunctionKeyModifier {
  char xterm_parameter;
  int curses_offset;
  uint16_t (*bios_code)(int);
};
constexpr FunctionKeyModifier kFunctionKeyModifiers[] = {
    {'2', 12, keys::ShiftF},
    {'5', 24, keys::CtrlF},
    {'3', 48, keys::AltF},
};
constexpr std::size_t kModifiers = std::size(kFunctionKeyModifiers);

template <typename T, std::size_t A, std::size_t B>
constexpr std::array<T, A + B> Concat(const std::array<T, A>& a, const std::array<T, B>& b) {
  std::array<T, A + B> both{};
  for (std::size_t i = 0; i < A; ++i) both[i] = a[i];
  for (std::size_t i = 0; i < B; ++i) both[A + i] = b[i];
  return both;
}

struct KeyCodeRow {
  int key_code;
  uint16_t bios_code;
};

// ncurses's own codes for F1-F10, plain and with each modifier.
constexpr std::array<KeyCodeRow, kFunctionKeys * (1 + kModifiers)> kFunctionKeyCodes = [] {
  std::array<KeyCodeRow, kFunctionKeys * (1 + kModifiers)> rows{};
  std::size_t next = 0;
  for (const FunctionKeyRow& key : kFunctionKeyRows) {
    rows[next++] = {KEY_F(key.number), keys::F(key.number)};
    for (const FunctionKeyModifier& modifier : kFunctionKeyModifiers) {
      rows[next++] = {KEY_F(key.number + modifier.curses_offset), modifier.bios_code(key.number)};
    }
  }
  return rows;
}();

constexpr auto kOtherKeyCodes = std::to_array<KeyCodeRow>({
    {KEY_UP, keys::kUp},        {KEY_DOWN, keys::kDown},
    {KEY_LEFT, keys::kLeft},    {KEY_RIGHT, keys::kRight},
    {KEY_HOME, keys::kHome},    {KEY_END, keys::kEnd},
    {KEY_PPAGE, keys::kPageUp}, {KEY_NPAGE, keys::kPageDown},
    {KEY_IC, keys::kInsert},    {KEY_DC, keys::kDelete},
    {KEY_ENTER, keys::kEnter},  {KEY_BACKSPACE, keys::kBackspace},
    {KEY_BTAB, 0x0F00},  // Shift-Tab
    // The keypad's corners where a terminal reports them as such (keypad without NumLock).
    {KEY_A1, keys::kHome},      {KEY_A3, keys::kPageUp},
    {KEY_C1, keys::kEnd},       {KEY_C3, keys::kPageDown},
});

// ncurses's own key codes.
constexpr auto kKeyCodeTable = Concat(kFunctionKeyCodes, kOtherKeyCodes);

// An escape sequence, built at compile time.
struct Sequence {
  char text[10] = {};
  constexpr Sequence& Add(char c) {
    for (char& slot : text) {
      if (slot == '\0') {
        slot = c;
        break;
      }
    }
    return *this;
  }
  constexpr Sequence& Add(const char* more) {
    while (*more != '\0') Add(*more++);
    return *this;
  }
};

struct FunctionKeySequence {
  Sequence sequence;
  uint16_t bios_code;
};

// Two plain sequences for F1-F4, one for F5-F10, and one with each modifier for every key.
constexpr std::size_t kFunctionKeySequenceCount = 4 * 2 + (kFunctionKeys - 4) + kFunctionKeys * kModifiers;
constexpr std::array<FunctionKeySequence, kFunctionKeySequenceCount> kFunctionKeySequences = [] {
  std::array<FunctionKeySequence, kFunctionKeySequenceCount> sequences{};
  std::size_t next = 0;
  for (const FunctionKeyRow& key : kFunctionKeyRows) {
    if (key.ss3_final != 0) sequences[next++] = {Sequence{}.Add("\033O").Add(key.ss3_final), keys::F(key.number)};
    sequences[next++] = {Sequence{}.Add("\033[").Add(key.csi_number).Add('~'), keys::F(key.number)};
    for (const FunctionKeyModifier& modifier : kFunctionKeyModifiers) {
      Sequence modified = Sequence{}.Add("\033[");
      if (key.ss3_final != 0) {
        modified.Add("1;").Add(modifier.xterm_parameter).Add(key.ss3_final);
      } else {
        modified.Add(key.csi_number).Add(';').Add(modifier.xterm_parameter).Add('~');
      }
      sequences[next++] = {modified, modifier.bios_code(key.number)};
    }
  }
  return sequences;
}();

constexpr std::array<ExtraKey, kFunctionKeySequenceCount> kFunctionKeyExtraKeys = [] {
  std::array<ExtraKey, kFunctionKeySequenceCount> extra{};
  for (std::size_t i = 0; i < kFunctionKeySequenceCount; ++i) {
    extra[i] = {kFunctionKeySequences[i].sequence.text, kFunctionKeySequences[i].bios_code};
  }
  return extra;
}();

// The keypad rows are what the keypad sends in application mode, which
// keypad(stdscr, TRUE) switches on; its keys come out as with NumLock on.
constexpr auto kOtherExtraKeys = std::to_array<ExtraKey>({
    {"\033Ok", keys::kKeypadPlus},   {"\033Om", keys::kKeypadMinus},
    {"\033Oj", 0x372A},              {"\033Oo", 0x352F},  // keypad * and /
    {"\033On", 0x532E},              {"\033OM", keys::kEnter},  // keypad . and Enter
    {"\033Op", 0x5230},              {"\033Oq", 0x4F31},  // keypad 0 1
    {"\033Or", 0x5032},              {"\033Os", 0x5133},  // keypad 2 3
    {"\033Ot", 0x4B34},              {"\033Ou", 0x4C35},  // keypad 4 5
    {"\033Ov", 0x4D36},              {"\033Ow", 0x4737},  // keypad 6 7
    {"\033Ox", 0x4838},              {"\033Oy", 0x4939},  // keypad 8 9
    {"\033[A", keys::kUp},           {"\033[B", keys::kDown},
    {"\033[D", keys::kLeft},         {"\033[C", keys::kRight},
    {"\033OA", keys::kUp},           {"\033OB", keys::kDown},
    {"\033OD", keys::kLeft},         {"\033OC", keys::kRight},
    {"\033[2~", keys::kInsert},      {"\033[3~", keys::kDelete},
    {"\033[5~", keys::kPageUp},      {"\033[6~", keys::kPageDown},
    {"\033[Z", 0x0F00},              // Shift-Tab
    {"\033[H", keys::kHome},         {"\033[F", keys::kEnd},
    {"\033OH", keys::kHome},         {"\033OF", keys::kEnd},
    {"\033[1~", keys::kHome},        {"\033[4~", keys::kEnd},
});

// Sequences of the xterm family (xterm, tmux, most emulators), bound to extra
// key codes whatever the terminal's description says, so that a TERM which
// does not match the terminal still gets the keys.
constexpr auto kExtraKeyTable = Concat(kFunctionKeyExtraKeys, kOtherExtraKeys);

// ncurses keeps key codes in 16 bits; its own end below KEY_MAX.
static_assert(kExtraKeyBase > KEY_MAX);
static_assert(kExtraKeyBase + std::size(kExtraKeyTable) < 0x10000);

constexpr DecodedKey Key(uint16_t code) { return DecodedKey{true, code}; }

}  // namespace

DecodedKey DecodeCharacter(char32_t character) {
  if (character < kControlCharacterKeys.size()) return Key(kControlCharacterKeys[character]);
  if (character == 0x7F) return Key(keys::kBackspace);
  if (character < 0x7F) return Key(keys::ForCharacter(static_cast<char>(character)));
  return {};
}

DecodedKey DecodeKeyCode(int key_code) {
  for (const KeyCodeRow& row : kKeyCodeTable) {
    if (row.key_code == key_code) return Key(row.bios_code);
  }
  const int extra = key_code - kExtraKeyBase;
  if (extra >= 0 && static_cast<std::size_t>(extra) < std::size(kExtraKeyTable)) {
    return Key(kExtraKeyTable[extra].bios_code);
  }
  return {};
}

std::span<const ExtraKey> ExtraKeys() { return kExtraKeyTable; }

int ExtraKeyCode(std::size_t index) { return kExtraKeyBase + static_cast<int>(index); }

}  // namespace platform
