// The debugger's console: rows 2-20 of the screen. Every line of output is
// written on the command row and then scrolled up, so rows 2-19 read as a
// transcript of the commands and what they showed; the command row holds the
// prompt "-" and the line being typed.
#pragma once

#include <array>
#include <cstdint>

#include "console/screen.h"
#include "console/screen_layout.h"

namespace debugger {

// Where every line of output is written before it is scrolled up.
inline constexpr console::ScreenPos kLineStart = console::kCommandRowArea.top_left;

// The prompt takes column 0 and the characters columns 1-78, so the cursor
// after a full line stands at column 79.
inline constexpr uint16_t MaxCommandLength = console::kCommandText.width;
static_assert(MaxCommandLength == 78);

struct CommandLine {
  uint16_t length = 0;
  std::array<uint8_t, MaxCommandLength> text{};
};

class DebugConsole {
 public:
  explicit DebugConsole(console::Screen& screen) : screen_(screen) {}

  // Rows 3-20 up to rows 2-19, then a blank command row; the cursor stays.
  void ScrollConsole();
  // "-" in column 0 and the cursor after it, on an empty line.
  void ShowDebugPrompt();
  void ScrollAndPrompt();
  // The prompt with a line already typed behind it, the cursor after it, on an empty command row.
  void ShowDebugPromptWith(const CommandLine& typed);
  // "Huh?" on a line of its own, then a new prompt.
  void AnswerHuh();

  // A text at the start of the command row, not yet scrolled.
  void Write(const char* text) { screen_.WriteString(kLineStart, text); }
  // A text at the start of the command row, scrolled into the transcript.
  void ShowLine(const char* text) {
    Write(text);
    ScrollConsole();
  }

  console::Screen& screen() { return screen_; }
  CommandLine& line() { return line_; }

 private:
  console::Screen& screen_;
  CommandLine line_;
};

}  // namespace debugger
