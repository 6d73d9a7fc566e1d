// A first debugging session as a user has it in `make run`: DEMO.PRG loaded
// with F6, the debug monitor with F1 (the images the build makes), reset by
// the board itself, then the program run to its BRK from the command line.
#include <gtest/gtest.h>

#include "test_support/debug_scenario.h"

namespace scenario {
namespace {

// The records of a memory image file, each {address in program memory, data}.
struct Record {
  uint32_t address;
  std::vector<uint8_t> data;
};
std::vector<Record> Records(const std::vector<uint8_t>& image) {
  std::vector<Record> records;
  for (size_t at = 0; at + 6 <= image.size();) {
    auto word = [&](size_t offset) { return static_cast<uint32_t>(image[at + offset] | image[at + offset + 1] << 8); };
    const uint32_t length = word(4);
    records.push_back({word(0) * 0x8000 + word(2), {image.begin() + static_cast<std::ptrdiff_t>(at + 6),
                                                     image.begin() + static_cast<std::ptrdiff_t>(at + 6 + length)}});
    at += 6 + length;
  }
  return records;
}

constexpr const char* kRunning = "Running a program, in execution.   ";
constexpr const char* kHalted = "Halted during program execution.   ";
constexpr const char* kReady = "Ready to load a program or utility.";

TEST(FirstSession, F6ThenF1ThenGoRunsTheProgramToItsBrk) {
  DebugRun run(0x00);
  platform::Simulation& sim = run.sim;
  const std::vector<uint8_t> demo = ReadFile(std::string(QUIV_UTILITY_DIR) + "/DEMO.PRG");
  const std::vector<uint8_t> monitor = ReadFile(std::string(QUIV_UTILITY_DIR) + "/QUIVMON.PRG");
  ASSERT_FALSE(demo.empty());
  ASSERT_FALSE(monitor.empty());
  WriteFile(sim.PathOf("DEMO.PRG"), demo);
  WriteFile(sim.PathOf("QUIVMON.PRG"), monitor);

  run.Press({keys::F(6)});
  run.Type("demo.prg");
  run.Press({keys::kEnter}, 2 * kSecond);
  run.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(StatusText(sim), kRunning);  // on its own: the reset started it
  run.Press({keys::F(1)}, 2 * kSecond);
  run.Press({keys::kEnter}, kSecond);
  EXPECT_EQ(StatusText(sim), kReady);

  // The monitor's load left the program whole, its vectors included.
  for (const Record& record : Records(demo)) {
    EXPECT_TRUE(std::equal(record.data.begin(), record.data.end(),
                           sim.board().program_memory().begin() + record.address))
        << std::hex << record.address;
  }

  // Held at its reset vector by the monitor. A, X, Y and the flags are what
  // the program had when the reset came; the reset took S down by 3 and set I.
  run.Enter("R");
  const std::vector<std::string> shown = LastRows(sim, 3);
  EXPECT_EQ(shown[0].substr(15, 14), "S=01FC P=8000 ");
  EXPECT_NE(std::stoi(shown[0].substr(31, 2), nullptr, 16) & 0x04, 0) << shown[0];
  EXPECT_EQ(shown[1], "8000: 78        SEI");

  // It counts for about half a second, then stops at its BRK with the sum
  // of its table, 0438, in X and A.
  run.Enter("G8000", 300 * kMillisecond);
  EXPECT_EQ(StatusText(sim), kRunning);
  sim.RunFor(kSecond);
  EXPECT_EQ(StatusText(sim), kHalted);
  run.Enter("R");
  EXPECT_EQ(LastRows(sim, 3), (std::vector<std::string>{
                                  "A=38 X=04 Y=00 S=01FF P=8030 F=35   POS NOVR (1) BRK BIN DIS NZ CY",
                                  "8030: 4C0580    JMP     8005", "-"}));
  run.Enter("10?");
  EXPECT_EQ(LastRows(sim, 2), (std::vector<std::string>{"38", "-"}));

  // G goes on behind the BRK: it starts over, and stops there again.
  run.Enter("G", 300 * kMillisecond);
  EXPECT_EQ(StatusText(sim), kRunning);
  sim.RunFor(kSecond);
  EXPECT_EQ(StatusText(sim), kHalted);
}

}  // namespace
}  // namespace scenario
