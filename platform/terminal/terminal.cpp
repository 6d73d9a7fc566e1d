#include "platform/terminal/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/host/cp437.h"
#include "platform/pc/key_codes.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_stream.h"
#include "platform/host/terminal_rescue.h"

namespace platform {
namespace {

constexpr int kEscapeDelayMs = 25;
constexpr int kColumns = Bios::kColumns;
constexpr int kRows = Bios::kRows;

// The CGA's colours in attribute order, as curses numbers them.
constexpr short kCursesColours[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair number background * 8 + foreground; pair 0, black on black, is the
// terminal's own colours, which a hidden blank on black looks like anyway.
constexpr short PairFor(CgaColour foreground, CgaColour background) {
  return static_cast<short>(static_cast<int>(background) * 8 + static_cast<int>(foreground));
}

// ncursesw draws the glyphs in the locale's encoding: it has to be UTF-8.
void UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  // The C library loads the locale's conversion on its first use, on the heap:
  // here at start-up rather than at the first key.
  std::mbstate_t state{};
  wchar_t character = 0;
  std::mbrtowc(&character, "A", 1, &state);
}

Palette ChoosePalette(uint8_t mode) {
  if (mode == 7) return Palette::kMonochrome;
  if (!has_colors() || start_color() != OK || COLORS < 8 || COLOR_PAIRS < 64) {
    return Palette::kNoColour;
  }
  // Pair 0 keeps the terminal's own colours: grey on black is the terminal's normal look.
  use_default_colors();
  for (short pair = 1; pair < 64; ++pair) {
    init_pair(pair, kCursesColours[pair % 8], kCursesColours[pair / 8]);
  }
  return Palette::kColour;
}

// Teaches ncurses the sequences of the key table, replacing what the
// terminal's description may have bound them to.
void DefineExtraKeys() {
  const auto extra = ExtraKeys();
  for (std::size_t i = 0; i < extra.size(); ++i) {
    define_key(extra[i].sequence, 0);
    define_key(extra[i].sequence, ExtraKeyCode(i));
  }
}

// What endwin() sends to leave the screen, without padding, for the fatal-signal path.
std::size_t ResetSequence(char* out, std::size_t capacity) {
  std::size_t length = 0;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) continue;
    for (const char* p = text; *p != '\0' && length < capacity; ++p) {
      if (p[0] == '$' && p[1] == '<') {
        const char* end = std::strchr(p, '>');
        if (end != nullptr) {
          p = end;
          continue;
        }
      }
      out[length++] = *p;
    }
  }
  return length;
}

attr_t CursesAttributes(const CellLook& look) {
  attr_t attributes = A_NORMAL;
  if (look.reverse) attributes |= A_REVERSE;
  if (look.bold) attributes |= A_BOLD;
  if (look.underline) attributes |= A_UNDERLINE;
  if (look.blink) attributes |= A_BLINK;
  return attributes;
}

}  // namespace

Terminal::Terminal(Bios& bios, WallClock& clock, bool quiet)
    : bios_(bios), clock_(clock), quiet_(quiet), type_ahead_(bios) {
  clock_.AddBeforeSleep(&Terminal::OnBeforeSleep, this);
}

Terminal::~Terminal() {
  Close();
  clock_.RemoveBeforeSleep(this);
}

void Terminal::VideoModeSet(uint8_t mode) {
  if (screen_ == nullptr) {
    TakeScreen(mode);
    return;
  }
  palette_ = ChoosePalette(mode);
  drawn_valid_ = false;
}

void Terminal::TakeScreen(uint8_t mode) {
  UseUtf8Locale();
  tcgetattr(STDIN_FILENO, &shell_mode_);
  std::fflush(stdout);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ != nullptr) set_term(screen_);
  // A terminal that cannot place the cursor cannot show the screen.
  const char* cursor_address = screen_ != nullptr ? tigetstr("cup") : nullptr;
  if (cursor_address == nullptr || cursor_address == reinterpret_cast<char*>(-1)) {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
      screen_ = nullptr;
    }
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "quiv: cannot use this terminal (TERM=%s)\n", term ? term : "");
    throw ProgramTerminated{2};
  }
  // Raw: Ctrl-C, Ctrl-Z and Ctrl-S arrive as keys, not as signals or flow control.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  DefineExtraKeys();
  palette_ = ChoosePalette(mode);

  std::array<char, 256> reset{};
  const std::size_t reset_length = ResetSequence(reset.data(), reset.size());
  ArmTerminalRescue(shell_mode_, std::string_view(reset.data(), reset_length), drawn_.data());
  // A key can wait a frame: the short sleeps of a status poll leave the terminal out.
  clock_.AddInput(STDIN_FILENO, &Terminal::OnInput, this, RedrawThrottle::kFrame);
  CheckSize();
}

void Terminal::OnInput(void* self, short events) {
  auto* terminal = static_cast<Terminal*>(self);
  terminal->ReadKeys();
  // The terminal is gone: the program ends as on a hang-up.
  if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) throw ProgramTerminated{128 + SIGHUP};
}

void Terminal::ReadKeys() {
  if (screen_ == nullptr) return;
  wint_t input = 0;
  for (;;) {
    const int kind = wget_wch(stdscr, &input);
    if (kind == KEY_CODE_YES && input == KEY_RESIZE) {
      CheckSize();
      continue;
    }
    KeyStream::Keys decoded;
    if (kind == ERR) {
      decoded = key_stream_.EndOfInput();
    } else if (kind == KEY_CODE_YES) {
      decoded = key_stream_.KeyCode(static_cast<int>(input));
    } else {
      decoded = key_stream_.Character(static_cast<char32_t>(input));
    }
    for (int i = 0; i < decoded.count; ++i) {
      if (decoded.codes[i] == keys::kCtrlBreak && emergency_exit_.Pressed(clock_.Now())) {
        interrupted_ = true;
        throw ProgramTerminated{EmergencyExit::kExitCode};
      }
      type_ahead_.Push(decoded.codes[i]);
    }
    if (kind == ERR) return;
  }
}

void Terminal::OnBeforeSleep(void* self, Nanos now, Nanos due) {
  auto* terminal = static_cast<Terminal*>(self);
  if (terminal->screen_ == nullptr || !terminal->throttle_.ShouldLook(now, due)) return;
  terminal->throttle_.Looked(now);
  if (terminal->size_fits_) terminal->DrawChanges();
}

void Terminal::Resized() {
  if (screen_ == nullptr) return;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  CheckSize();
}

void Terminal::CheckSize() {
  int rows = 0;
  int columns = 0;
  getmaxyx(stdscr, rows, columns);
  size_fits_ = rows >= kRows && columns >= kColumns;
  // Keys typed at a screen nobody can see wait for it.
  type_ahead_.Hold(!size_fits_);
  drawn_valid_ = false;
  werase(stdscr);
  if (size_fits_) {
    DrawChanges();
  } else {
    DrawNotice();
  }
}

void Terminal::DrawNotice() {
  int rows = 0;
  int columns = 0;
  getmaxyx(stdscr, rows, columns);
  char notice[80];
  std::snprintf(notice, sizeof notice, "quiv needs an 80x25 terminal; this one is %dx%d.", columns, rows);
  curs_set(0);
  mvwaddnstr(stdscr, 0, 0, notice, columns);
  if (rows > 1) mvwaddnstr(stdscr, 1, 0, "Your keys wait for it.", columns);
  wrefresh(stdscr);
}

void Terminal::DrawChanges() {
  const uint8_t* cells = bios_.TextCells();
  const Bios::CursorPosition cursor = bios_.GetCursorPosition();
  bool changed = !drawn_valid_ || cursor.row != drawn_cursor_.row ||
                 cursor.column != drawn_cursor_.column;
  // Most looks find nothing new: the whole screen is compared in one go first.
  if (!changed && std::memcmp(cells, drawn_.data(), drawn_.size()) == 0) return;
  for (int i = 0; i < Bios::kCells; ++i) {
    const uint8_t character = cells[2 * i];
    const uint8_t attribute = cells[2 * i + 1];
    if (drawn_valid_ && drawn_[2 * i] == character && drawn_[2 * i + 1] == attribute) continue;
    DrawCell(i, character, attribute);
    drawn_[2 * i] = character;
    drawn_[2 * i + 1] = attribute;
    changed = true;
  }
  if (!changed) return;
  ShowCursor(cursor.row, cursor.column);
  wrefresh(stdscr);
  drawn_valid_ = true;
  drawn_cursor_ = cursor;
}

void Terminal::DrawCell(int index, uint8_t character, uint8_t attribute) {
  const CellLook look = LookOf(attribute, palette_);
  const wchar_t text[2] = {look.hidden ? L' ' : static_cast<wchar_t>(kCp437Glyphs[character]),
                           L'\0'};
  const short pair = look.coloured ? PairFor(look.foreground, look.background) : 0;
  cchar_t cell{};
  setcchar(&cell, text, CursesAttributes(look), pair, nullptr);
  // The bottom right cell reports an error for the wrap it cannot do, but is drawn.
  mvwadd_wch(stdscr, index / kColumns, index % kColumns, &cell);
}

void Terminal::ShowCursor(uint8_t row, uint8_t column) {
  if (row < kRows && column < kColumns) {
    curs_set(1);
    wmove(stdscr, row, column);
  } else {
    curs_set(0);
  }
}

void Terminal::SpeakerChanged(Nanos, bool sounding, uint32_t) {
  const bool starts = sounding && !sounding_;
  sounding_ = sounding;
  if (!starts || quiet_) return;
  if (screen_ != nullptr) {
    beep();
  } else {
    std::fputs("\a", stdout);
    std::fflush(stdout);
  }
}

void Terminal::Write(std::string_view text) {
  // Once the screen is the program's, DOS output would only scribble on it.
  if (screen_ != nullptr) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Terminal::Close() {
  if (screen_ == nullptr) return;
  if (size_fits_) DrawChanges();
  clock_.RemoveInput(STDIN_FILENO);
  DisarmTerminalRescue();
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace platform
