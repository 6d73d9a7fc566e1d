// The graphics set directory as the editor sends it and the PC keeps it:
// entries of a type letter and an 8-character name, in the editor's order,
// ended by an entry of type 0xFF.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/animation_list.h"

namespace graphics {

inline constexpr uint8_t kEndOfDirectory = 0xFF;

struct DirectoryEntry {
  uint8_t type;  // a type letter, shown as it comes; 0xFF ends the directory
  EntryName name;
};
static_assert(sizeof(DirectoryEntry) == 9);

// Only slots 0 to 1638 ever take an entry from the editor: at most 1638
// entries and the end entry behind them.
inline constexpr uint16_t kDirectorySlots = 1640;
inline constexpr uint16_t kLastFilledSlot = 1638;

struct GraphicsDirectory {
  GraphicsDirectory() {
    for (DirectoryEntry& entry : slots) {
      entry.type = kEndOfDirectory;
      entry.name.fill(static_cast<char>(0xFF));
    }
  }
  std::array<DirectoryEntry, kDirectorySlots> slots;
};

struct DirectoryBrowser {
  uint16_t topRow = 0;     // directory row on the area's first row; row r holds entries 5r to 5r + 4
  uint16_t entryCount = 0; // entries before the end entry
  uint16_t maxTopRow = 0;
  uint8_t cursorRow = 0;    // 0-10 within the area
  uint8_t cursorColumn = 0; // 0-4
  bool directoryInvalid = false;  // the last load failed: the next key only reloads
};

}  // namespace graphics
