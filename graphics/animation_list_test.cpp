/*
 * Runs ReadAnimationList on files written into the rig's directory and compares the names it
 * leaves in the list. ReadList does one such run and hands back the result with the names as
 * strings; the first test feeds it a table of short contents. The second test calls the reader
 * directly on files with long tails of zeros, so that reading past the stopping point would show.
 * The last one takes names that cannot be opened as files.
 */
#include "graphics/animation_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support/link_test_rig.h"

namespace graphics {
namespace {

using board_link::bench::FarEnd;
using board_link::bench::LinkRig;

// Each name is a slot's 8 characters with its trailing blanks, so expected names must be padded to
// 8 as well.
struct Read {
  bool ok;
  std::vector<std::string> names;
};

Read ReadList(LinkRig& rig, const std::string& contents) {
  rig.directory.Write("WALK.LST", std::vector<uint8_t>(contents.begin(), contents.end()));
  uint16_t handle = board_link::kNotOpen;
  auto list = std::make_unique<AnimationList>();
  const bool ok = ReadAnimationList(rig.files, {handle, "WALK.LST"}, *list);
  Read read{ok, {}};
  // Only the first count slots are entries; the reader may already have blanked the slot behind
  // them for a name that never came.
  for (uint16_t i = 0; i < list->count; ++i) read.names.emplace_back(list->slots[i].begin(), list->slots[i].end());
  EXPECT_EQ(handle, board_link::kNotOpen) << "closed again";
  return read;
}

TEST(ReadAnimationList, LinesBecomeBlankFilledNamesOfEightCharacters) {
  struct Case {
    const char* what;
    std::string contents;
    std::vector<std::string> names;
  };
  // The literal is split between 0x1A and the E behind it because E is a hex digit and would
  // otherwise be read as part of the escape.
  const Case cases[] = {
      {"an empty file", "", {}},
      {"three lines", "RUN1\r\nRUN2\r\nRUN3\r\n", {"RUN1    ", "RUN2    ", "RUN3    "}},
      {"leading blanks skipped, inner ones kept", "   A B\r", {"A B     "}},
      {"a long line cut to its first 8", "ABCDEFGHIJKL\rX\r", {"ABCDEFGH", "X       "}},
      {"a last line without CR still counts", "ONE\rTWO", {"ONE     ", "TWO     "}},
      {"empty and blank lines do not count", "\r\n\r   \rA\r\r", {"A       "}},
      {"line feeds alone end no line", "AB\nCD\nEF\nGH\n", {"ABCDEFGH"}},
      {"0x1A ends the list", "ONE\r\x1ATWO\r", {"ONE     "}},
      {"0x1A in the middle of a line ends it as a name", "ON\x1A" "E\r", {"ON      "}},
      {"case and control characters as they are", "wa\x01k\r", {"wa\x01k    "}},
  };
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read read = ReadList(*rig, c.contents);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.names, c.names);
  }
}

TEST(ReadAnimationList, StopsWhereNothingCanChangeTheListAnyMore) {
  // N0 to N254 fill every slot but the last, so the name a case adds is the 256th, the one at
  // which the reader gives up.
  std::string names_255;
  for (int i = 0; i < 255; ++i) names_255 += "N" + std::to_string(i) + "\r\n";
  constexpr std::uintmax_t kHuge = std::uintmax_t{64} << 30;  // sparse: no disk, and far too long to read
  struct Case {
    const char* what;
    std::string head;
    std::uintmax_t zeros_behind;  // a tail of 0x00 bytes, which a reader that went on would take as a name
    std::size_t count;
    std::string last;
  };
  const Case cases[] = {
      {"a 256th name ended by its CR", names_255 + "N255\r", kHuge, 256, "N255    "},
      {"a 256th name of 8 characters, before its CR", names_255 + "ABCDEFGHIJ", kHuge, 256, "ABCDEFGH"},
      {"0x1A", "ONE\r\x1A", kHuge, 1, "ONE     "},
      {"20 MiB on one line without CR: every byte read for a CR, quickly", "RUN1", 20u << 20, 1,
       std::string("RUN1\0\0\0\0", 8)},
  };
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rig->directory.Write("WALK.LST", std::vector<uint8_t>(c.head.begin(), c.head.end()));
    // Growing the file puts the zeros behind the head. The reader takes 0x00 as an ordinary
    // character, so in the last case RUN1 gets four of them to fill its 8, and the rest are passed
    // over until the file ends.
    std::filesystem::resize_file(rig->directory / "WALK.LST", c.head.size() + c.zeros_behind);
    uint16_t handle = board_link::kNotOpen;
    auto list = std::make_unique<AnimationList>();
    EXPECT_TRUE(ReadAnimationList(rig->files, {handle, "WALK.LST"}, *list));
    ASSERT_EQ(list->count, c.count);
    EXPECT_EQ(std::string(list->slots[c.count - 1].begin(), list->slots[c.count - 1].end()), c.last);
    EXPECT_EQ(handle, board_link::kNotOpen) << "closed again";
  }
}

TEST(ReadAnimationList, AFileThatCannotBeOpenedIsFalse) {
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  uint16_t handle = board_link::kNotOpen;
  auto list = std::make_unique<AnimationList>();
  EXPECT_FALSE(ReadAnimationList(rig->files, {handle, "MISSING.LST"}, *list));
  // A directory exists under its name, yet it must be refused just as a missing file is.
  std::filesystem::create_directory(rig->directory / "A_DIR");
  EXPECT_FALSE(ReadAnimationList(rig->files, {handle, "A_DIR"}, *list));
}

}  // namespace
}  // namespace graphics
