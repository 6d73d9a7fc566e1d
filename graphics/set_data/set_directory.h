// The data directory of a graphics set as the set files hold it, in either
// layout: from offset 12 (0x000C) of the data, 11-byte entries of a type
// letter, an 8-character name and a 16-bit little-endian pointer, ended by an
// entry whose type byte is 0xFF. A pointer is an address as the console sees
// the data, offset 0 being 0x8000; a character set's ("C") points into video
// memory instead, at its characters.
#pragma once

#include <cstdint>
#include <span>

namespace graphics {

inline constexpr uint16_t kSetNameOffset = 0;
inline constexpr uint16_t kSetDirectoryStart = 12;
inline constexpr uint16_t kSetEntrySize = 11;
inline constexpr uint16_t kSetEntryName = 1;
inline constexpr uint16_t kSetEntryPointer = 9;
inline constexpr uint8_t kSetEndType = 0xFF;
inline constexpr uint8_t kCharacterSetType = 'C';
// Data offset 0 is this address.
inline constexpr uint16_t kSetDataAddress = 0x8000;

// Where the directory ends: the offset of its end entry's type byte, or not
// ended when an entry runs past the data before an end entry comes.
struct DirectoryEnd {
  bool ended;
  uint16_t offset;
};
DirectoryEnd FindDirectoryEnd(std::span<const uint8_t> data);

// The pointer of the entry at `offset`, which lies whole inside the data.
inline uint16_t EntryPointer(std::span<const uint8_t> data, uint16_t offset) {
  return static_cast<uint16_t>(data[offset + kSetEntryPointer] | (data[offset + kSetEntryPointer + 1] << 8));
}

}  // namespace graphics
