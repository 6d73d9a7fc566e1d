// The real terminal behind the PC's screen, keyboard and speaker (ncursesw).
//
// Until the program sets a video mode, DOS output goes to the ordinary
// terminal (the banner). Setting the mode takes the screen: from then on the
// 80x25 text cells are drawn, every byte as its code page 437 glyph, each
// attribute in its look, with the BIOS cursor (hidden from row 25 on). The
// terminal compares the cells with what it drew last and redraws changes at
// most about 60 times a second and before every longer wait. Keys go into the
// BIOS keyboard buffer as BIOS key codes; the speaker rings the bell once per
// beep. Keys the BIOS buffer has no room for wait in the terminal's own queue;
// Ctrl-C three times within a second ends the program at once. The screen is
// the terminal's alternate screen where it has one (ncurses' smcup and
// rmcup), so that Close() gives the shell's own lines back as they were. A
// fatal signal (a crash, SIGQUIT's core dump) puts the terminal back too, and
// then prints the last screen as text below the shell's lines, so that what
// the program showed when it died stays readable.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/host/emergency_exit.h"
#include "platform/terminal/key_stream.h"
#include "platform/hardware/pit8253.h"
#include "platform/terminal/redraw_throttle.h"
#include "platform/terminal/text_attribute.h"
#include "platform/pc/type_ahead.h"
#include "platform/host/wall_clock.h"

struct screen;  // ncurses's SCREEN

namespace platform {

class Terminal final : public Display, public SpeakerListener, public ConsoleOutput {
 public:
  // Why the terminal on stdout cannot show the screen (it cannot place the
  // cursor, or its type is unknown); empty when it can.
  static std::string_view Unusable();

  // Reads stdin and writes stdout, which must be a terminal.
  Terminal(Bios& bios, WallClock& clock, bool quiet);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Display: the program takes the screen.
  void VideoModeSet(uint8_t mode) override;
  // SpeakerListener: silent to sounding rings the bell.
  void SpeakerChanged(Nanos now, bool sounding, uint32_t divisor) override;
  // ConsoleOutput: DOS output before the screen is taken.
  void Write(std::string_view text) override;

  // The terminal's window changed size (SIGWINCH).
  void Resized();
  // Gives the screen back: the shell's terminal mode and its own screen.
  void Close();
  // Ctrl-C three times within a second ended the program.
  bool interrupted() const { return interrupted_; }

 private:
  static void OnInput(void* self, short events);
  static void OnBeforeSleep(void* self, Nanos now, Nanos due);

  void TakeScreen(uint8_t mode);
  void ReadKeys();
  void CheckSize();
  void DrawChanges();
  void DrawCell(int index, uint8_t character, uint8_t attribute);
  void DrawNotice();
  void ShowCursor(uint8_t row, uint8_t column);

  Bios& bios_;
  WallClock& clock_;
  const bool quiet_;
  ::screen* screen_ = nullptr;
  termios shell_mode_{};
  Palette palette_ = Palette::kColour;
  bool size_fits_ = false;
  bool sounding_ = false;
  KeyStream key_stream_;
  // Keys wait here while the BIOS buffer is full, and while the screen does not fit.
  TypeAhead type_ahead_;
  EmergencyExit emergency_exit_;
  bool interrupted_ = false;
  RedrawThrottle throttle_;
  // What the terminal shows, to compare the cells with.
  std::array<uint8_t, Bios::kCells * 2> drawn_{};
  bool drawn_valid_ = false;
  Bios::CursorPosition drawn_cursor_{};
};

}  // namespace platform
