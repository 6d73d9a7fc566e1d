// The progress of long work is shown beside the screen: with someone
// listening, every cell of the screen and every byte on the line, with its
// time, are what they are with no one.
#include <gtest/gtest.h>

#include "test_support/scenario.h"

namespace scenario {
namespace {

struct CountedProgress final : platform::ProgressListener {
  void Progress(std::string_view, uint32_t, uint32_t, std::string_view) override { ++reports; }
  void ProgressEnded() override { ++ends; }
  int reports = 0;
  int ends = 0;
};

struct Seen {
  std::vector<uint8_t> cells;
  std::vector<platform::BoardLine::Traffic> traffic;
};

// F6 with a program image of 0x600 bytes, then F3 and the directory of the
// editor's set, with or without a listener.
Seen LoadAndBrowse(CountedProgress* listener) {
  platform::Simulation sim(&shell::QuivProgram);
  if (listener != nullptr) sim.pc().progress.SetListener(listener);
  sim.line(0).set_recording(true);
  WriteFile(sim.PathOf("GAME.PRG"), ImageRecord(0, 0x0100, std::vector<uint8_t>(0x600, 0xEA)));
  WriteFile(sim.PathOf("QUIVPIX.PRG"), ReadFile(std::string(QUIV_UTILITY_DIR) + "/QUIVPIX.PRG"));
  sim.RunFor(2 * kSecond);
  sim.Press(keys::F(6));
  sim.RunFor(100 * kMillisecond);
  sim.Type("game.prg");
  sim.Press(keys::kEnter);
  sim.RunFor(3 * kSecond);
  sim.Press(keys::kEnter);
  sim.RunFor(kSecond);
  sim.Press(keys::F(3));
  sim.RunFor(kSecond);
  sim.Press(keys::kEnter);
  sim.RunFor(5 * kSecond);
  return {sim.Cells(), sim.line(0).traffic()};
}

TEST(Progress, ListeningChangesNoCellAndNoByteOnTheLine) {
  CountedProgress progress;
  const Seen heard = LoadAndBrowse(&progress);
  const Seen unheard = LoadAndBrowse(nullptr);
  EXPECT_EQ(heard.cells, unheard.cells);
  EXPECT_EQ(heard.traffic, unheard.traffic);
  // Both uploads were reported, and each, with the directory load, ended.
  EXPECT_GE(progress.reports, 2);
  EXPECT_EQ(progress.ends, 3);
}

}  // namespace
}  // namespace scenario
