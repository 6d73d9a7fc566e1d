#include "graphics/set_data/set_directory.h"

namespace graphics {

DirectoryEnd FindDirectoryEnd(std::span<const uint8_t> data) {
  for (std::size_t offset = kSetDirectoryStart; offset < data.size(); offset += kSetEntrySize) {
    if (data[offset] == kSetEndType) return {true, static_cast<uint16_t>(offset)};
    // An entry other than the end must lie whole inside the data.
    if (offset + kSetEntrySize > data.size()) break;
  }
  return {false, 0};
}

}  // namespace graphics
