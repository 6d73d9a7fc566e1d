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
    ok = data.ok && data.count == kOldDataLength;
  }
  files.Close(file);
  return ok;
}

bool WriteConverted(board_link::FileServices& files, const Block& block) {
  uint16_t handle = board_link::kNotOpen;
  const board_link::FileRecord converted{handle, kConvertedFileName};
  if (!files.Create(converted)) return false;
  bool ok = true;
  for (uint16_t word : {uint16_t{0x0000}, uint16_t{0x0000}, kNewDataLength}) {
    ok = ok && files.WriteWord(converted, word).count == 2;
  }
  ok = ok && files.Write(converted, block.data(), kNewDataLength).count == kNewDataLength;
  files.Close(converted);
  return ok;
}

}  // namespace

bool ConvertOldDataFile(board_link::FileServices& files, board_link::FileRecord data_file, Block& block) {
  if (!ReadOldBlock(files, data_file, block)) return false;
  static_assert(board_link::kTransferBufferSize == kOldDataLength);
  if (!ConvertOldDataBlock(block)) return false;
  return WriteConverted(files, block);
}

}  // namespace graphics
