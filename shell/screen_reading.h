// The screen as a user reads it, from video memory: the mode on the status
// line and in the help rows, a message waiting for a key on the prompt line,
// and the lines a debug command left in the transcript. A session without a
// terminal decides by these what happened, as its user would.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "shell/operating_modes.h"

namespace shell {

// The characters of the 80x25 screen, without attributes.
using ScreenChars = std::array<uint8_t, console::kCells>;

ScreenChars CharsOf(const uint8_t* cells);

// A row, or part of one, without its trailing blanks: what the program
// writes there is plain ASCII; any other character reads as '?', so that no
// byte of the screen reaches a log as a control sequence.
std::string RowText(const ScreenChars& screen, int row, int first_column = 0, int width = console::kColumns);

// The mode whose status text and help text the screen shows; none before
// the first mode is on the screen.
std::optional<OperatingMode> ShownMode(const ScreenChars& screen);
// The status text on row 22, without its trailing blanks.
std::string ShownStatus(const ScreenChars& screen);

// The text of a message on the prompt line that waits for a key, without
// "  Press a key..."; none when no message waits.
std::optional<std::string> WaitingMessage(const ScreenChars& screen);

// The lines that scrolled into the transcript between `before` (the command
// row holding the typed line) and `after`, oldest first: the typed line, then
// what the command showed; the command row of `after` (the new prompt) is not
// among them. When the transcript cannot be matched (more than it holds
// scrolled, or the work area was cleared), every line it holds.
std::vector<std::string> ScrolledLines(const ScreenChars& before, const ScreenChars& after);

}  // namespace shell
