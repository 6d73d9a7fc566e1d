// The animation list file: a text file of entry names, one a line, that the
// animation dialog sends to the editor position by position.
#pragma once

#include <array>
#include <cstdint>

#include "link/file_record.h"

namespace graphics {

inline constexpr uint16_t kNameLength = 8;
using EntryName = std::array<char, kNameLength>;

// 256 slots so that a 256th name can be seen and refused; the editor takes 1 to 255.
inline constexpr uint16_t kAnimationListSlots = 256;

struct AnimationList {
  std::array<EntryName, kAnimationListSlots> slots{};
  uint16_t count = 0;
};

// Reads the file's bytes in order: CR ends a line, LF is ignored wherever it
// stands, 0x1A or the end of the file ends the list. Leading blanks and empty
// lines are skipped; a name is a line's first 8 characters as they are,
// blank-filled. Stops where nothing can change the list any more: at 0x1A,
// and once a 256th name has its 8 characters or its CR. False when the file
// cannot be opened, read or closed.
bool ReadAnimationList(board_link::FileServices& files, board_link::FileRecord file, AnimationList& list);

}  // namespace graphics
