/*
 * Runs ConvertOldDataFile on files written into a test rig's directory and checks the verdict, the
 * converted bytes and that the old file stays as it was. OldBlock and OldFile turn a list of
 * directory entries into a file; Convert writes it, converts it and hands back the result. The
 * boundary tests are tables of cases that share one rig, each case writing its file under the same
 * name.
 */
#include "graphics/old_data_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support/link_test_rig.h"

namespace graphics {
namespace {

using board_link::bench::FarEnd;
using board_link::bench::LinkRig;
using board_link::bench::Pattern;
using board_link::bench::operator+;

// Entry 0 is at 12 and entry 8 at 12 + 88 = 100. The numbers are literals, so a change to the
// converter's own constants makes these tests fail.
constexpr uint16_t EntryAt(int index) { return static_cast<uint16_t>(12 + 11 * index); }

struct OldEntry {
  char type;
  uint16_t pointer;
};

// A 0x6000-byte block of a pattern, with a directory of these entries from offset 12 and its end entry.
std::vector<uint8_t> OldBlock(const std::vector<OldEntry>& entries) {
  std::vector<uint8_t> block = Pattern(0x6000, 7);
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i] == 0xFF) block[i] = 0xFE;  // no stray end entries
  }
  int index = 0;
  for (const OldEntry& e : entries) {
    const uint16_t at = EntryAt(index++);
    // Bytes 1 to 8, the name, keep the pattern. The pointer goes in low byte first: 0xD800 is 0x00
    // at 9 and 0xD8 at 10.
    block[at] = static_cast<uint8_t>(e.type);
    block[at + 9] = static_cast<uint8_t>(e.pointer);
    block[at + 10] = static_cast<uint8_t>(e.pointer >> 8);
  }
  // By now index is the number of entries, so the end entry follows the last one directly: at 34
  // after two, at 100 after eight.
  block[EntryAt(index)] = 0xFF;
  return block;
}

std::vector<uint8_t> OldFile(const std::vector<uint8_t>& block) {
  // The converter reads these six bytes as three words and ignores their values; with the block
  // they make up the 0x6006 bytes of an old file.
  return std::vector<uint8_t>{0x00, 0x00, 0x00, 0x80, 0x00, 0x60} + block;
}

uint16_t PointerAt(const std::vector<uint8_t>& data, std::size_t at) {
  return static_cast<uint16_t>(data[at + 9] | (data[at + 10] << 8));
}

struct Conversion {
  bool ok;
  std::vector<uint8_t> data;      // the transfer buffer's first 0x5000 bytes, when converted
  std::vector<uint8_t> original;  // the old file afterwards
};

Conversion Convert(LinkRig& rig, const std::vector<uint8_t>& file) {
  rig.directory.Write("OLDSET.DRW", file);
  uint16_t handle = board_link::kNotOpen;
  // A reference to the buffer the converter fills, so the copy taken after the call holds the
  // converted bytes.
  const auto& block = rig.images.transfer_buffer();
  const bool ok = ConvertOldDataFile(rig.files, {handle, "OLDSET.DRW"}, rig.images.transfer_buffer());
  EXPECT_EQ(handle, board_link::kNotOpen) << "closed on every way out";
  EXPECT_EQ(rig.directory.List(), std::vector<std::string>{"OLDSET.DRW"}) << "no file of its own";
  // After a refusal the block is not worth comparing: the pointers are lowered before most of the
  // checks, so it may be half converted.
  return {ok, ok ? std::vector<uint8_t>(block.begin(), block.begin() + 0x5000) : std::vector<uint8_t>{},
          rig.directory.Read("OLDSET.DRW")};
}

TEST(ConvertOldDataFile, MovesTheStructuresDownAndLowersEveryPointerButTheCharacterSets) {
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  // Eight entries end at offset 100; the last pointer that is not a "C" one is 0xC000, so S is 0x4000.
  const std::vector<OldEntry> entries = {{'B', 0xD800}, {'C', 0x0003}, {'S', 0xD000}, {'O', 0xC800},
                                         {'C', 0x1234}, {'P', 0xC400}, {'A', 0xC000}, {'C', 0xD500}};
  ASSERT_EQ(EntryAt(8), 100);
  const std::vector<uint8_t> block = OldBlock(entries);
  const std::vector<uint8_t> file = OldFile(block);

  const Conversion c = Convert(*rig, file);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.original, file) << "the old file is only read";
  const std::vector<uint8_t>& data = c.data;
  // Every pointer but the "C" ones is 0x1000 lower, 0xD800 becoming 0xC800. The final entry is a
  // "C" with 0xD500, so a converter that took its pointer as the last one would move the wrong
  // bytes.
  const uint16_t expected_pointers[] = {0xC800, 0x0003, 0xC000, 0xB800, 0x1234, 0xB400, 0xB000, 0xD500};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PointerAt(data, EntryAt(i)), expected_pointers[i]);
  }
  // Everything else below 0x3000 as it was, and 0x4000-0x5FFF now at 0x3000-0x4FFF.
  std::vector<uint8_t> expected(block.begin(), block.begin() + 0x3000);
  for (int i = 0; i < 8; ++i) {
    expected[EntryAt(i) + 9] = static_cast<uint8_t>(expected_pointers[i]);
    expected[EntryAt(i) + 10] = static_cast<uint8_t>(expected_pointers[i] >> 8);
  }
  // The moved 0x2000 bytes replace the old 0x3000-0x3FFF, which is dropped, and bring the expected
  // data to 0x5000 bytes.
  expected.insert(expected.end(), block.begin() + 0x4000, block.end());
  EXPECT_TRUE(data == expected);
}

// The lowest start is 0x64 + 0x2001 = 0x2065, address 0xA065. Moved down it is 0x1065, which
// leaves 0x1000 bytes between the end entry's type byte and the structures.
TEST(ConvertOldDataFile, TheLastPointerMustLeaveRoomAfterTheDirectoryAndLieInTheBlock) {
  struct Case {
    const char* what;
    uint16_t last_pointer;
    bool converts;
  };
  // The end entry at offset 100: the structures may start at block offset 100 + 0x2001 at the lowest.
  const Case cases[] = {
      {"S at its lowest, 0x2065", 0xA065, true},
      {"S one below", 0xA064, false},
      {"S = 0x1000, far too close to the directory", 0x9000, false},
      {"the block's end: nothing to move", 0xE000, true},
      {"past the block's end", 0xE001, false},
      {"below the block, which would wrap round to a huge S", 0x7000, false},
      {"at address 0", 0x0000, false},
  };
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Seven "C" entries, whose pointers are not checked, put the end entry at 100 and leave the
    // verdict to the S pointer alone.
    std::vector<OldEntry> entries(7, {'C', 0xA000});
    entries.push_back({'S', c.last_pointer});
    const Conversion conversion = Convert(*rig, OldFile(OldBlock(entries)));
    EXPECT_EQ(conversion.ok, c.converts);
  }
}

// With the last pointer at 0xC000, only bytes from block offset 0x4000 up move. 0xBFFF would be
// lowered to 0xAFFF, offset 0x2FFF, where the byte from 0x3FFF never arrives.
TEST(ConvertOldDataFile, EveryPointerMustLeadIntoTheStructuresThatMove) {
  struct Case {
    const char* what;
    uint16_t other_pointer;  // of an entry before the last one, whose pointer is 0xC000
    bool converts;
  };
  const Case cases[] = {
      {"above the last one", 0xD000, true},
      {"equal to the last one", 0xC000, true},
      {"at the block's end", 0xE000, true},
      {"below the last one: its structure would not move", 0xBFFF, false},
      {"far below, in the directory's room", 0x9000, false},
      {"past the block", 0xE001, false},
      {"at address 0", 0x0000, false},
  };
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Conversion conversion = Convert(*rig, OldFile(OldBlock({{'B', c.other_pointer}, {'C', 0x0000}, {'S', 0xC000}})));
    EXPECT_EQ(conversion.ok, c.converts);
  }
}

TEST(ConvertOldDataFile, ADirectoryOfCharacterSetsAloneConvertsWithNothingMoved) {
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  // Both pointers lie far below 0x8000, so the test also fails if "C" entries are ever
  // range-checked. With no other entry the move starts at the block's end and copies nothing.
  const std::vector<uint8_t> block = OldBlock({{'C', 0x0001}, {'C', 0x0002}});
  const Conversion c = Convert(*rig, OldFile(block));
  ASSERT_TRUE(c.ok);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 0x5000, c.data.begin()));
}

TEST(ConvertOldDataFile, RefusesAFileItCannotReadWhole) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // With no 0xFF anywhere, the search steps on to offset 0x5FFF, where an entry no longer fits
  // whole, and reports no end.
  std::vector<uint8_t> no_end(0x6006, 'B');
  std::vector<uint8_t> end_in_last_byte = no_end;
  // Entry 2234 starts at 12 + 11 * 2233 = 24575, or 0x5FFF, so its type byte is all that fits.
  end_in_last_byte.back() = 0xFF;  // entry 2234, the last the block has room for
  // The short file is filled with 0xFF because a whole one would convert, its directory ending at
  // offset 12; only the missing byte can cause the refusal.
  const Case cases[] = {
      {"one byte short", std::vector<uint8_t>(0x6005, 0xFF)},
      {"a directory without an end entry", no_end},
      {"an end entry at the block's last byte leaves no room", end_in_last_byte},
  };
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(Convert(*rig, c.file).ok);
  }
  // Convert writes its file first, so a missing file needs a direct call.
  uint16_t handle = board_link::kNotOpen;
  EXPECT_FALSE(ConvertOldDataFile(rig->files, {handle, "NOTHERE.DRW"}, rig->images.transfer_buffer()));
}

}  // namespace
}  // namespace graphics
