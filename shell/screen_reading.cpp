/*
 * Reads the program's state back from the characters on its screen. CharsOf takes a snapshot out
 * of video memory, and the other functions work on such snapshots alone, so nothing is kept
 * between calls. ScrolledLines needs two of them, taken before and after a command.
 */
#include "shell/screen_reading.h"

#include <cstring>
#include <string_view>

#include "console/prompt_line.h"
#include "console/screen_layout.h"

namespace shell {
namespace {

constexpr int kTranscriptTop = console::TopRow(console::kDebugTranscript);
constexpr int kCommandRow = console::kCommandRow;

// Cells lie row after row, so row 22 starts at cell 22 * 80 = 1760.
const uint8_t* RowOf(const ScreenChars& screen, int row) { return screen.data() + row * console::kColumns; }

bool SameRow(const ScreenChars& a, int row_a, const ScreenChars& b, int row_b) {
  return std::memcmp(RowOf(a, row_a), RowOf(b, row_b), console::kColumns) == 0;
}

// Whether the cells from `pos` hold `text`, and blanks up to `width` after it.
bool Shows(const ScreenChars& screen, console::ScreenPos pos, std::string_view text, int width) {
  const uint8_t* cells = RowOf(screen, console::RowOf(pos)) + console::ColumnOf(pos);
  for (int i = 0; i < width; ++i) {
    // Past the end of the text a blank is expected, so leftovers of a longer text make the match
    // fail.
    const uint8_t expected = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
    if (cells[i] != expected) return false;
  }
  return true;
}

}  // namespace

ScreenChars CharsOf(const uint8_t* cells) {
  ScreenChars screen{};
  // A text-mode cell is two bytes, the character and then its attribute: cell 81 has its character
  // at byte 162.
  for (int i = 0; i < console::kCells; ++i) screen[i] = cells[2 * i];
  return screen;
}

std::string RowText(const ScreenChars& screen, int row, int first_column, int width) {
  const uint8_t* cells = RowOf(screen, row) + first_column;
  int length = width;
  while (length > 0 && (cells[length - 1] == ' ' || cells[length - 1] == 0)) --length;
  std::string text;
  for (int i = 0; i < length; ++i) {
    const uint8_t c = cells[i];
    text += c == 0 ? ' ' : c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return text;
}

std::optional<OperatingMode> ShownMode(const ScreenChars& screen) {
  for (std::size_t i = 0; i < ModeTable.size(); ++i) {
    const ModeEntry& entry = ModeTable[i];
    // The status text alone cannot tell kRunning from kRunningDebug, so the help rows must match
    // too. An 80-character help text requires the second row to be blank.
    if (Shows(screen, console::kStatusText.top_left, entry.status_text, console::kStatusText.width) &&
        Shows(screen, console::kHelpArea.top_left, entry.help_text, 2 * console::kColumns)) {
      return static_cast<OperatingMode>(i);
    }
  }
  return std::nullopt;
}

std::string ShownStatus(const ScreenChars& screen) {
  return RowText(screen, console::kStatusLineRow, console::LeftColumn(console::kStatusText),
                 console::kStatusText.width);
}

std::optional<std::string> WaitingMessage(const ScreenChars& screen) {
  const std::string row = RowText(screen, console::kFunctionKeyBarRow);
  const std::string_view press(console::kPressAKey);
  // RowText has cut the trailing blanks, so the prompt is found at the end of the row however long
  // the message is.
  if (!row.ends_with(press)) return std::nullopt;
  return row.substr(0, row.size() - press.size());
}

std::vector<std::string> ScrolledLines(const ScreenChars& before, const ScreenChars& after) {
  // The smallest scroll of k rows under which the old rows stand k rows
  // higher: the typed line on row 20 - k, what the command showed below it.
  int first = kTranscriptTop;
  // Starts at 1 because the typed line itself scrolls up. With two lines of output k is 3: the old
  // command row 20 is found on row 17, and rows 17 to 19 are returned.
  for (int k = 1; k <= kCommandRow - kTranscriptTop; ++k) {
    bool matches = true;
    for (int row = kTranscriptTop; row + k <= kCommandRow && matches; ++row) {
      matches = SameRow(after, row, before, row + k);
    }
    if (matches) {
      first = kCommandRow - k;
      break;
    }
  }
  std::vector<std::string> lines;
  for (int row = first; row < kCommandRow; ++row) {
    std::string text = RowText(after, row);
    // A cleared transcript's blank rows above the first line are no output.
    if (lines.empty() && text.empty() && first == kTranscriptTop) continue;
    lines.push_back(std::move(text));
  }
  return lines;
}

}  // namespace shell
