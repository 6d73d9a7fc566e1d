#include "set_tool/data_listing.h"

#include <gtest/gtest.h>

#include "test_support/set_tool_test_rig.h"

namespace set_tool {
namespace {

using testing::Record;
using testing::RunTool;
using testing::SetDirectory;
using testing::operator+;

struct Entry {
  std::string type_and_name;  // 9 characters
  uint16_t pointer;
};

// A set's data of `size` bytes: the name, the directory from offset 12 and its end entry, a pattern after it.
std::vector<uint8_t> SetData(std::size_t size, const std::string& name, const std::vector<Entry>& entries) {
  std::vector<uint8_t> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i % 251 == 0xFF ? 0 : i % 251);
  std::copy(name.begin(), name.end(), data.begin());
  std::size_t at = 12;
  for (const Entry& e : entries) {
    std::copy(e.type_and_name.begin(), e.type_and_name.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    data[at + 9] = static_cast<uint8_t>(e.pointer);
    data[at + 10] = static_cast<uint8_t>(e.pointer >> 8);
    at += 11;
  }
  data[at] = 0xFF;
  return data;
}

std::vector<uint8_t> OldFile(const std::vector<Entry>& entries) {
  return std::vector<uint8_t>{0, 0, 0, 0x80, 0, 0x60} + SetData(0x6000, "OLDSET  ", entries);
}

TEST(DataListing, ShowsEachEntryOfEitherLayout) {
  const std::vector<Entry> entries = {{"CFONT0   ", 0x0200}, {"SHERO    ", 0xCF80}, {"A\x1b[2J\x07  x", 0xCF00}};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string summary;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a set as S saves it",
       Record(0, SetData(0x5000, "HERO    ", entries)),
       "the set HERO, 3 entries",
       {"C FONT0     0200  video 0200: set 0 from character 32", "S HERO      CF80",
        // A name's control characters are the screen's glyphs, never sequences for the terminal.
        "A \u2190[2J\u2022  x  CF00"}},
      {"a character set of set 1 and one outside the files' sets",
       Record(0, SetData(0x5000, "TWO     ", {{"CLETTERS ", 0x1E00}, {"CFAR     ", 0x2000}})),
       "the set TWO, 2 entries",
       {"C LETTERS   1E00  video 1E00: set 1 from character 224",
        "C FAR       2000  video 2000: outside the set's character sets"}},
      {"an empty set in two records",
       Record(0, {'E', 'M', 'P', 'T', 'Y'}) + Record(12, {0xFF}),
       "the set EMPTY, 0 entries",
       {}},
      {"the old layout, convertible",
       OldFile({{"CFONT0   ", 0x0200}, {"SHERO    ", 0xD000}}),
       "the set OLDSET, 2 entries, in the old layout: L converts it to the current one",
       {"C FONT0     0200  video 0200: set 0 from character 32", "S HERO      D000"}},
      {"the old layout, its structures too close to the directory",
       OldFile({{"SHERO    ", 0x9000}}),
       "the set OLDSET, 1 entry, in the old layout: L cannot convert it (\"Can't convert this old format data to "
       "the new format.\")",
       {"S HERO      9000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DataListing listing = ListDataFile(c.file);
    ASSERT_TRUE(listing.ok) << listing.problem;
    EXPECT_EQ(listing.summary, c.summary);
    EXPECT_EQ(listing.lines, c.lines);
  }
}

TEST(DataListing, RefusesAFileThatIsNoWholeSet) {
  const std::vector<uint8_t> set = Record(0, SetData(0x5000, "HERO    ", {{"SHERO    ", 0xCF80}}));
  std::vector<uint8_t> endless = set;
  std::replace(endless.begin() + 6, endless.end(), uint8_t{0xFF}, uint8_t{0});
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"no end entry", endless, "its directory has no end entry"},
      // One byte short of the old layout is read as records: 0x5FFF bytes run past the set's data.
      {"the old layout one byte short", testing::WithoutLast(OldFile({})), "fills program memory 8000"},
      {"the old layout one byte long", OldFile({}) + std::vector<uint8_t>{0}, "fills program memory 8000"},
      {"the current layout one byte short", testing::WithoutLast(set), "the file is cut short"},
      {"the current layout one byte long", set + std::vector<uint8_t>{0}, "ends inside a record header"},
      {"a record past the set's data", Record(0x4FFF, {1, 2}), "outside the set's 0000-4FFF"},
      {"no records", {}, "it holds no records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DataListing listing = ListDataFile(c.file);
    EXPECT_FALSE(listing.ok);
    EXPECT_NE(listing.problem.find(c.problem), std::string::npos) << listing.problem;
  }
}

TEST(SetToolList, FindsTheDataFileInAnyCaseAndNamesIt) {
  SetDirectory dir;
  dir.Write("hero.drw", Record(0, SetData(0x5000, "HERO    ", {{"SHERO    ", 0xCF80}})));
  for (const std::string name : {"HERO", "hero.DRW", "Hero.vid"}) {
    SCOPED_TRACE(name);
    const testing::Run run = RunTool({"list", dir / name});
    EXPECT_EQ(run.code, kExitDone) << run.err;
    EXPECT_EQ(run.out, dir / "hero.drw" + ": the set HERO, 1 entry\nS HERO      CF80\n");
  }
  const testing::Run missing = RunTool({"list", dir / "NONE"});
  EXPECT_EQ(missing.code, kExitRefused);
  EXPECT_EQ(missing.err, "quiv-set: " + dir / "NONE.DRW" + ": No such file or directory\n");
  // Two files that differ only in case: an exact name takes its own, another takes neither.
  dir.Write("HERO.DRW", Record(0, SetData(0x5000, "OTHER   ", {})));
  EXPECT_EQ(RunTool({"list", dir / "HERO"}).out, dir / "HERO.DRW" + ": the set OTHER, 0 entries\n");
  const testing::Run ambiguous = RunTool({"list", dir / "Hero"});
  EXPECT_EQ(ambiguous.code, kExitRefused);
  EXPECT_EQ(ambiguous.err,
            "quiv-set: " + dir / "Hero.DRW" + ": more than one file has this name in another case: name it exactly\n");
}

}  // namespace
}  // namespace set_tool
