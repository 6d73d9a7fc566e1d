#include "graphics/animation_list.h"

namespace graphics {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kEndOfFile = 0x1A;

void BlankFill(EntryName& slot) { slot.fill(' '); }

}  // namespace

bool ReadAnimationList(board_link::FileServices& files, board_link::FileRecord file, AnimationList& list) {
  if (!files.Open(file)) return false;
  list.count = 0;
  BlankFill(list.slots[0]);
  uint16_t position = 0;
  for (;;) {
    const board_link::FileServices::Value read = files.ReadByte(file);
    if (!read.ok) {
      files.Close(file);
      return false;
    }
    const auto byte = static_cast<uint8_t>(read.value);
    if (!read.complete || byte == kEndOfFile) {
      // A last line without CR still counts.
      if (position > 0) ++list.count;
      break;
    }
    if (byte == kLineFeed) continue;
    if (byte == kCarriageReturn) {
      if (position == 0) continue;
      if (++list.count == kAnimationListSlots) break;
      BlankFill(list.slots[list.count]);
      position = 0;
      continue;
    }
    if (byte == ' ' && position == 0) continue;
    // The rest of a long line is ignored.
    if (position == kNameLength) continue;
    list.slots[list.count][position++] = static_cast<char>(byte);
  }
  return files.Close(file);
}

}  // namespace graphics
