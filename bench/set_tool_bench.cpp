// quiv-set's two commands that do work, each against its goal of 50 ms: png
// of a full 0x2000-byte name.VID (both sets, scale 2, the grid) and import of
// a 128x128 picture into set 1. Each runs the whole command as a user's
// would: the files read, the picture made or decoded, the result written
// beside the old file, flushed to the disk and renamed over it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "set_tool/set_tool.h"
#include "test_support/set_tool_test_rig.h"

namespace {

using set_tool::testing::Record;
using set_tool::testing::SetDirectory;

// Characters of no pattern: the picture compresses no better than a real set's.
std::vector<uint8_t> NoisyCharacters() {
  std::vector<uint8_t> memory(0x2000);
  uint32_t state = 12345;
  for (uint8_t& byte : memory) {
    state = state * 1103515245 + 12345;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return memory;
}

void RunOrFail(benchmark::State& state, const std::vector<std::string>& words) {
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  std::ostringstream out;
  std::ostringstream err;
  if (set_tool::RunSetTool(arguments, out, err) != set_tool::kExitDone) state.SkipWithError(err.str().c_str());
}

void BM_PngOfAFullVideoFile(benchmark::State& state) {
  SetDirectory dir;
  dir.Write("HERO.VID", Record(0, NoisyCharacters()));
  for (auto _ : state) RunOrFail(state, {"png", dir / "HERO", dir / "hero.png"});
  state.SetLabel("goal: under 50 ms");
}
BENCHMARK(BM_PngOfAFullVideoFile)->Unit(benchmark::kMillisecond);

void BM_ImportOfA128x128Picture(benchmark::State& state) {
  SetDirectory dir;
  dir.Write("HERO.VID", Record(0, NoisyCharacters()));
  std::vector<std::string> draw = {"png", dir / "HERO", dir / "set1.png", "--set=1", "--scale=1", "--no-grid"};
  RunOrFail(state, draw);
  // An RGB picture of its own four colours: the colours are counted and ranked, the harder way in.
  const set_tool::testing::RgbPicture picture = set_tool::testing::ReadPicture(dir / "set1.png");
  std::vector<uint8_t> rgb = picture.rgb;
  for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i] = static_cast<uint8_t>(rgb[i] / 2 + 1);
  dir.Write("art.png", set_tool::testing::WriteRgbPicture(128, 128, rgb));
  for (auto _ : state) RunOrFail(state, {"import", dir / "art.png", dir / "HERO", "--set=1"});
  state.SetLabel("goal: under 50 ms");
}
BENCHMARK(BM_ImportOfA128x128Picture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
