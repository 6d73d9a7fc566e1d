// The data block of a graphics data file of the older, larger layout
// (0x6000 bytes that span 0x8000-0xDFFF) and its conversion, in memory, into
// the current layout (the first 0x5000 bytes, up to 0xD000).
//
// The old block: 12 bytes carried over, then the data directory (see
// set_directory.h). The structures the pointers lead to move down 0x1000;
// "C" entries (character sets) point into no structure and keep their pointers.
#pragma once

#include <cstdint>
#include <span>

namespace graphics {

inline constexpr uint32_t kOldDataFileSize = 0x6006;
inline constexpr uint16_t kOldDataLength = 0x6000;
inline constexpr uint16_t kNewDataLength = 0x5000;
inline constexpr uint16_t kOldDirectoryStart = 12;
inline constexpr uint16_t kOldEntrySize = 11;
inline constexpr uint16_t kOldPointerOffset = 9;
// Block offset 0 is this address in the old layout.
inline constexpr uint16_t kOldBlockAddress = 0x8000;
inline constexpr uint16_t kStructureShift = 0x1000;

// Converts the block in place: its first 0x5000 bytes are then the data in the
// current layout. False, with the block in any state, when the block is not a
// convertible old-format one.
bool ConvertOldDataBlock(std::span<uint8_t, kOldDataLength> block);

}  // namespace graphics
