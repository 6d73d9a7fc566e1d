// A set file's memory image records, read whole from its bytes into the part
// of a memory the set uses (video memory 0x0000-0x1FFF for name.VID, program
// memory 0x0000-0x4FFF for name.DRW), by the rules the board's uploads keep.
//
// Stricter than a load, because a file that is not whole is damaged: a record
// must lie inside the set's part of the memory, its data must all be there,
// and no stray bytes may follow the last record. A record of length 0 ends the
// records, as it ends a load; what stands behind it is never read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/image_records.h"

namespace set_tool {

struct SetRecord {
  std::size_t header_offset;  // in the file
  uint16_t address;
  uint16_t length;
};

struct SetRecords {
  bool ok;
  std::string problem;             // what is wrong with the file, for its user
  std::vector<SetRecord> records;  // in file order; later ones land over earlier ones
  std::size_t end;                 // where the records end: a record of length 0, or the file's end
};

// Reads the records of `file` into `memory`, whose size is the set's part.
SetRecords ReadSetRecords(std::span<const uint8_t> file, const board_link::MemoryLayout& layout,
                          std::span<uint8_t> memory);

}  // namespace set_tool
