#include "set_tool/data_listing.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "graphics/set_data/old_data_block.h"
#include "graphics/set_data/set_directory.h"
#include "link/image_records.h"
#include "platform/host/cp437.h"
#include "set_tool/character_sets.h"
#include "set_tool/set_records.h"

namespace set_tool {
namespace {

constexpr std::size_t kNameLength = 8;

void AppendGlyphs(std::string& text, std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    const platform::Utf8Glyph glyph = platform::Cp437Utf8(byte);
    text.append(glyph.bytes.data(), glyph.length);
  }
}

std::string Hex4(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// "C FONT0    0200  video 0200: set 0 from character 32"
std::string EntryLine(std::span<const uint8_t> data, uint16_t offset) {
  std::string line;
  AppendGlyphs(line, data.subspan(offset, 1));
  line += ' ';
  AppendGlyphs(line, data.subspan(offset + graphics::kSetEntryName, kNameLength));
  const uint16_t pointer = graphics::EntryPointer(data, offset);
  line += "  " + Hex4(pointer);
  if (data[offset] == graphics::kCharacterSetType) {
    line += "  video " + Hex4(pointer);
    if (pointer < kSetVideoLength) {
      line += ": set " + std::to_string(pointer / kCharacterSetLength) + " from character " +
              std::to_string(pointer % kCharacterSetLength / kCharacterLength);
    } else {
      line += ": outside the set's character sets";
    }
  }
  return line;
}

DataListing ListDirectory(std::span<const uint8_t> data, const std::string& layout) {
  const graphics::DirectoryEnd end = graphics::FindDirectoryEnd(data);
  if (!end.ended) return {false, "its directory has no end entry inside the set's data", {}, {}};
  DataListing listing{true, {}, {}, {}};
  for (uint16_t offset = graphics::kSetDirectoryStart; offset < end.offset; offset += graphics::kSetEntrySize) {
    listing.lines.push_back(EntryLine(data, offset));
  }
  listing.summary = "the set ";
  std::span<const uint8_t> name = data.subspan(graphics::kSetNameOffset, kNameLength);
  // Blanks, and the 0 bytes the screen shows as blanks, do not end a name.
  while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name = name.first(name.size() - 1);
  AppendGlyphs(listing.summary, name);
  const std::size_t count = listing.lines.size();
  listing.summary += ", " + std::to_string(count) + (count == 1 ? " entry" : " entries") + layout;
  return listing;
}

DataListing ListOldLayout(std::span<const uint8_t> bytes) {
  std::array<uint8_t, graphics::kOldDataLength> block;
  std::copy_n(bytes.begin() + board_link::kRecordHeaderSize, block.size(), block.begin());
  // The conversion runs on a copy, to say what L will do with the file.
  std::array<uint8_t, graphics::kOldDataLength> converted = block;
  const bool converts = graphics::ConvertOldDataBlock(converted);
  return ListDirectory(block, converts ? ", in the old layout: L converts it to the current one"
                                       : ", in the old layout: L cannot convert it (\"Can't convert this old "
                                         "format data to the new format.\")");
}

}  // namespace

DataListing ListDataFile(std::span<const uint8_t> bytes) {
  if (bytes.size() == graphics::kOldDataFileSize) return ListOldLayout(bytes);
  std::array<uint8_t, graphics::kNewDataLength> data{};
  const SetRecords records = ReadSetRecords(bytes, board_link::kProgramMemory, data);
  if (!records.ok) return {false, records.problem, {}, {}};
  if (records.records.empty()) return {false, "it holds no records", {}, {}};
  return ListDirectory(data, "");
}

}  // namespace set_tool
