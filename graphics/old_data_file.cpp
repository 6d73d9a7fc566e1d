#include "graphics/old_data_file.h"

#include <algorithm>
#include <cstring>

namespace graphics {
namespace {

constexpr uint8_t kEndType = 0xFF;
constexpr uint8_t kCharacterSetType = 'C';
// The directory's 2234th entry starts at the block's last byte: its type must end the directory.
constexpr uint16_t kLastEntryIndex = (kOldDataLength - 1 - kOldDirectoryStart) / kOldEntrySize;
static_assert(kOldDirectoryStart + kLastEntryIndex * kOldEntrySize == kOldDataLength - 1);
// At least 0x1000 bytes between the end entry's type byte and the first moved byte.
constexpr uint32_t kRoomAfterDirectory = 0x2001;

using Block = std::array<uint8_t, board_link::kTransferBufferSize>;

bool ReadOldBlock(board_link::FileServices& files, board_link::FileRecord file, Block& block) {
  if (!files.Open(file)) return false;
  bool ok = true;
  // The record header's values are not used; only a DOS error counts.
  for (int word = 0; word < 3 && ok; ++word) ok = files.ReadWord(file).ok;
  if (ok) {
    const board_link::FileServices::Transferred data = files.Read(file, block.data(), kOldDataLength);
    ok = data.ok && data.count == kOldDataLength;
  }
  files.Close(file);
  return ok;
}

struct Directory {
  bool ended;              // an end entry within the block
  uint16_t end_offset;     // E: the end entry's type byte
  bool pointer_seen;       // an entry other than "C"
  uint16_t last_pointer;   // the last such entry's pointer, before the shift
  uint16_t lowest_pointer;   // of all such entries, before the shift
  uint16_t highest_pointer;
};

// Lowers every pointer but those of "C" entries by 0x1000, remembering the last one.
Directory ShiftDirectoryPointers(Block& block) {
  Directory directory{false, 0, false, 0, 0xFFFF, 0};
  for (uint16_t index = 0; index <= kLastEntryIndex; ++index) {
    const auto offset = static_cast<uint16_t>(kOldDirectoryStart + index * kOldEntrySize);
    const uint8_t type = block[offset];
    if (type == kEndType) {
      directory.ended = true;
      directory.end_offset = offset;
      return directory;
    }
    // The last entry's pointer would lie past the block: the directory has no end.
    if (index == kLastEntryIndex) return directory;
    if (type == kCharacterSetType) continue;
    uint8_t* pointer = &block[offset + kOldPointerOffset];
    const auto value = static_cast<uint16_t>(pointer[0] | (pointer[1] << 8));
    const auto shifted = static_cast<uint16_t>(value - kStructureShift);
    pointer[0] = static_cast<uint8_t>(shifted);
    pointer[1] = static_cast<uint8_t>(shifted >> 8);
    directory.pointer_seen = true;
    directory.last_pointer = value;
    directory.lowest_pointer = std::min(directory.lowest_pointer, value);
    directory.highest_pointer = std::max(directory.highest_pointer, value);
  }
  return directory;
}

}  // namespace

bool ConvertOldDataFile(board_link::FileServices& files, board_link::FileRecord data_file, Block& block) {
  if (!ReadOldBlock(files, data_file, block)) return false;
  const Directory directory = ShiftDirectoryPointers(block);
  if (!directory.ended) return false;
  // The block offset of the structures to move. A set of character sets alone
  // has none: its data area is empty, as if its structures began at the block's end.
  const uint32_t move_from =
      directory.pointer_seen ? uint32_t{directory.last_pointer} - kOldBlockAddress : uint32_t{kOldDataLength};
  // A pointer below the block (a damaged or foreign file) is refused, not wrapped.
  if (directory.pointer_seen && directory.last_pointer < kOldBlockAddress) return false;
  if (move_from < directory.end_offset + kRoomAfterDirectory || move_from > kOldDataLength) return false;
  // Only the structures from the last one up move: a pointer below it, or past
  // the block, would come out leading to other bytes than its own (a damaged file).
  if (directory.pointer_seen && (directory.lowest_pointer < directory.last_pointer ||
                                 directory.highest_pointer > kOldBlockAddress + kOldDataLength)) {
    return false;
  }
  // The ranges overlap; memmove copies as a lowest-byte-first copy would.
  std::memmove(block.data() + (move_from - kStructureShift), block.data() + move_from, kOldDataLength - move_from);
  return true;
}

}  // namespace graphics
