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

TEST(ReadAnimationList, StopsAtTheTwoHundredFiftySixthName) {
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  std::string contents;
  for (int i = 0; i < 300; ++i) contents += "N" + std::to_string(i) + "\r\n";
  const Read read = ReadList(*rig, contents);
  EXPECT_TRUE(read.ok);
  ASSERT_EQ(read.names.size(), 256u);
  EXPECT_EQ(read.names[255], "N255    ");
}

TEST(ReadAnimationList, AFileThatCannotBeOpenedIsFalse) {
  auto rig = std::make_unique<LinkRig>(FarEnd::kScripted, false);
  uint16_t handle = board_link::kNotOpen;
  auto list = std::make_unique<AnimationList>();
  EXPECT_FALSE(ReadAnimationList(rig->files, {handle, "MISSING.LST"}, *list));
  std::filesystem::create_directory(rig->directory / "A_DIR");
  EXPECT_FALSE(ReadAnimationList(rig->files, {handle, "A_DIR"}, *list));
}

}  // namespace
}  // namespace graphics
