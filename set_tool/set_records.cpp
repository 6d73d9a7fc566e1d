/*
 * Walks the file from header to header, and copies a record's data only after its placement, its
 * end in memory and its length in the file have been checked. The first fault ends the walk with a
 * message, and records copied before it stay in the caller's memory.
 */
#include "set_tool/set_records.h"

#include <algorithm>
#include <cstdio>

namespace set_tool {
namespace {

std::string Hex4(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

std::string At(std::size_t offset) { return "the record at byte " + std::to_string(offset); }

}  // namespace

SetRecords ReadSetRecords(std::span<const uint8_t> file, const board_link::MemoryLayout& layout,
                          std::span<uint8_t> memory) {
  // The end is the file's size unless a record of length 0 is met.
  SetRecords read{false, {}, {}, file.size()};
  const char* memory_name = layout.space == board_link::MemorySpace::kVideo ? "video memory" : "program memory";
  std::size_t at = 0;
  while (at < file.size()) {
    if (file.size() - at < board_link::kRecordHeaderSize) {
      read.problem = "it ends inside a record header, at byte " + std::to_string(at);
      return read;
    }
    const board_link::RecordHeader header = board_link::DecodeRecordHeader(file.data() + at);
    // Comes before the placement check, so the bank and start of an ending record are not judged.
    if (header.length == 0) {
      read.end = at;
      break;
    }
    const board_link::Placement placed = board_link::PlaceRecord(header, layout);
    if (!placed.fits) {
      read.problem = At(at) + " (bank " + std::to_string(header.bank) + ", start " + Hex4(header.start) + ", length " +
                     Hex4(header.length) + ") lies outside " + memory_name;
      return read;
    }
    // One past the last byte, in 32 bits so that the sum cannot wrap at 0x10000. Address 1FF0 with
    // length 0020 gives 2010, refused in a memory of 2000 bytes.
    const uint32_t end = uint32_t{placed.address} + header.length;
    if (end > memory.size()) {
      read.problem = At(at) + " fills " + memory_name + " " + Hex4(placed.address) + "-" + Hex4(end - 1) +
                     ", outside the set's " + Hex4(0) + "-" + Hex4(static_cast<uint32_t>(memory.size() - 1));
      return read;
    }
    const std::size_t data = at + board_link::kRecordHeaderSize;
    if (file.size() - data < header.length) {
      read.problem = At(at) + " holds " + std::to_string(file.size() - data) + " of its " +
                     std::to_string(header.length) + " bytes: the file is cut short";
      return read;
    }
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(data), header.length, memory.begin() + placed.address);
    read.records.push_back({at, placed.address, header.length});
    at = data + header.length;
  }
  read.ok = true;
  return read;
}

}  // namespace set_tool
