// Loading the debug information of a program that fills the console's 32 KB
// bank (BIG.dbg, made at build time by ca65 and ld65 from make_big_program's
// source), through the PC's DOS as quiv reads it: goal under 50 ms. Beside
// it, one instruction line of a U listing with and without its names, which
// is all the names cost: the listing's exchange on the line is the same.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "console/screen.h"
#include "debugger/debug_transcript.h"
#include "debugger/disassembler.h"
#include "debugger/symbols/symbol_file.h"
#include "debugger/symbols/symbol_table.h"
#include "link/file_record.h"
#include "platform/hardware/clock.h"
#include "platform/pc/pc.h"

namespace {

struct Loaded {
  debugger::SymbolTable table;
  debugger::SymbolFileLoader loader{table};
};

platform::PcSettings InBigProgramDirectory() {
  platform::PcSettings settings;
  settings.current_directory = QUIV_BIG_PROGRAM_DIR;
  return settings;
}
// A PC whose current directory holds BIG.PRG and its debug file, and a table
// to load them into.
struct BigProgramPc {
  platform::VirtualClock clock;
  platform::PcSettings settings = InBigProgramDirectory();
  std::unique_ptr<platform::Pc> pc = std::make_unique<platform::Pc>(clock, settings);
  board_link::FileServices files{pc->dos};
  std::unique_ptr<Loaded> loaded = std::make_unique<Loaded>();
};

void LoadDebugInformationOf32KProgram(benchmark::State& state) {
  BigProgramPc big;
  board_link::FileServices& files = big.files;
  Loaded* loaded = big.loaded.get();
  for (auto _ : state) {
    loaded->table.Clear();
    const debugger::SymbolLoad result = loaded->loader.LoadFile(files, "BIG.DBG");
    if (!result.ok()) state.SkipWithError("BIG.dbg does not load");
    benchmark::DoNotOptimize(loaded->table.symbol_count());
  }
  state.counters["symbols"] = static_cast<double>(loaded->table.symbol_count());
}
BENCHMARK(LoadDebugInformationOf32KProgram)->Unit(benchmark::kMillisecond);

void UnassembleLine(benchmark::State& state) {
  BigProgramPc big;
  board_link::FileServices& files = big.files;
  Loaded* loaded = big.loaded.get();
  const bool with_names = state.range(0) != 0;
  if (with_names && !loaded->loader.LoadFile(files, "BIG.DBG").ok()) state.SkipWithError("BIG.dbg does not load");
  console::Screen screen(*big.pc);
  debugger::DebugConsole transcript(screen);
  // routine1: LDA var1 at 800E, as the listing's block holds it.
  constexpr std::array<uint8_t, 2> kInstruction = {0xA5, 0x01};
  for (auto _ : state) {
    debugger::DisassembleOne(transcript, kInstruction.data(), 2, 0x800E, with_names ? &loaded->table : nullptr);
  }
}
BENCHMARK(UnassembleLine)->Arg(0)->Arg(1)->ArgNames({"names"});

}  // namespace

BENCHMARK_MAIN();
