// How fast the console's processor runs: emulated cycles per wall second on a
// tight loop of mixed instructions (loads and stores in several addressing
// modes, arithmetic, shifts, a subroutine call, branches). The console itself
// runs at 1.789773 MHz; the figure to beat is 200 times that, with every
// bus access at its own cycle.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "board/game_console/cpu6502.h"

namespace {

// $8000: an endless loop over a 256-byte table at $0300.
constexpr uint8_t kLoop[] = {
    0xA2, 0x00,        // 8000 LDX #0
    0xBD, 0x00, 0x03,  // 8002 loop: LDA $0300,X
    0x18,              // 8005 CLC
    0x65, 0x10,        // 8006 ADC $10
    0x85, 0x10,        // 8008 STA $10
    0x0A,              // 800A ASL A
    0x91, 0x20,        // 800B STA ($20),Y
    0x20, 0x30, 0x80,  // 800D JSR $8030
    0xC8,              // 8010 INY
    0xE8,              // 8011 INX
    0xD0, 0xEE,        // 8012 BNE loop
    0xF0, 0xEA,        // 8014 BEQ $8000
};
constexpr uint8_t kSubroutine[] = {
    0xA5, 0x10,  // 8030 LDA $10
    0x49, 0x5A,  // 8032 EOR #$5A
    0x6A,        // 8034 ROR A
    0xE6, 0x11,  // 8035 INC $11
    0x60,        // 8037 RTS
};

class FlatMemory : public board::CpuIo {
 public:
  uint8_t Read(uint16_t) override { return 0; }
  void Write(uint16_t, uint8_t) override {}
};

void BM_CpuMixedLoop(benchmark::State& state) {
  std::vector<uint8_t> memory(0x10000);
  for (size_t i = 0; i < sizeof kLoop; ++i) memory[0x8000 + i] = kLoop[i];
  for (size_t i = 0; i < sizeof kSubroutine; ++i) memory[0x8030 + i] = kSubroutine[i];
  for (int i = 0; i < 256; ++i) memory[0x0300 + i] = static_cast<uint8_t>(i * 37);
  memory[0x20] = 0x00;
  memory[0x21] = 0x04;  // STA ($20),Y writes $0400-$04FF
  FlatMemory io;
  board::Cpu6502 cpu;
  for (int page = 0; page < 256; ++page) {
    cpu.MapPage(static_cast<uint8_t>(page), &memory[page * 256], &memory[page * 256]);
  }
  cpu.set_io(&io);
  cpu.set_registers({.s = 0xFF, .pc = 0x8000});
  constexpr uint64_t kSlice = board::kCpuHz / 100;  // 10 ms of console time
  for (auto _ : state) {
    cpu.Run(cpu.cycles() + kSlice);
    benchmark::DoNotOptimize(cpu.registers());
  }
  state.counters["emulated_MHz"] =
      benchmark::Counter(static_cast<double>(cpu.cycles()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["times_console_speed"] = benchmark::Counter(
      static_cast<double>(cpu.cycles()) / board::kCpuHz, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuMixedLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
