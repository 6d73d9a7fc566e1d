/*
 * Reads an old-layout file into the caller's buffer and closes it, then has ConvertOldDataBlock
 * rewrite that buffer in place; a failed read ends the work before any conversion.
 */
#include "graphics/old_data_file.h"

namespace graphics {
namespace {

using Block = std::array<uint8_t, board_link::kTransferBufferSize>;

bool ReadOldBlock(board_link::FileServices& files, board_link::FileRecord file, Block& block) {
  if (!files.Open(file)) return false;
  bool ok = true;
  // The record header's values are not used; only a DOS error counts.
  for (int word = 0; word < 3 && ok; ++word) ok = files.ReadWord(file).ok;
  if (ok) {
    const board_link::FileServices::Transferred data = files.Read(file, block.data(), kOldDataLength);
    // A short read counts as a failure, since the rest of the block would not be the file's data.
    ok = data.ok && data.count == kOldDataLength;
  }
  files.Close(file);
  return ok;
}

}  // namespace

bool ConvertOldDataFile(board_link::FileServices& files, board_link::FileRecord data_file, Block& block) {
  if (!ReadOldBlock(files, data_file, block)) return false;
  static_assert(board_link::kTransferBufferSize == kOldDataLength);
  return ConvertOldDataBlock(block);
}

}  // namespace graphics
