// A character set drawn by quiv-set, brought back into name.VID by its import
// and loaded with L: the board's video memory then holds the picture's
// characters, for a set file S wrote and for one the import made.
#include <gtest/gtest.h>

#include "test_support/graphics_scenario.h"
#include "test_support/link_test_rig.h"
#include "test_support/set_tool_test_rig.h"

namespace scenario {
namespace {

using board_link::bench::Pattern;

// Lets the program run until the prompt line begins with `text`; false if it never does.
bool RunUntilPrompt(GraphicsRun& run, const std::string& text, Nanos limit = 60 * kSecond) {
  for (Nanos waited = 0; waited < limit; waited += 50 * kMillisecond) {
    if (run.PromptRow().compare(0, text.size(), text) == 0) return true;
    run.sim->RunFor(50 * kMillisecond);
  }
  return false;
}

TEST(SetPictures, AnImportedSetLoadsWithL) {
  const std::vector<uint8_t> drawn = Pattern(0x2000, 31);  // the set the picture is drawn from
  const std::vector<uint8_t> saved = Pattern(0x2000, 32);  // the set S saved, whose set 1 the picture replaces
  const std::vector<uint8_t> data = ImageRecord(0, 0, Pattern(0x5000, 33));
  struct Case {
    const char* what;
    bool saved_before;
  };
  for (const Case& c : {Case{"into a set S saved", true}, Case{"into a file the import makes", false}}) {
    SCOPED_TRACE(c.what);
    GraphicsRun run(Entries(1));
    set_tool::testing::SetDirectory pictures;
    pictures.Write("ART.VID", ImageRecord(0, 0, drawn));
    ASSERT_EQ(
        set_tool::testing::RunTool({"png", pictures / "ART", pictures / "art.png", "--set=1", "--scale=1", "--no-grid"})
            .code,
        0);
    if (c.saved_before) WriteFile(run.sim->PathOf("HERO.VID"), ImageRecord(0, 0, saved));
    WriteFile(run.sim->PathOf("HERO.DRW"), data);
    const set_tool::testing::Run import =
        set_tool::testing::RunTool({"import", pictures / "art.png", run.sim->PathOf("HERO"), "--set=1"});
    ASSERT_EQ(import.code, 0) << import.err;

    run.Press({keys::ForCharacter('l')}, kSecond);
    run.Answer("HERO", 10 * kMillisecond);
    ASSERT_TRUE(RunUntilPrompt(run, "Loading data directory and structures. Please wait..."));
    ASSERT_TRUE(RunUntilPrompt(run, std::string(console::kFunctionKeyBarText)));
    const auto video = run.board().video_memory();
    // Set 0 as it was (or 0 in a new file); set 1 the picture's, up to the editor mailbox at 0x1FF0.
    const std::vector<uint8_t> set0(video.begin(), video.begin() + 0x1000);
    const std::vector<uint8_t> set1(video.begin() + 0x1000, video.begin() + 0x1FF0);
    EXPECT_EQ(set0, c.saved_before ? std::vector<uint8_t>(saved.begin(), saved.begin() + 0x1000)
                                   : std::vector<uint8_t>(0x1000, 0));
    EXPECT_EQ(set1, std::vector<uint8_t>(drawn.begin() + 0x1000, drawn.begin() + 0x1FF0));
  }
}

}  // namespace
}  // namespace scenario
