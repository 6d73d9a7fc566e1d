// The graphics editor as a user has it in `make run`: QUIVPIX.PRG loaded with
// F3, the board's own editor after its reset, entries defined, saved, killed
// and loaded back, directories of every size from set files, and a set of
// the old layout converted on the way in.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support/link_test_rig.h"
#include "test_support/graphics_scenario.h"

namespace scenario {
namespace {

using board_link::bench::operator+;

const std::string kKeyBar(console::kFunctionKeyBarText);

// quiv and the simulated board, whose graphics editor takes the console at the reset after F3.
struct EditorSession {
  EditorSession() {
    WriteFile(run.sim.PathOf("QUIVPIX.PRG"), ReadFile(std::string(QUIV_UTILITY_DIR) + "/QUIVPIX.PRG"));
    run.Press({keys::F(3)}, 2 * kSecond);
    EXPECT_EQ(run.sim.Row(24), Padded("Nintendo reset needs to be pressed.  Press a key..."));
    run.Press({keys::kEnter}, 3 * kSecond);
  }
  void Answer(const std::string& text, Nanos then = 200 * kMillisecond) {
    run.Type(text, 20 * kMillisecond);
    run.Press({keys::kEnter}, then);
  }
  void Define(const std::vector<std::string>& answers) {
    run.Press({keys::ForCharacter('d')}, 100 * kMillisecond);
    for (const std::string& answer : answers) Answer(answer, 100 * kMillisecond);
    RunUntilKeyBar();
  }
  // Until a dialog has ended and the screen is back; false if it never does.
  bool RunUntilKeyBar(Nanos limit = 90 * kSecond) {
    for (Nanos waited = 0; waited < limit; waited += 100 * kMillisecond) {
      run.sim.RunFor(100 * kMillisecond);
      if (run.sim.Row(24) == kKeyBar) {
        run.sim.RunFor(kSecond);  // and the directory fetched after it
        return true;
      }
    }
    return false;
  }
  // The cells of the directory's first screen that hold an entry.
  std::vector<std::string> Shown() {
    std::vector<std::string> cells;
    for (int cell = 0; cell < 55; ++cell) {
      const std::string text = CellText(run.sim, cell);
      if (text != std::string(16, ' ')) cells.push_back(text);
    }
    return cells;
  }
  QuivRun run{0x00};
};

TEST(GraphicsSession, DefineSaveKillAndLoadBack) {
  EditorSession session;
  platform::Simulation& sim = session.run.sim;
  EXPECT_EQ(StatusText(sim), "In Graphics editor.                ");
  EXPECT_TRUE(session.Shown().empty());
  EXPECT_EQ(sim.Cursor().row, 10);

  session.Define({"sky", "B", "1", "4", "4"});
  session.Define({"hero", "S", "1", "0", "1", "1"});
  ASSERT_EQ(session.Shown(), (std::vector<std::string>{EntryCell('B', "SKY"), EntryCell('S', "HERO")}));

  session.run.Press({keys::ForCharacter('s')}, kSecond);
  session.Answer("level1");
  ASSERT_TRUE(session.RunUntilKeyBar());
  EXPECT_EQ(ReadFile(sim.PathOf("LEVEL1.VID")).size(), 0x2006u);
  EXPECT_EQ(ReadFile(sim.PathOf("LEVEL1.DRW")).size(), 0x5006u);

  session.run.Press({keys::kRight, keys::ForCharacter('k')}, kSecond);
  session.run.Press({keys::ForCharacter('y')}, 3 * kSecond);
  EXPECT_EQ(session.Shown(), std::vector<std::string>{EntryCell('B', "SKY")});

  session.run.Press({keys::ForCharacter('l')}, kSecond);
  session.Answer("level1");
  ASSERT_TRUE(session.RunUntilKeyBar());
  EXPECT_EQ(session.Shown(), (std::vector<std::string>{EntryCell('B', "SKY"), EntryCell('S', "HERO")}));

  // The editor has the set's name now: Enter saves it again under it.
  session.run.Press({keys::ForCharacter('S')}, kSecond);
  EXPECT_EQ(sim.Row(24), Padded("What 8 char name do you want to save it with (enter=LEVEL1  )?"));
  session.run.Press({keys::kEsc}, kSecond);
}

TEST(GraphicsSession, TheEditorsOwnRefusals) {
  EditorSession session;
  session.Define({"font", "C", "3"});
  session.Define({"huge", "B", "1", "124", "126"});  // 15,624 blocks, most of the data area
  struct Case {
    std::vector<std::string> answers;
    const char* message;
  };
  const Case cases[] = {
      {{"font", "C", "4"}, "This name is already in use by another deffinition."},
      {{"other", "C", "3"}, "This character set is already named."},
      {{"huge2", "B", "1", "124", "126"}, "There isn't enough memory in the Nintendo to add this."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    session.run.Press({keys::ForCharacter('d')}, 100 * kMillisecond);
    for (const std::string& answer : c.answers) session.Answer(answer, 100 * kMillisecond);
    session.run.sim.RunFor(2 * kSecond);
    EXPECT_EQ(session.run.sim.Row(24), WithPressAKey(c.message));
    session.run.Press({keys::kEnter}, kSecond);
  }
  EXPECT_EQ(session.Shown(), (std::vector<std::string>{EntryCell('C', "FONT"), EntryCell('B', "HUGE")}));
}

// A set's data file as the editor keeps it: its name, then `entries` directory entries without structures.
std::vector<uint8_t> DataFileOf(const std::vector<std::array<uint8_t, 9>>& entries) {
  std::vector<uint8_t> data(0x5000, 0x00);
  std::copy_n("BIG     ", 8, data.begin());
  std::size_t at = 12;
  for (const auto& entry : entries) {
    std::copy(entry.begin(), entry.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
    data[at + 9] = 0x00;
    data[at + 10] = 0xD0;  // the end of the data: no structure
    at += 11;
  }
  data[at] = 0xFF;
  return ImageRecord(0, 0, data);
}

TEST(GraphicsSession, DirectoriesOfEverySizeFromSetFiles) {
  for (int count : {0, 12, 55, 56, 1638}) {
    SCOPED_TRACE(count);
    EditorSession session;
    platform::Simulation& sim = session.run.sim;
    WriteFile(sim.PathOf("BIG.DRW"), DataFileOf(Entries(count)));
    WriteFile(sim.PathOf("BIG.VID"), ImageRecord(0, 0, std::vector<uint8_t>(0x2000, 0x00)));
    session.run.Press({keys::ForCharacter('L')}, kSecond);
    session.Answer("big");
    ASSERT_TRUE(session.RunUntilKeyBar());
    sim.RunFor(static_cast<Nanos>(count) * 100 * kMillisecond);
    const std::vector<std::string> shown = session.Shown();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(std::min(count, 55)));
    if (count > 0) {
      EXPECT_EQ(shown.front(), EntryCell('A', "E0"));
    }
    // Down to the directory's last row: its last entry shows at the end of what is drawn.
    for (int i = 0; i < 10 + std::max(0, (count + 4) / 5 - 11); ++i) {
      sim.Press(keys::kDown);
      sim.RunFor(20 * kMillisecond);
    }
    if (count > 0) {
      const std::vector<std::string> last = session.Shown();
      EXPECT_EQ(last.back().substr(2, 8), ("E" + std::to_string(count - 1) + "       ").substr(0, 8));
    }
  }
}

// The set a user saved, whose end entry was lost: its directory ends behind
// its last entry, at the free room, and shows at once.
TEST(GraphicsSession, ASetWhoseEndEntryWasLostShowsItsEntries) {
  EditorSession session;
  platform::Simulation& sim = session.run.sim;
  session.Define({"sky", "B", "1", "4", "4"});
  session.Define({"font", "C", "2"});
  session.run.Press({keys::ForCharacter('s')}, kSecond);
  session.Answer("level1");
  ASSERT_TRUE(session.RunUntilKeyBar());
  std::vector<uint8_t> saved = ReadFile(sim.PathOf("LEVEL1.DRW"));
  ASSERT_EQ(saved.size(), 0x5006u);
  ASSERT_EQ(saved[6 + 12 + 2 * 11], 0xFF);
  saved[6 + 12 + 2 * 11] = 0x00;
  WriteFile(sim.PathOf("LOST.DRW"), saved);
  std::filesystem::copy_file(sim.PathOf("LEVEL1.VID"), sim.PathOf("LOST.VID"));

  session.run.Press({keys::ForCharacter('l')}, kSecond);
  session.Answer("lost");
  ASSERT_TRUE(session.RunUntilKeyBar(60 * kSecond));
  sim.RunFor(kSecond);
  EXPECT_EQ(session.Shown(), (std::vector<std::string>{EntryCell('B', "SKY"), EntryCell('C', "FONT")}));
}

TEST(GraphicsSession, ASetOfTheOldLayoutConvertsToTheSameDirectory) {
  EditorSession session;
  platform::Simulation& sim = session.run.sim;
  session.Define({"sky", "B", "1", "4", "4"});
  session.Define({"font", "C", "2"});
  session.Define({"hero", "S", "1", "0", "2", "2"});
  session.run.Press({keys::ForCharacter('s')}, kSecond);
  session.Answer("level1");
  ASSERT_TRUE(session.RunUntilKeyBar());
  const std::vector<uint8_t> saved = ReadFile(sim.PathOf("LEVEL1.DRW"));
  ASSERT_EQ(saved.size(), 0x5006u);

  // The same set as the older layout kept it: every structure 0x1000 higher, the pointers with them.
  std::vector<uint8_t> data(saved.begin() + 6, saved.end());
  uint16_t lowest = 0x5000;
  for (std::size_t at = 12; data[at] != 0xFF; at += 11) {
    if (data[at] == 'C') continue;
    const uint16_t pointer = static_cast<uint16_t>(data[at + 9] | data[at + 10] << 8);
    lowest = std::min<uint16_t>(lowest, static_cast<uint16_t>(pointer - 0x8000));
    data[at + 10] = static_cast<uint8_t>((pointer + 0x1000) >> 8);
  }
  std::vector<uint8_t> old_block(data.begin(), data.begin() + lowest);
  old_block.resize(lowest + 0x1000, 0x00);
  old_block.insert(old_block.end(), data.begin() + lowest, data.end());
  ASSERT_EQ(old_block.size(), 0x6000u);
  WriteFile(sim.PathOf("OLDSET.DRW"), std::vector<uint8_t>{0, 0, 0, 0, 0x00, 0x60} + old_block);
  std::filesystem::copy_file(sim.PathOf("LEVEL1.VID"), sim.PathOf("OLDSET.VID"));

  session.run.Press({keys::ForCharacter('k'), keys::ForCharacter('y')}, 3 * kSecond);
  EXPECT_EQ(session.Shown().size(), 2u);
  session.run.Press({keys::ForCharacter('l')}, kSecond);
  session.Answer("oldset");
  ASSERT_TRUE(session.RunUntilKeyBar());
  EXPECT_EQ(session.Shown(),
            (std::vector<std::string>{EntryCell('B', "SKY"), EntryCell('C', "FONT"), EntryCell('S', "HERO")}));
  // The structures and directory back where the editor had them; only the name is the new one.
  EXPECT_TRUE(std::equal(saved.begin() + 6 + 8, saved.end(), sim.board().program_memory().begin() + 8));
  EXPECT_FALSE(std::filesystem::exists(sim.PathOf("TEMP$$$X.DRW"))) << "converted in memory";
}

}  // namespace
}  // namespace scenario
