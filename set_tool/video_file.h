// name.VID, the character sets of a graphics set: read into the set's video
// memory, and written again with one set replaced and every other byte of the
// file as it was.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "set_tool/character_sets.h"
#include "set_tool/set_records.h"

namespace set_tool {

struct VideoFile {
  SetVideoMemory memory{};  // bytes no record holds are 0
  SetRecords records{false, {}, {}, 0};
};

// False, with the problem in records.problem, for a file that is not whole.
bool ReadVideoFile(std::span<const uint8_t> bytes, VideoFile& file);

// The file with set `set` holding `characters`: each record's bytes of that set
// replaced in place; where no record held them all, one record of the whole set
// follows the last record, so that a load takes it.
std::vector<uint8_t> ReplaceCharacterSet(std::span<const uint8_t> bytes, const VideoFile& file, int set,
                                         std::span<const uint8_t, kCharacterSetLength> characters);

// A new file as a save writes one: one record of the whole 0x2000 bytes,
// set `set` holding `characters` and the rest 0.
std::vector<uint8_t> NewVideoFile(int set, std::span<const uint8_t, kCharacterSetLength> characters);

}  // namespace set_tool
