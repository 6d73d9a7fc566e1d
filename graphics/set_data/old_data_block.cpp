#include "graphics/set_data/old_data_block.h"

#include <algorithm>
#include <cstring>

#include "graphics/set_data/set_directory.h"

namespace graphics {
namespace {

static_assert(kOldDirectoryStart == kSetDirectoryStart && kOldEntrySize == kSetEntrySize &&
              kOldPointerOffset == kSetEntryPointer && kOldBlockAddress == kSetDataAddress);
// At least 0x1000 bytes between the end entry's type byte and the first moved byte.
constexpr uint32_t kRoomAfterDirectory = 0x2001;

struct Pointers {
  bool seen;        // an entry other than "C"
  uint16_t last;    // the last such entry's pointer, before the shift
  uint16_t lowest;  // of all such entries, before the shift
  uint16_t highest;
};

// Lowers every pointer but those of "C" entries by 0x1000, remembering the last one.
Pointers ShiftDirectoryPointers(std::span<uint8_t, kOldDataLength> block, uint16_t end_offset) {
  Pointers pointers{false, 0, 0xFFFF, 0};
  for (uint16_t offset = kOldDirectoryStart; offset < end_offset; offset += kOldEntrySize) {
    if (block[offset] == kCharacterSetType) continue;
    const uint16_t value = EntryPointer(block, offset);
    const auto shifted = static_cast<uint16_t>(value - kStructureShift);
    block[offset + kOldPointerOffset] = static_cast<uint8_t>(shifted);
    block[offset + kOldPointerOffset + 1] = static_cast<uint8_t>(shifted >> 8);
    pointers.seen = true;
    pointers.last = value;
    pointers.lowest = std::min(pointers.lowest, value);
    pointers.highest = std::max(pointers.highest, value);
  }
  return pointers;
}

}  // namespace

bool ConvertOldDataBlock(std::span<uint8_t, kOldDataLength> block) {
  // The directory's 2234th entry starts at the block's last byte: its type must end the directory.
  const DirectoryEnd end = FindDirectoryEnd(block);
  if (!end.ended) return false;
  const Pointers pointers = ShiftDirectoryPointers(block, end.offset);
  // The block offset of the structures to move. A set of character sets alone
  // has none: its data area is empty, as if its structures began at the block's end.
  const uint32_t move_from = pointers.seen ? uint32_t{pointers.last} - kOldBlockAddress : uint32_t{kOldDataLength};
  // A pointer below the block (a damaged or foreign file) is refused, not wrapped.
  if (pointers.seen && pointers.last < kOldBlockAddress) return false;
  if (move_from < end.offset + kRoomAfterDirectory || move_from > kOldDataLength) return false;
  // Only the structures from the last one up move: a pointer below it, or past
  // the block, would come out leading to other bytes than its own (a damaged file).
  if (pointers.seen && (pointers.lowest < pointers.last || pointers.highest > kOldBlockAddress + kOldDataLength)) {
    return false;
  }
  // The ranges overlap; memmove copies as a lowest-byte-first copy would.
  std::memmove(block.data() + (move_from - kStructureShift), block.data() + move_from, kOldDataLength - move_from);
  return true;
}

}  // namespace graphics
