/*
 * Keeps the transcript directly in the screen's cells: a line written on the command row is
 * scrolled up with the rows above it, and the prompt is then drawn on the blanked row. Showing the
 * prompt also empties line_, so that the stored line matches the screen.
 */
#include "debugger/debug_transcript.h"

#include <cstring>

namespace debugger {
namespace {

constexpr char kPrompt = '-';
constexpr char kHuh[] = "Huh?";

}  // namespace

void DebugConsole::ScrollConsole() {
  // Straight in video memory: whole rows of cells, character and attribute, in ascending order.
  using console::kScrolledRows;
  // Full-width areas are one unbroken run of cells, so a single move carries the rows.
  static_assert(kScrolledRows.width == console::kColumns && console::kDebugTranscript.width == console::kColumns);
  constexpr std::size_t kBytes = std::size_t{kScrolledRows.rows} * kScrolledRows.width * 2;
  std::memmove(screen_.Cell(console::kDebugTranscript.top_left), screen_.Cell(kScrolledRows.top_left), kBytes);
  screen_.FillRect(console::kCommandRowArea, console::AttrNormal);
}

void DebugConsole::ShowDebugPrompt() {
  screen_.WriteChar(console::kDebugPromptPos, kPrompt);
  screen_.SetCursor(console::kCommandText.top_left);
  line_.length = 0;
}

void DebugConsole::ShowDebugPromptWith(const CommandLine& typed) {
  // This zeroes line_.length, so typed must not refer to line_ itself.
  ShowDebugPrompt();
  line_ = typed;
  console::ScreenPos pos = console::kCommandText.top_left;
  for (uint16_t i = 0; i < typed.length; ++i) pos = screen_.WriteChar(pos, typed.text[i]);
  screen_.SetCursor(pos);
}

void DebugConsole::ScrollAndPrompt() {
  ScrollConsole();
  ShowDebugPrompt();
}

void DebugConsole::AnswerHuh() {
  ScrollConsole();
  Write(kHuh);
  ScrollAndPrompt();
}

}  // namespace debugger
