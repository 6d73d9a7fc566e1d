// Graphics data files of the older, larger layout (0x6006 bytes: a record
// header and a 0x6000-byte block that spans 0x8000-0xDFFF), converted into
// the current one (0x5000 bytes up to 0xD000) in TEMP$$$X.DRW. The block and
// its conversion are old_data_block.h's.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/old_data_block.h"
#include "link/file_record.h"
#include "link/memory_image.h"

namespace graphics {

inline constexpr char kConvertedFileName[] = "TEMP$$$X.DRW";

// Converts `data_file` into TEMP$$$X.DRW, working in `block` (the transfer
// buffer); false when the file is not a convertible old-format one or a file
// operation fails. The old file is only read.
bool ConvertOldDataFile(board_link::FileServices& files, board_link::FileRecord data_file,
                        std::array<uint8_t, board_link::kTransferBufferSize>& block);

}  // namespace graphics
