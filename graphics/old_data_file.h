// Graphics data files of the older, larger layout (0x6006 bytes: a record
// header and a 0x6000-byte block that spans 0x8000-0xDFFF), converted into
// the current one (0x5000 bytes up to 0xD000) in memory: the converted data
// go from the transfer buffer to the board, never through a file of their
// own. The block and its conversion are old_data_block.h's.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/set_data/old_data_block.h"
#include "link/file_record.h"
#include "link/memory_image.h"

namespace graphics {

// Reads `data_file` into `block` (the transfer buffer) and converts it there:
// on success the block's first 0x5000 bytes are the set's data in the current
// layout. False when the file is not a convertible old-format one or reading
// it fails. The old file is only read.
bool ConvertOldDataFile(board_link::FileServices& files, board_link::FileRecord data_file,
                        std::array<uint8_t, board_link::kTransferBufferSize>& block);

}  // namespace graphics
