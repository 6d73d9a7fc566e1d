// The graphics set directory on the work area: fetched from the editor one
// entry at a time, drawn as 11 rows of 5 cells under the joypad legend, and
// browsed with a cursor that scrolls it by rows.
#pragma once

#include <cstdint>

#include "console/beeper.h"
#include "console/keyboard.h"
#include "console/prompt_line.h"
#include "console/screen.h"
#include "console/screen_layout.h"
#include "console/tick_timer.h"
#include "graphics/editor_mailbox.h"
#include "graphics/graphics_directory.h"
#include "platform/pc/progress.h"

namespace graphics {

// The time allowed for each entry of a directory load, about 4 s.
inline constexpr uint16_t kDirectoryLoadTicks = 72;

inline constexpr char kLoadingDirectory[] = "         Loading the graphics set directory.  Please wait...";
inline constexpr char kCantLoadDirectory[] = "Can't load the graphics directory.  Please reset the Nintendo.";
inline constexpr char kDirectoryTooLarge[] =
    "The directory is corrupt or exceeds this programs capacity.                  ";

class DirectoryScreen {
 public:
  DirectoryScreen(console::Screen& screen, console::PromptLine& prompt, console::Keyboard& keyboard,
                  console::Beeper& beeper, console::TickTimer& ticks, EditorMailbox& mailbox)
      : screen_(screen), prompt_(prompt), keyboard_(keyboard), beeper_(beeper), ticks_(ticks), mailbox_(mailbox) {}

  // Fetches the whole directory and draws it; on failure leaves a message on
  // row 12, beeps and marks the directory invalid.
  void LoadDirectory();
  // The load reports its entries there as they come, for whoever shows them beside the screen.
  void ReportProgressTo(platform::Progress* progress) { progress_ = progress; }
  // All 55 cells for the current top row, then the cursor.
  void DrawDirectory();
  void PlaceDirectoryCursor();
  struct Found {
    bool found;
    uint16_t index;
  };
  // The entry under the cursor; when there is one its name goes to the request's name field.
  Found EntryUnderCursor();

  // The browser's keys.
  void MoveCursor(console::ArrowStep step);
  void SelectEntry();
  void KillEntry();
  void PushChar() { SimpleCommand(EditorCommand::kPushChar); }
  void PopChar() { SimpleCommand(EditorCommand::kPopChar); }

  const GraphicsDirectory& directory() const { return directory_; }
  DirectoryBrowser& browser() { return browser_; }

 private:
  // The fetch itself; the message on failure, or nullptr.
  const char* FetchEntries();
  // The reply as the directory's next entry; false when no slot is left for it.
  bool StoreEntry();
  void FitToEntries();
  void FailLoad(const char* message);
  // A message on the prompt line over the screen as it is, then the screen back.
  void ShowMessageOnSavedScreen(const char* text);
  void SimpleCommand(EditorCommand code);

  console::Screen& screen_;
  console::PromptLine& prompt_;
  console::Keyboard& keyboard_;
  console::Beeper& beeper_;
  console::TickTimer& ticks_;
  EditorMailbox& mailbox_;
  platform::Progress* progress_ = nullptr;
  GraphicsDirectory directory_;
  DirectoryBrowser browser_;
};

}  // namespace graphics
