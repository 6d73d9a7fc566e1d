#include "platform/key_decoder.h"

#include <curses.h>

#include <array>

#include "platform/key_codes.h"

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

struct KeyCodeRow {
  int key_code;
  uint16_t bios_code;
};

// ncurses's own key codes. F13-F22, F25-F34 and F49-F58 are F1-F10 with Shift,
// Ctrl and Alt in the xterm family's numbering.
constexpr KeyCodeRow kKeyCodeTable[] = {
    {KEY_F(1), keys::F(1)},           {KEY_F(2), keys::F(2)},
    {KEY_F(3), keys::F(3)},           {KEY_F(4), keys::F(4)},
    {KEY_F(5), keys::F(5)},           {KEY_F(6), keys::F(6)},
    {KEY_F(7), keys::F(7)},           {KEY_F(8), keys::F(8)},
    {KEY_F(9), keys::F(9)},           {KEY_F(10), keys::F(10)},
    {KEY_F(13), keys::ShiftF(1)},     {KEY_F(14), keys::ShiftF(2)},
    {KEY_F(15), keys::ShiftF(3)},     {KEY_F(16), keys::ShiftF(4)},
    {KEY_F(17), keys::ShiftF(5)},     {KEY_F(18), keys::ShiftF(6)},
    {KEY_F(19), keys::ShiftF(7)},     {KEY_F(20), keys::ShiftF(8)},
    {KEY_F(21), keys::ShiftF(9)},     {KEY_F(22), keys::ShiftF(10)},
    {KEY_F(25), keys::CtrlF(1)},      {KEY_F(26), keys::CtrlF(2)},
    {KEY_F(27), keys::CtrlF(3)},      {KEY_F(28), keys::CtrlF(4)},
    {KEY_F(29), keys::CtrlF(5)},      {KEY_F(30), keys::CtrlF(6)},
    {KEY_F(31), keys::CtrlF(7)},      {KEY_F(32), keys::CtrlF(8)},
    {KEY_F(33), keys::CtrlF(9)},      {KEY_F(34), keys::CtrlF(10)},
    {KEY_F(49), keys::AltF(1)},       {KEY_F(50), keys::AltF(2)},
    {KEY_F(51), keys::AltF(3)},       {KEY_F(52), keys::AltF(4)},
    {KEY_F(53), keys::AltF(5)},       {KEY_F(54), keys::AltF(6)},
    {KEY_F(55), keys::AltF(7)},       {KEY_F(56), keys::AltF(8)},
    {KEY_F(57), keys::AltF(9)},       {KEY_F(58), keys::AltF(10)},
    {KEY_UP, keys::kUp},              {KEY_DOWN, keys::kDown},
    {KEY_LEFT, keys::kLeft},          {KEY_RIGHT, keys::kRight},
    {KEY_HOME, keys::kHome},          {KEY_END, keys::kEnd},
    {KEY_PPAGE, keys::kPageUp},       {KEY_NPAGE, keys::kPageDown},
    {KEY_IC, keys::kInsert},          {KEY_DC, keys::kDelete},
    {KEY_ENTER, keys::kEnter},        {KEY_BACKSPACE, keys::kBackspace},
    {KEY_BTAB, 0x0F00},  // Shift-Tab
    // The keypad's corners where a terminal reports them as such (keypad without NumLock).
    {KEY_A1, keys::kHome},            {KEY_A3, keys::kPageUp},
    {KEY_C1, keys::kEnd},             {KEY_C3, keys::kPageDown},
};

// Sequences of the xterm family (xterm, tmux, most emulators), bound to extra
// key codes whatever the terminal's description says, so that a TERM which
// does not match the terminal still gets the keys. The keypad rows are what
// the keypad sends in application mode, which keypad(stdscr, TRUE) switches on;
// its keys come out as with NumLock on.
constexpr ExtraKey kExtraKeyTable[] = {
    {"\033OP", keys::F(1)},          {"\033OQ", keys::F(2)},
    {"\033OR", keys::F(3)},          {"\033OS", keys::F(4)},
    {"\033[11~", keys::F(1)},        {"\033[12~", keys::F(2)},
    {"\033[13~", keys::F(3)},        {"\033[14~", keys::F(4)},
    {"\033[15~", keys::F(5)},        {"\033[17~", keys::F(6)},
    {"\033[18~", keys::F(7)},        {"\033[19~", keys::F(8)},
    {"\033[20~", keys::F(9)},        {"\033[21~", keys::F(10)},
    {"\033[1;2P", keys::ShiftF(1)},  {"\033[1;2Q", keys::ShiftF(2)},
    {"\033[1;2R", keys::ShiftF(3)},  {"\033[1;2S", keys::ShiftF(4)},
    {"\033[15;2~", keys::ShiftF(5)}, {"\033[17;2~", keys::ShiftF(6)},
    {"\033[18;2~", keys::ShiftF(7)}, {"\033[19;2~", keys::ShiftF(8)},
    {"\033[20;2~", keys::ShiftF(9)}, {"\033[21;2~", keys::ShiftF(10)},
    {"\033[1;5P", keys::CtrlF(1)},   {"\033[1;5Q", keys::CtrlF(2)},
    {"\033[1;5R", keys::CtrlF(3)},   {"\033[1;5S", keys::CtrlF(4)},
    {"\033[15;5~", keys::CtrlF(5)},  {"\033[17;5~", keys::CtrlF(6)},
    {"\033[18;5~", keys::CtrlF(7)},  {"\033[19;5~", keys::CtrlF(8)},
    {"\033[20;5~", keys::CtrlF(9)},  {"\033[21;5~", keys::CtrlF(10)},
    {"\033[1;3P", keys::AltF(1)},    {"\033[1;3Q", keys::AltF(2)},
    {"\033[1;3R", keys::AltF(3)},    {"\033[1;3S", keys::AltF(4)},
    {"\033[15;3~", keys::AltF(5)},   {"\033[17;3~", keys::AltF(6)},
    {"\033[18;3~", keys::AltF(7)},   {"\033[19;3~", keys::AltF(8)},
    {"\033[20;3~", keys::AltF(9)},   {"\033[21;3~", keys::AltF(10)},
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
};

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
