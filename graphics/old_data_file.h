// Graphics data files of the older, larger layout (0x6006 bytes: a record
// header and a 0x6000-byte block that spans 0x8000-0xDFFF), converted into
// the current one (0x5000 bytes up to 0xD000), in memory: the converted data
// go from the transfer buffer to the board, never through a file of their own.
//
// The old block: 12 bytes carried over, then the data directory, 11-byte
// entries of type letter, name and 16-bit pointer, ended by type 0xFF. The
// structures the pointers lead to move down 0x1000; "C" entries (character
// sets) point into no structure and keep their pointers.
#pragma once

#include <array>
#include <cstdint>

#include "link/file_record.h"
#include "link/memory_image.h"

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

// Reads `data_file` into `block` (the transfer buffer) and converts it there:
// on success the block's first 0x5000 bytes are the set's data in the current
// layout. False when the file is not a convertible old-format one or reading
// it fails. The old file is only read.
bool ConvertOldDataFile(board_link::FileServices& files, board_link::FileRecord data_file,
                        std::array<uint8_t, board_link::kTransferBufferSize>& block);

}  // namespace graphics
