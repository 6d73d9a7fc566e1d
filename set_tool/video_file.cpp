/*
 * Converts between the bytes of a .VID file and character set memory. ReadVideoFile must come
 * first: ReplaceCharacterSet relies on the record offsets it found and needs the very same bytes
 * again. NewVideoFile needs neither.
 */
#include "set_tool/video_file.h"

#include <algorithm>
#include <bitset>

namespace set_tool {
namespace {

// The first word, the bank, is 0; words go low byte first, so start 0x1000 and length 0x1000 give
// 00 00 00 10 00 10.
void PutHeader(std::vector<uint8_t>& out, uint16_t start, uint16_t length) {
  const uint16_t words[] = {0, start, length};
  for (uint16_t word : words) {
    out.push_back(static_cast<uint8_t>(word));
    out.push_back(static_cast<uint8_t>(word >> 8));
  }
}

}  // namespace

bool ReadVideoFile(std::span<const uint8_t> bytes, VideoFile& file) {
  file.memory.fill(0);
  file.records = ReadSetRecords(bytes, board_link::kVideoMemory, file.memory);
  return file.records.ok;
}

std::vector<uint8_t> ReplaceCharacterSet(std::span<const uint8_t> bytes, const VideoFile& file, int set,
                                         std::span<const uint8_t, kCharacterSetLength> characters) {
  std::vector<uint8_t> out(bytes.begin(), bytes.end());
  const uint32_t first = uint32_t(set) * kCharacterSetLength;
  const uint32_t last = first + kCharacterSetLength;
  std::bitset<kCharacterSetLength> held;
  for (const SetRecord& record : file.records.records) {
    // The sum is taken in 32 bits so that it cannot wrap at 0x10000. A record outside the set
    // gives from >= to and is left alone; one at 0x0F00 of length 0x200 changes only 0x1000-0x10FF
    // for set 1.
    const uint32_t from = std::max<uint32_t>(record.address, first);
    const uint32_t to = std::min<uint32_t>(uint32_t{record.address} + record.length, last);
    for (uint32_t address = from; address < to; ++address) {
      out[record.header_offset + board_link::kRecordHeaderSize + (address - record.address)] =
          characters[address - first];
      held.set(address - first);
    }
  }
  if (held.all()) return out;
  std::vector<uint8_t> record;
  PutHeader(record, static_cast<uint16_t>(first), kCharacterSetLength);
  record.insert(record.end(), characters.begin(), characters.end());
  // Inserting at the end of the records, not of the file, keeps the new one ahead of a terminating
  // record.
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(file.records.end), record.begin(), record.end());
  return out;
}

std::vector<uint8_t> NewVideoFile(int set, std::span<const uint8_t, kCharacterSetLength> characters) {
  std::vector<uint8_t> out;
  PutHeader(out, 0, kSetVideoLength);
  out.resize(board_link::kRecordHeaderSize + kSetVideoLength, 0);
  std::copy(characters.begin(), characters.end(),
            out.begin() + board_link::kRecordHeaderSize + std::ptrdiff_t(set) * kCharacterSetLength);
  return out;
}

}  // namespace set_tool
