// The directory of name.DRW as lines of text, in either layout: a file of
// exactly 0x6006 bytes is of the old layout (a record header and a 0x6000-byte
// block), which L converts; any other is memory image records of program
// memory 0x0000-0x4FFF. Names are shown as the PC's screen shows them (code
// page 437), so no byte of a file reaches the terminal as a control sequence.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace set_tool {

struct DataListing {
  bool ok;
  std::string problem;             // why the file is refused
  std::string summary;             // the set's name, its layout, the number of entries
  std::vector<std::string> lines;  // one an entry: type letter, name, pointer
};

DataListing ListDataFile(std::span<const uint8_t> bytes);

}  // namespace set_tool
