/*
 * Moves the debugger's output up the screen: text goes on the command row, the rows shift up by
 * one, and the freed row is blanked for the prompt.
 */
#include "debugger/debug_console.h"

#include <cstring>

namespace debugger {
namespace {

constexpr char kPrompt = '-';
constexpr char kHuh[] = "Huh?";

}  // namespace

void DebugConsole::ScrollConsole() {
  // Straight in video memory: 18 rows of 80 cells, character and attribute.
  constexpr std::size_t kBytes = (kCommandRow - kConsoleTopRow) * console::kColumns * 2;
  // Source and destination overlap in 17 of the 18 rows, so this has to be memmove.
  std::memmove(screen_.Cell(console::Pos(kConsoleTopRow, 0)), screen_.Cell(console::Pos(kConsoleTopRow + 1, 0)),
               kBytes);
  screen_.FillRect(kLineStart, console::kColumns, 1, console::AttrNormal);
}

void DebugConsole::ShowDebugPrompt() {
  screen_.WriteChar(kLineStart, kPrompt);
  screen_.SetCursor(console::Pos(kCommandRow, 1));
  line_.length = 0;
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
