// The records of a memory image file (.PRG, .VID, .DRW) and where they land:
// {bank, start, length} headers, 16-bit little-endian, each followed by its
// data, with no file header. The same rules serve the uploads to the board and
// the tools that read set files on the PC.
#pragma once

#include <cstdint>

#include "link/board_protocol.h"

namespace board_link {

struct MemoryLayout {
  MemorySpace space;
  uint32_t bank_size;
  uint16_t highest_bank;
};

inline constexpr MemoryLayout kProgramMemory{MemorySpace::kProgram, 0x8000, 1};
inline constexpr MemoryLayout kVideoMemory{MemorySpace::kVideo, 0x2000, 7};
inline constexpr uint16_t kRecordHeaderSize = 6;
inline constexpr uint32_t kMemoryTop = 0x10000;

struct RecordHeader {
  uint16_t bank;
  uint16_t start;
  uint16_t length;
};

// The header in its six file bytes.
constexpr RecordHeader DecodeRecordHeader(const uint8_t* bytes) {
  auto word = [bytes](int at) { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); };
  return {word(0), word(2), word(4)};
}

// Where a record's data land, when its bank, start and length keep within the
// memory: bank at most the highest, address = bank * bank size + start at most
// 0xFFFF, and the data ending at 0x10000 at the latest, or at `area_end` when
// only the part of the memory below it may be filled.
struct Placement {
  bool fits;
  uint16_t address;
};
Placement PlaceRecord(const RecordHeader& header, const MemoryLayout& memory, uint32_t area_end = kMemoryTop);

}  // namespace board_link
