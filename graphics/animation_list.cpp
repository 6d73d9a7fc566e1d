#include "graphics/animation_list.h"

namespace graphics {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kEndOfFile = 0x1A;
// The file is read a block at a time, not a DOS call a byte.
constexpr uint16_t kReadBlock = 512;

void BlankFill(EntryName& slot) { slot.fill(' '); }

// The list's rules, a byte at a time.
class ListReader {
 public:
  explicit ListReader(AnimationList& list) : list_(list) {
    list_.count = 0;
    BlankFill(list_.slots[0]);
  }

  // False once nothing that follows can change the list.
  bool Take(uint8_t byte) {
    if (byte == kEndOfFile) {
      End();
      return false;
    }
    if (byte == kLineFeed) return true;
    if (byte == kCarriageReturn) {
      if (position_ == 0) return true;
      if (++list_.count == kAnimationListSlots) return false;
      BlankFill(list_.slots[list_.count]);
      position_ = 0;
      return true;
    }
    if (byte == ' ' && position_ == 0) return true;
    // The rest of a long line is ignored.
    if (position_ == kNameLength) return true;
    list_.slots[list_.count][position_++] = static_cast<char>(byte);
    // The 256th name whole: whatever follows, it counts (at its CR or at the
    // end of the file) and the list is one too long.
    if (list_.count == kAnimationListSlots - 1 && position_ == kNameLength) {
      ++list_.count;
      return false;
    }
    return true;
  }

  // A last line without CR still counts.
  void End() {
    if (position_ > 0) ++list_.count;
  }

 private:
  AnimationList& list_;
  uint16_t position_ = 0;
};

}  // namespace

bool ReadAnimationList(board_link::FileServices& files, board_link::FileRecord file, AnimationList& list) {
  if (!files.Open(file)) return false;
  ListReader reader(list);
  std::array<uint8_t, kReadBlock> block;
  for (bool reading = true; reading;) {
    const board_link::FileServices::Transferred read = files.Read(file, block.data(), kReadBlock);
    if (!read.ok) {
      files.Close(file);
      return false;
    }
    if (read.count == 0) {
      reader.End();
      break;
    }
    for (uint16_t i = 0; i < read.count && reading; ++i) reading = reader.Take(block[i]);
  }
  return files.Close(file);
}

}  // namespace graphics
