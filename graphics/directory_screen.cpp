/*
 * Loads the editor's entries into a slot array one exchange at a time, draws the window of them
 * that the browser state selects, and turns key presses into cursor moves or editor commands. A
 * load runs fetch, fit and draw in that order, because drawing relies on a top row already brought
 * within the new entry count. Drawing and lookup derive slot numbers from the same top row, so the
 * highlighted cell is the entry a command names. The lookup also writes that name into the mailbox
 * request, so it has to come before Select or Kill is sent.
 */
#include "graphics/directory_screen.h"

#include <algorithm>


namespace graphics {
namespace {

constexpr char kNoEntriesToSelect[] = "There are no entries to select.  Use L to load or D to define.";
constexpr char kNoEntryHighlighted[] = "You have not highlighted an entry.  Use the cursor keys to pick one.";
constexpr char kKillQuestion[] = "Do you really want to kill (delete) this entry (Y/any)?";

using console::kDirectoryArea;
using console::kDirectoryCells;
using console::kDirectoryCellsPerRow;
using console::kDirectoryCellWidth;

constexpr uint16_t kDirectoryRows = kDirectoryArea.rows;
constexpr uint8_t kLastCursorRow = kDirectoryRows - 1;
constexpr uint8_t kLastCursorColumn = kDirectoryCellsPerRow - 1;
// A cell: the type, "-", the name, then blanks to the next cell.
constexpr int kCellTrailingBlanks = kDirectoryCellWidth - 2 - kNameLength;
static_assert(kCellTrailingBlanks == 6);

// Drops the key code's high byte and clears bit 0x20, so 'y' (0x79) and 'Y' (0x59) both give 0x59.
constexpr uint8_t CaseFolded(uint16_t key_code) { return static_cast<uint8_t>(key_code & 0xDF); }

}  // namespace

void DirectoryScreen::LoadDirectory() {
  screen_.FillRect(kDirectoryArea, console::AttrNormal);
  screen_.WriteString(console::kDirectoryMessagePos, kLoadingDirectory);
  ticks_.DirectoryTicks = kDirectoryLoadTicks;
  const char* failure = FetchEntries();
  // Ended before the failure test, so that the progress report is closed on either outcome.
  if (progress_ != nullptr) progress_->End();
  if (failure != nullptr) {
    FailLoad(failure);
    return;
  }
  FitToEntries();
  DrawDirectory();
  browser_.directoryInvalid = false;
}

const char* DirectoryScreen::FetchEntries() {
  // The first entry is asked for again, without a beep, until the time is up.
  for (;;) {
    if (ticks_.DirectoryTicks == 0) return kCantLoadDirectory;
    // Emptied before each attempt: if no first reply ever comes, the directory is left empty
    // instead of showing the previous load's entries.
    directory_.slots[0].type = kEndOfDirectory;
    browser_.entryCount = 0;
    browser_.maxTopRow = 0;
    if (mailbox_.EditorExchangeNoPause(EditorCommand::kFirstEntry)) break;
  }
  for (;;) {
    // The end entry is stored like the others but not counted: with three entries, slots 0 to 2
    // hold them, slot 3 holds the end and entryCount is 3.
    if (!StoreEntry()) return kDirectoryTooLarge;
    if (directory_.slots[browser_.entryCount].type == kEndOfDirectory) return nullptr;
    ++browser_.entryCount;
    if (progress_ != nullptr) progress_->Report("directory", browser_.entryCount, platform::kOpenEnded, "entries");
    // Each entry has its own time: the load is bounded per entry, never as a whole.
    while (!mailbox_.EditorExchangeNoPause(EditorCommand::kNextEntry)) {
      beeper_.Beep();
      if (ticks_.DirectoryTicks == 0) return kCantLoadDirectory;
    }
  }
}

bool DirectoryScreen::StoreEntry() {
  const uint16_t slot = browser_.entryCount;
  // Slot 1638 is the last one accepted because the line below writes slot + 1, and 1639 is the
  // last index of the array. A directory of 1638 entries still fits, with its end entry in slot
  // 1638; one more entry there raises the count to 1639 and the next call returns false.
  if (slot > kLastFilledSlot) return false;
  DirectoryEntry& entry = directory_.slots[slot];
  entry.type = mailbox_.EditorReply[0];
  std::copy_n(mailbox_.EditorReply.begin() + 1, kNameLength, entry.name.begin());
  // Closing the list after each store keeps it terminated even when the load breaks off here.
  directory_.slots[slot + 1].type = kEndOfDirectory;
  ticks_.DirectoryTicks = kDirectoryLoadTicks;
  return true;
}

void DirectoryScreen::FitToEntries() {
  // Rounds up to whole rows: 55 entries give 11 rows and a maxTopRow of 0, while 56 give (56 + 4)
  // / 5 = 12 rows and a maxTopRow of 1.
  const auto rows = static_cast<uint16_t>((browser_.entryCount + kDirectoryCellsPerRow - 1) / kDirectoryCellsPerRow);
  if (rows < kDirectoryRows) {
    // All of it fits: nothing to scroll, the cursor back on the first cell.
    browser_.maxTopRow = 0;
    browser_.topRow = 0;
    browser_.cursorRow = 0;
    browser_.cursorColumn = 0;
    return;
  }
  // The cursor keeps its place; the top row comes back within the directory.
  browser_.maxTopRow = static_cast<uint16_t>(rows - kDirectoryRows);
  browser_.topRow = std::min(browser_.topRow, browser_.maxTopRow);
}

void DirectoryScreen::FailLoad(const char* message) {
  // The entries stored so far stay, but nothing else is drawn.
  screen_.WriteString(console::kDirectoryMessagePos, message);
  browser_.directoryInvalid = true;
  beeper_.Beep();
}

void DirectoryScreen::DrawDirectory() {
  // With 57 entries and top row 1, first is 5 and shown is min(52, 55) = 52, which leaves 3 cells
  // to blank. The test for entryCount > first keeps the unsigned subtraction from wrapping.
  const uint32_t first = uint32_t{browser_.topRow} * kDirectoryCellsPerRow;
  const uint32_t shown = browser_.entryCount > first ? std::min<uint32_t>(browser_.entryCount - first, kDirectoryCells) : 0;
  console::ScreenPos pos = console::DirectoryCellPos(0);
  for (uint32_t i = 0; i < shown; ++i) {
    const DirectoryEntry& entry = directory_.slots[first + i];
    pos = screen_.WriteChar(pos, entry.type);
    pos = screen_.WriteChar(pos, '-');
    for (char c : entry.name) pos = screen_.WriteChar(pos, static_cast<uint8_t>(c));
    for (int blank = 0; blank < kCellTrailingBlanks; ++blank) pos = screen_.WriteChar(pos, ' ');
  }
  // Continues from the position the last entry ended on, so it must directly follow the loop
  // above. Without it, cells drawn earlier would stay visible behind a shorter list.
  for (uint32_t cell = shown; cell < kDirectoryCells; ++cell) {
    for (int column = 0; column < kDirectoryCellWidth; ++column) pos = screen_.WriteChar(pos, ' ');
  }
  PlaceDirectoryCursor();
}

void DirectoryScreen::PlaceDirectoryCursor() {
  screen_.SetCursor(console::DirectoryCellPos(browser_.cursorRow * kDirectoryCellsPerRow + browser_.cursorColumn));
}

DirectoryScreen::Found DirectoryScreen::EntryUnderCursor() {
  // Top row 2, cursor row 3 and column 4 give (2 + 3) * 5 + 4 = 29. The cursor may stand on a
  // blank cell; the index is then at or past entryCount, and the request's name field keeps its
  // old content.
  const auto index =
      static_cast<uint16_t>((browser_.topRow + browser_.cursorRow) * kDirectoryCellsPerRow + browser_.cursorColumn);
  if (index >= browser_.entryCount) return {false, index};
  const EntryName& name = directory_.slots[index].name;
  std::copy(name.begin(), name.end(), mailbox_.EditorRequest.begin() + kNameField);
  return {true, index};
}

void DirectoryScreen::MoveCursor(console::ArrowStep step) {
  if (step.column_step != 0) {
    // Off either edge the column becomes 0: right from the last wraps, left from the first stays.
    const int column = browser_.cursorColumn + step.column_step;
    browser_.cursorColumn = static_cast<uint8_t>(column < 0 || column > kLastCursorColumn ? 0 : column);
    PlaceDirectoryCursor();
  } else if (step.row_step < 0) {
    if (browser_.cursorRow > 0) {
      --browser_.cursorRow;
      PlaceDirectoryCursor();
    } else if (browser_.topRow > 0) {
      // At the area's edge the cursor stays put and the entries move under it, which is why this
      // path needs a full redraw and the one above only places the cursor.
      --browser_.topRow;
      DrawDirectory();
    }
  } else if (step.row_step > 0) {
    if (browser_.cursorRow < kLastCursorRow) {
      ++browser_.cursorRow;
      PlaceDirectoryCursor();
    } else if (browser_.topRow < browser_.maxTopRow) {
      ++browser_.topRow;
      DrawDirectory();
    }
  }
}

void DirectoryScreen::ShowMessageOnSavedScreen(const char* text) {
  screen_.SaveScreen();
  prompt_.ShowMessageAndWait(text);
  screen_.RestoreScreen();
}

void DirectoryScreen::SelectEntry() {
  if (!EntryUnderCursor().found) {
    ShowMessageOnSavedScreen(browser_.entryCount == 0 ? kNoEntriesToSelect : kNoEntryHighlighted);
    return;
  }
  if (!mailbox_.EditorExchange(EditorCommand::kSelect)) ShowMessageOnSavedScreen(kCantTalkToBoard);
}

void DirectoryScreen::KillEntry() {
  // The name is in the request from here on, and nothing below changes it before Kill is sent.
  if (!EntryUnderCursor().found) return;
  screen_.SaveScreen();
  prompt_.ShowPrompt(kKillQuestion);
  const uint16_t answer = keyboard_.ReadKey();
  // Restored before the answer is looked at, so the question disappears whether or not the entry
  // is killed.
  screen_.RestoreScreen();
  if (CaseFolded(answer) != 'Y') return;
  if (mailbox_.EditorExchange(EditorCommand::kKill)) {
    // The directory is fetched again instead of being edited in place, which also refits the top
    // row and the entry count.
    LoadDirectory();
  } else {
    ShowMessageOnSavedScreen(kCantTalkToBoard);
  }
}

void DirectoryScreen::SimpleCommand(EditorCommand code) {
  // The cursor and the request's name field are not looked at.
  if (!mailbox_.EditorExchange(code)) ShowMessageOnSavedScreen(kCantTalkToBoard);
}

}  // namespace graphics
